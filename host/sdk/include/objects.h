// The host's own object classes: TriObject (editable mesh), Box and Dummy.
#pragma once

#include "animatable.h"
#include "mesh.h"

class TriObject : public GeomObject {
public:
    Class_ID ClassID() override { return Class_ID(TRIOBJ_CLASS_ID, 0); }
    SClass_ID SuperClassID() override { return GEOMOBJECT_CLASS_ID; }
    Mesh& GetMesh() { return mesh; }
    std::vector<std::string> PropertyNames() const override;
    maxsdk::PropertyStatus GetProperty(const char* name, maxsdk::PropertyValue& out) const override;
    Mesh mesh;
};

// Box primitive centred on its base: width along X, length along Y, height along Z.
class BoxObject : public GeomObject {
public:
    Class_ID ClassID() override { return Class_ID(BOXOBJ_CLASS_ID, 0); }
    SClass_ID SuperClassID() override { return GEOMOBJECT_CLASS_ID; }
    std::vector<std::string> PropertyNames() const override;
    maxsdk::PropertyStatus GetProperty(const char* name, maxsdk::PropertyValue& out) const override;
    maxsdk::PropertyStatus SetProperty(const char* name, const maxsdk::PropertyValue& value) override;
    void BuildMesh(Mesh& out) const;  // 8 vertices, 12 faces
    float length = 25, width = 25, height = 25;
};

class DummyObject : public HelperObject {
public:
    Class_ID ClassID() override { return Class_ID(DUMMY_CLASS_ID, 0); }
    SClass_ID SuperClassID() override { return HELPER_CLASS_ID; }
};

namespace maxsdk {
// The triangle mesh an object renders as, for exporters: true for TriObject and Box.
bool GetObjectMesh(Object* obj, Mesh& out);
// The same mesh for reading without a copy: the editable mesh's own, or a Box's built into
// scratch (a fixed 8 vertices). Null for objects without a triangle mesh.
const Mesh* ReadObjectMesh(Object* obj, Mesh& scratch);
}  // namespace maxsdk
