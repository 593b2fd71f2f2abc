// Mesh access: getNumVerts, getVert, getFace and the face attributes, on an editable mesh or Box
// node or a TriMesh value. Each call reads one element in place: no copy of the mesh.
#include <cstdint>
#include <string>

#include "MaxScriptHost.h"
#include "SceneValues.h"

namespace maxscript {

namespace {

void wantCount(const char* fn, const CallArgs& a, std::size_t n) {
    if (a.positional.size() != n) throw ArgCountError(fn, static_cast<int>(n), static_cast<int>(a.positional.size()));
}

long long wantIndex(Value* v) {
    if (auto* i = dynamic_cast<IntegerValue*>(v)) return i->value();
    if (auto* f = dynamic_cast<FloatValue*>(v))
        if (f->value() >= -9e15 && f->value() <= 9e15) return static_cast<long long>(f->value());
    throw ConversionError(v, "Integer");
}

// An index counted from 1, checked against the count: the 0-based element, or MAXScript's
// runtime error naming the function and the index.
int elementIndex(const char* fn, const char* what, const char* whats, Value* v, int count) {
    const long long i = wantIndex(v);
    if (i < 1 || i > count)
        throw RuntimeError(std::string(fn) + ": " + what + " index out of range: " + std::to_string(i) +
                           " (the mesh has " + std::to_string(count) + " " + (count == 1 ? what : whats) + ")");
    return static_cast<int>(i - 1);
}

const Face& faceArg(const char* fn, const Mesh& m, Value* v) {
    return m.faces[elementIndex(fn, "face", "faces", v, m.getNumFaces())];
}

void defineMeshAccess() {
    DefineFunction("getNumVerts", [](const CallArgs& a) -> Value* {
        wantCount("getNumVerts", a, 1);
        Mesh scratch;
        return makeInt(meshOf(a.positional[0], scratch).getNumVerts()).detach();
    });
    DefineFunction("getNumFaces", [](const CallArgs& a) -> Value* {
        wantCount("getNumFaces", a, 1);
        Mesh scratch;
        return makeInt(meshOf(a.positional[0], scratch).getNumFaces()).detach();
    });
    DefineFunction("getVert", [](const CallArgs& a) -> Value* {
        wantCount("getVert", a, 2);
        Mesh scratch;
        const Mesh& m = meshOf(a.positional[0], scratch);
        return new Point3Value(
            m.verts[elementIndex("getVert", "vertex", "vertices", a.positional[1], m.getNumVerts())]);
    });
    // The face's three vertex indices, counted from 1 as every script index is.
    DefineFunction("getFace", [](const CallArgs& a) -> Value* {
        wantCount("getFace", a, 2);
        Mesh scratch;
        const Face& f = faceArg("getFace", meshOf(a.positional[0], scratch), a.positional[1]);
        return new Point3Value(Point3(static_cast<float>(f.v[0] + 1.0), static_cast<float>(f.v[1] + 1.0),
                                      static_cast<float>(f.v[2] + 1.0)));
    });
    DefineFunction("getFaceMatID", [](const CallArgs& a) -> Value* {
        wantCount("getFaceMatID", a, 2);
        Mesh scratch;
        const Face& f = faceArg("getFaceMatID", meshOf(a.positional[0], scratch), a.positional[1]);
        return makeInt(static_cast<long long>(f.getMatID()) + 1).detach();
    });
    // The 32 group bits as MAXScript's 32-bit integer gives them: group 32 reads negative.
    DefineFunction("getFaceSmoothGroup", [](const CallArgs& a) -> Value* {
        wantCount("getFaceSmoothGroup", a, 2);
        Mesh scratch;
        const Face& f = faceArg("getFaceSmoothGroup", meshOf(a.positional[0], scratch), a.positional[1]);
        return makeInt(static_cast<std::int32_t>(f.getSmGroup())).detach();
    });
    DefineFunction("getEdgeVis", [](const CallArgs& a) -> Value* {
        wantCount("getEdgeVis", a, 3);
        Mesh scratch;
        const Face& f = faceArg("getEdgeVis", meshOf(a.positional[0], scratch), a.positional[1]);
        const long long e = wantIndex(a.positional[2]);
        if (e < 1 || e > 3)
            throw RuntimeError("getEdgeVis: edge index out of range: " + std::to_string(e) + " (1 to 3)");
        return boolValue(f.getEdgeVis(static_cast<int>(e - 1)) != 0).detach();
    });
}

FunctionLibrary library(defineMeshAccess);

}  // namespace

}  // namespace maxscript
