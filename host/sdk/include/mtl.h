// Materials: MtlBase, Mtl, the standard material, the multi/sub-object material, the
// scene-material library and the renderer base.
#pragma once

#include "animatable.h"

#include <vector>

#define MTL_FLAG_DEFAULT_MASK 0  // no flag is set on a new material

class MtlBase : public Animatable {
public:
    virtual TSTR& GetName() { return name_; }
    virtual void SetName(TSTR s) { name_ = s; }
    void SetMtlFlag(int mask, BOOL val = TRUE);
    void ClearMtlFlag(int mask) { SetMtlFlag(mask, FALSE); }
    int TestMtlFlag(int mask) const { return (flags_ & DWORD(mask)) != 0; }
    DWORD GetMtlFlags() const { return flags_; }  // ours: the whole flag word

private:
    TSTR name_;
    DWORD flags_ = 0;
};

class Mtl : public MtlBase {
public:
    virtual Color GetDiffuse(int mtlNum = 0, BOOL backFace = FALSE) { return Color(); }
    virtual void SetDiffuse(Color c, TimeValue t) {}
    virtual int NumSubMtls() { return 0; }
    virtual Mtl* GetSubMtl(int i) { return nullptr; }
    virtual void SetSubMtl(int i, Mtl* m) {}
    virtual TSTR GetSubMtlSlotName(int i) { return TSTR(); }
    std::vector<std::string> PropertyNames() const override;
    maxsdk::PropertyStatus GetProperty(const char* name, maxsdk::PropertyValue& out) const override;
    maxsdk::PropertyStatus SetProperty(const char* name, const maxsdk::PropertyValue& value) override;
};

// A material with a diffuse colour (the standard material and V-Ray's share this shape).
class DiffuseMtl : public Mtl {
public:
    Color GetDiffuse(int mtlNum = 0, BOOL backFace = FALSE) override { return diffuse_; }
    void SetDiffuse(Color c, TimeValue t) override { diffuse_ = c; }
    std::vector<std::string> PropertyNames() const override;
    maxsdk::PropertyStatus GetProperty(const char* name, maxsdk::PropertyValue& out) const override;
    maxsdk::PropertyStatus SetProperty(const char* name, const maxsdk::PropertyValue& value) override;

private:
    Color diffuse_{0.5f, 0.5f, 0.5f};
};

class StdMat : public DiffuseMtl {
public:
    Class_ID ClassID() override { return Class_ID(DMTL_CLASS_ID, 0); }
    SClass_ID SuperClassID() override { return MATERIAL_CLASS_ID; }
};

// Slots 0..n-1, each a sub-material (or none) and a slot name ("" until set).
class MultiMtl : public Mtl {
public:
    Class_ID ClassID() override { return Class_ID(MULTI_CLASS_ID, 0); }
    SClass_ID SuperClassID() override { return MATERIAL_CLASS_ID; }
    int NumSubMtls() override { return static_cast<int>(slots_.size()); }
    Mtl* GetSubMtl(int i) override;
    void SetSubMtl(int i, Mtl* m) override;  // out of range: ignored
    TSTR GetSubMtlSlotName(int i) override;
    virtual void SetNumSubMtls(int n);                        // exactly n slots; negative gives 0
    void SetSubMtlSlotName(int i, const TSTR& name);          // ours; out of range: ignored
    std::vector<std::string> PropertyNames() const override;  // adds "names", "numsubs"
    maxsdk::PropertyStatus GetProperty(const char* name, maxsdk::PropertyValue& out) const override;
    maxsdk::PropertyStatus SetProperty(const char* name, const maxsdk::PropertyValue& value) override;

private:
    struct Slot {
        Mtl* mtl = nullptr;
        TSTR name;
    };
    std::vector<Slot> slots_;
};

// A new multi/sub-object material with 10 standard sub-materials, owned by the host.
MultiMtl* NewDefaultMultiMtl();

// The scene-material library (MAXScript's sceneMaterials): materials in the order they were
// first assigned to a node. New, Reset and Open empty it.
class MtlBaseLib {
public:
    int Count() const { return static_cast<int>(items_.size()); }
    MtlBase* operator[](int i) const { return (i >= 0 && i < Count()) ? items_[i] : nullptr; }
    int FindMtl(MtlBase* m) const;  // index or -1
    int Add(MtlBase* m);            // appends when absent; returns its index
    void Remove(MtlBase* m);
    void Empty() { items_.clear(); }

private:
    std::vector<MtlBase*> items_;
};

class Renderer : public Animatable {
public:
    SClass_ID SuperClassID() override { return RENDERER_CLASS_ID; }
};

class ScanlineRenderer : public Renderer {
public:
    Class_ID ClassID() override { return Class_ID(SCANLINE_RENDERER_CLASS_ID, 0); }
};
