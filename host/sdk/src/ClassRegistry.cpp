// The class registry, with the host's own classes registered on first use.
#include "ClassRegistry.h"
#include "mtl.h"
#include "objects.h"

#include <algorithm>

namespace maxsdk {

namespace {

// Entries are never freed: a pointer handed out stays valid after the class is unregistered.
struct Registry {
    std::vector<ClassEntry*> active;
    std::vector<std::unique_ptr<ClassEntry>> all;
    void push_back(ClassEntry e) {
        all.push_back(std::make_unique<ClassEntry>(std::move(e)));
        active.push_back(all.back().get());
    }
};

Registry& Reg() {
    static Registry* reg = [] {
        auto* e = new Registry;
        e->push_back({"Editable_mesh", GEOMOBJECT_CLASS_ID, Class_ID(TRIOBJ_CLASS_ID, 0),
                      [] { return std::make_unique<TriObject>(); }, "Object"});
        e->push_back({"Box", GEOMOBJECT_CLASS_ID, Class_ID(BOXOBJ_CLASS_ID, 0),
                      [] { return std::make_unique<BoxObject>(); }, "Box"});
        e->push_back({"Dummy", HELPER_CLASS_ID, Class_ID(DUMMY_CLASS_ID, 0),
                      [] { return std::make_unique<DummyObject>(); }, "Dummy"});
        e->push_back({"Standardmaterial", MATERIAL_CLASS_ID, Class_ID(DMTL_CLASS_ID, 0),
                      [] { return std::make_unique<StdMat>(); }, "Material"});
        e->push_back({"Multimaterial", MATERIAL_CLASS_ID, Class_ID(MULTI_CLASS_ID, 0),
                      [] { return std::make_unique<MultiMtl>(); }, "Material"});
        e->push_back({"Default_Scanline_Renderer", RENDERER_CLASS_ID, Class_ID(SCANLINE_RENDERER_CLASS_ID, 0),
                      [] { return std::make_unique<ScanlineRenderer>(); }, "Renderer"});
        return e;
    }();
    return *reg;
}

}  // namespace

void RegisterClass(ClassEntry entry) {
    UnregisterClass(entry.superClassId, entry.classId);
    Reg().push_back(std::move(entry));
}

void UnregisterClass(SClass_ID superClassId, Class_ID classId) {
    auto& active = Reg().active;
    active.erase(
        std::remove_if(active.begin(), active.end(),
                       [&](const ClassEntry* e) { return e->superClassId == superClassId && e->classId == classId; }),
        active.end());
}

const ClassEntry* FindClass(SClass_ID superClassId, Class_ID classId) {
    for (const ClassEntry* e : Reg().active)
        if (e->superClassId == superClassId && e->classId == classId) return e;
    return nullptr;
}

const ClassEntry* FindClassByName(std::string_view name) {
    for (const ClassEntry* e : Reg().active)
        if (SameName(e->name, name)) return e;
    return nullptr;
}

const ClassEntry* FindClassOf(Animatable* obj) {
    return obj ? FindClass(obj->SuperClassID(), obj->ClassID()) : nullptr;
}

}  // namespace maxsdk
