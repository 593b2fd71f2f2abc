// Materials, the multi/sub-object material and the scene-material library.
#include "HostState.h"
#include "mtl.h"

#include <algorithm>
#include <string>

using maxsdk::PropertyStatus;
using maxsdk::PropertyValue;
using maxsdk::SameName;

void MtlBase::SetMtlFlag(int mask, BOOL val) {
    if (val) flags_ |= DWORD(mask);
    else flags_ &= ~DWORD(mask);
}

std::vector<std::string> Mtl::PropertyNames() const { return {"name"}; }

PropertyStatus Mtl::GetProperty(const char* name, PropertyValue& out) const {
    if (!SameName(name, "name")) return PropertyStatus::Unknown;
    out = const_cast<Mtl*>(this)->GetName().str();
    return PropertyStatus::Ok;
}

PropertyStatus Mtl::SetProperty(const char* name, const PropertyValue& value) {
    if (!SameName(name, "name")) return PropertyStatus::Unknown;
    auto s = std::get_if<std::string>(&value);
    if (!s) return PropertyStatus::WrongType;
    SetName(TSTR(*s));
    return PropertyStatus::Ok;
}

std::vector<std::string> DiffuseMtl::PropertyNames() const { return {"name", "diffuse"}; }

PropertyStatus DiffuseMtl::GetProperty(const char* name, PropertyValue& out) const {
    if (!SameName(name, "diffuse")) return Mtl::GetProperty(name, out);
    out = diffuse_;
    return PropertyStatus::Ok;
}

PropertyStatus DiffuseMtl::SetProperty(const char* name, const PropertyValue& value) {
    if (!SameName(name, "diffuse")) return Mtl::SetProperty(name, value);
    auto c = std::get_if<Color>(&value);
    if (!c) return PropertyStatus::WrongType;
    diffuse_ = *c;
    return PropertyStatus::Ok;
}

Mtl* MultiMtl::GetSubMtl(int i) {
    return (i >= 0 && i < NumSubMtls()) ? slots_[static_cast<std::size_t>(i)].mtl : nullptr;
}

void MultiMtl::SetSubMtl(int i, Mtl* m) {
    if (i >= 0 && i < NumSubMtls()) slots_[static_cast<std::size_t>(i)].mtl = m;
}

TSTR MultiMtl::GetSubMtlSlotName(int i) {
    return (i >= 0 && i < NumSubMtls()) ? slots_[static_cast<std::size_t>(i)].name : TSTR();
}

void MultiMtl::SetNumSubMtls(int n) { slots_.resize(n < 0 ? 0 : static_cast<std::size_t>(n)); }

void MultiMtl::SetSubMtlSlotName(int i, const TSTR& name) {
    if (i >= 0 && i < NumSubMtls()) slots_[static_cast<std::size_t>(i)].name = name;
}

std::vector<std::string> MultiMtl::PropertyNames() const { return {"name", "numsubs", "names"}; }

PropertyStatus MultiMtl::GetProperty(const char* name, PropertyValue& out) const {
    if (SameName(name, "numsubs")) {
        out = static_cast<int>(slots_.size());
    } else if (SameName(name, "names")) {
        std::vector<std::string> names;
        for (const auto& s : slots_) names.push_back(s.name.str());
        out = std::move(names);
    } else {
        return Mtl::GetProperty(name, out);
    }
    return PropertyStatus::Ok;
}

PropertyStatus MultiMtl::SetProperty(const char* name, const PropertyValue& value) {
    if (SameName(name, "numsubs")) {
        int n;
        if (!maxsdk::PropertyAsInt(value, n)) return PropertyStatus::WrongType;
        if (n < 1 || n > 1000) return PropertyStatus::BadValue;
        SetNumSubMtls(n);
        return PropertyStatus::Ok;
    }
    if (SameName(name, "names")) {
        auto names = std::get_if<std::vector<std::string>>(&value);
        if (!names) return PropertyStatus::WrongType;
        if (names->size() > slots_.size()) return PropertyStatus::BadValue;
        for (std::size_t i = 0; i < names->size(); ++i) slots_[i].name = (*names)[i];
        return PropertyStatus::Ok;
    }
    return Mtl::SetProperty(name, value);
}

MultiMtl* NewDefaultMultiMtl() {
    auto* multi = static_cast<MultiMtl*>(maxsdk::Adopt(std::make_unique<MultiMtl>()));
    multi->SetName("Multimaterial");
    multi->SetNumSubMtls(10);
    for (int i = 0; i < 10; ++i) {
        auto* sub = static_cast<StdMat*>(maxsdk::Adopt(std::make_unique<StdMat>()));
        sub->SetName(TSTR("Material #" + std::to_string(i + 1)));
        multi->SetSubMtl(i, sub);
    }
    return multi;
}

int MtlBaseLib::FindMtl(MtlBase* m) const {
    auto it = std::find(items_.begin(), items_.end(), m);
    return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

int MtlBaseLib::Add(MtlBase* m) {
    if (!m) return -1;
    int i = FindMtl(m);
    if (i >= 0) return i;
    items_.push_back(m);
    return Count() - 1;
}

void MtlBaseLib::Remove(MtlBase* m) { items_.erase(std::remove(items_.begin(), items_.end(), m), items_.end()); }
