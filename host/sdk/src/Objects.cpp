// TriObject, Box and Dummy, and their properties.
#include "objects.h"

using maxsdk::PropertyStatus;
using maxsdk::PropertyValue;
using maxsdk::SameName;

std::vector<std::string> TriObject::PropertyNames() const { return {"numverts", "numfaces"}; }

PropertyStatus TriObject::GetProperty(const char* name, PropertyValue& out) const {
    if (SameName(name, "numverts")) out = mesh.getNumVerts();
    else if (SameName(name, "numfaces")) out = mesh.getNumFaces();
    else return PropertyStatus::Unknown;
    return PropertyStatus::Ok;
}

std::vector<std::string> BoxObject::PropertyNames() const { return {"length", "width", "height"}; }

PropertyStatus BoxObject::GetProperty(const char* name, PropertyValue& out) const {
    if (SameName(name, "length")) out = length;
    else if (SameName(name, "width")) out = width;
    else if (SameName(name, "height")) out = height;
    else return PropertyStatus::Unknown;
    return PropertyStatus::Ok;
}

PropertyStatus BoxObject::SetProperty(const char* name, const PropertyValue& value) {
    float* field = SameName(name, "length")   ? &length
                   : SameName(name, "width")  ? &width
                   : SameName(name, "height") ? &height
                                              : nullptr;
    if (!field) return PropertyStatus::Unknown;
    float v;
    if (!maxsdk::PropertyAsFloat(value, v)) return PropertyStatus::WrongType;
    *field = v;
    return PropertyStatus::Ok;
}

void BoxObject::BuildMesh(Mesh& out) const {
    const float hx = width / 2, hy = length / 2;
    out.setNumVerts(8);
    for (int i = 0; i < 8; ++i) out.setVert(i, (i & 1) ? hx : -hx, (i & 2) ? hy : -hy, (i & 4) ? height : 0.0f);
    static const DWORD quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                      {1, 3, 7, 5}, {3, 2, 6, 7}, {2, 0, 4, 6}};
    out.setNumFaces(12);
    for (int q = 0; q < 6; ++q) {
        Face& a = out.faces[2 * q];
        Face& b = out.faces[2 * q + 1];
        a.setVerts(quads[q][0], quads[q][1], quads[q][2]);
        b.setVerts(quads[q][2], quads[q][3], quads[q][0]);
        a.setEdgeVisFlags(1, 1, 0);
        b.setEdgeVisFlags(1, 1, 0);
        a.setSmGroup(1u << q);
        b.setSmGroup(1u << q);
        a.setMatID(MtlID(q));
        b.setMatID(MtlID(q));
    }
}

namespace maxsdk {

bool GetObjectMesh(Object* obj, Mesh& out) {
    if (auto* tri = dynamic_cast<TriObject*>(obj)) {
        out = tri->mesh;
        return true;
    }
    if (auto* box = dynamic_cast<BoxObject*>(obj)) {
        box->BuildMesh(out);
        return true;
    }
    return false;
}

const Mesh* ReadObjectMesh(Object* obj, Mesh& scratch) {
    if (auto* tri = dynamic_cast<TriObject*>(obj)) return &tri->mesh;
    if (auto* box = dynamic_cast<BoxObject*>(obj)) {
        box->BuildMesh(scratch);
        return &scratch;
    }
    return nullptr;
}

}  // namespace maxsdk
