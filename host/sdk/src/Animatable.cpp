// The property interface's defaults and conversions.
#include "animatable.h"
#include "ClassRegistry.h"

#include <cctype>
#include <cmath>
#include <limits>

Animatable::~Animatable() = default;

void Animatable::GetClassName(TSTR& s) {
    const maxsdk::ClassEntry* e = maxsdk::FindClassOf(this);
    s = e ? e->name.c_str() : "";
}

maxsdk::PropertyStatus Animatable::GetProperty(const char*, maxsdk::PropertyValue&) const {
    return maxsdk::PropertyStatus::Unknown;
}

maxsdk::PropertyStatus Animatable::SetProperty(const char*, const maxsdk::PropertyValue&) {
    return maxsdk::PropertyStatus::Unknown;
}

namespace maxsdk {

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

bool PropertyAsInt(const PropertyValue& v, int& out) {
    if (auto i = std::get_if<int>(&v)) {
        out = *i;
        return true;
    }
    if (auto f = std::get_if<float>(&v)) {
        if (!std::isfinite(*f) || *f >= 2147483648.0f || *f < -2147483648.0f) return false;
        out = static_cast<int>(*f);
        return true;
    }
    return false;
}

bool PropertyAsFloat(const PropertyValue& v, float& out) {
    if (auto f = std::get_if<float>(&v)) {
        out = *f;
        return true;
    }
    if (auto i = std::get_if<int>(&v)) {
        out = static_cast<float>(*i);
        return true;
    }
    return false;
}

}  // namespace maxsdk
