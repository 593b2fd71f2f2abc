// Assimp scene to TriangleMesh: node transforms, triangulation, material renumbering.
#include "convert/SceneImport.h"

#include <assimp/Importer.hpp>
#include <assimp/config.h>
#include <assimp/ProgressHandler.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <limits>
#include <new>

#include "convert/AssimpAssertion.h"
#include "convert/SourceCheck.h"
#include "convert/SourceFiles.h"
#include "convert/WorkerThreads.h"
#include "meshfile/FileLayout.h"

namespace convert {
namespace {

struct Instance {
    const aiMesh* mesh;
    aiMatrix4x4 transform;
};

// Every mesh of the node tree with its node's world transform, walked without recursion; false
// with a reason when the tree nests or expands past the converter's limits.
bool CollectInstances(const aiScene* scene, std::vector<Instance>* out, std::string* error) {
    struct Step {
        const aiNode* node;
        aiMatrix4x4 world;
        unsigned depth;
    };
    std::vector<Step> pending{{scene->mRootNode, scene->mRootNode->mTransformation, 1}};
    uint64_t visited = 0;
    while (!pending.empty()) {
        const Step step = pending.back();
        pending.pop_back();
        if (++visited > kMaxNodeInstances) {
            *error = "the scene's node tree holds more than " + std::to_string(kMaxNodeInstances) + " nodes";
            return false;
        }
        if (step.depth > kMaxNodeDepth) {
            *error = "the scene's nodes nest deeper than " + std::to_string(kMaxNodeDepth) + " levels";
            return false;
        }
        const aiNode* node = step.node;
        for (unsigned i = 0; i < node->mNumMeshes; ++i) {
            unsigned index = node->mMeshes[i];
            if (index < scene->mNumMeshes && scene->mMeshes[index]) out->push_back({scene->mMeshes[index], step.world});
        }
        // Children in reverse, so that they are taken in their order.
        for (unsigned i = node->mNumChildren; i-- > 0;)
            if (const aiNode* child = node->mChildren[i])
                pending.push_back({child, step.world * child->mTransformation, step.depth + 1});
    }
    return true;
}

// What triangulation and the gather read of each mesh, checked before either walks it: a face's
// indices exist and name vertices the mesh has.
std::string MeshProblem(const aiMesh* mesh) {
    const std::string name = "mesh \"" + std::string(mesh->mName.C_Str()) + "\"";
    if (mesh->mNumFaces > 0 && !mesh->mFaces) return name + " has no face list";
    if (mesh->mNumVertices > 0 && !mesh->mVertices) return name + " has no vertex positions";
    for (unsigned f = 0; f < mesh->mNumFaces; ++f) {
        const aiFace& face = mesh->mFaces[f];
        if (face.mNumIndices == 0) continue;
        if (!face.mIndices) return name + " face " + std::to_string(f) + " has no indices";
        for (unsigned c = 0; c < face.mNumIndices; ++c)
            if (face.mIndices[c] >= mesh->mNumVertices)
                return name + " face " + std::to_string(f) + " refers to vertex " + std::to_string(face.mIndices[c]) +
                       " of " + std::to_string(mesh->mNumVertices);
    }
    return {};
}

std::size_t TriangleFaces(const aiMesh* mesh) {
    std::size_t count = 0;
    for (unsigned f = 0; f < mesh->mNumFaces; ++f) count += mesh->mFaces[f].mNumIndices == 3;
    return count;
}

std::string MaterialName(const aiScene* scene, unsigned index) {
    aiString name;
    if (index < scene->mNumMaterials && scene->mMaterials[index] &&
        scene->mMaterials[index]->Get(AI_MATKEY_NAME, name) == AI_SUCCESS && name.length > 0)
        return std::string(name.C_Str(), name.length);
    return "Material_" + std::to_string(index);
}

// The reason Assimp gives for a read or a post-processing step that gave no scene.
bool ImporterFailure(const Assimp::Importer& importer, std::string* error) {
    const char* reason = importer.GetErrorString();
    std::string text = reason && *reason ? reason : "";
    if (!LastAssimpAssertion().empty()) {
        *error = "the importer failed: " + LastAssimpAssertion();
    } else if (text.find("bad_alloc") != std::string::npos) {
        *error = "the importer ran out of memory (the file asks for more than there is)";
    } else {
        *error = text.empty() ? "the file cannot be read as a mesh scene" : text;
    }
    return false;
}

// The text of <name>...</name>, trimmed; empty when there is none.
std::string ElementText(const std::string& xml, const std::string& name) {
    const auto open = xml.find("<" + name + ">");
    if (open == std::string::npos) return {};
    const auto start = open + name.size() + 2, end = xml.find('<', start);
    if (end == std::string::npos) return {};
    std::string text = xml.substr(start, end - start);
    text.erase(0, text.find_first_not_of(" \t\r\n"));
    text.erase(text.find_last_not_of(" \t\r\n") + 1);
    return text;
}

// An attribute of the first <name .../> element; empty when there is none.
std::string ElementAttribute(const std::string& xml, const std::string& name, const std::string& attribute) {
    const auto open = xml.find("<" + name + " ");
    if (open == std::string::npos) return {};
    const std::string element = xml.substr(open, xml.find('>', open) - open);
    const auto at = element.find(" " + attribute + "=");
    if (at == std::string::npos || at + attribute.size() + 3 > element.size()) return {};
    const char quote = element[at + attribute.size() + 2];
    const auto start = at + attribute.size() + 3, end = element.find(quote, start);
    return end == std::string::npos ? std::string() : element.substr(start, end - start);
}

std::string LowerExtension(const std::string& path) {
    const auto dot = path.find_last_of('.'), slash = path.find_last_of('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    std::string ext = path.substr(dot + 1);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

template <typename T>
bool Metadata(const aiScene* scene, const char* key, T* value) {
    return scene->mMetaData && scene->mMetaData->Get(key, *value);
}

std::string Number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

// A turn into the host's axes: host coordinate i is the source's coordinate axis[i], negated
// where negate[i]. Only swaps and negations, so every bit is kept.
struct AxisTurn {
    int axis[3] = {0, 1, 2};
    bool negate[3] = {false, false, false};

    bool Identity() const {
        return axis[0] == 0 && axis[1] == 1 && axis[2] == 2 && !negate[0] && !negate[1] && !negate[2];
    }
    // `unsignedZero`: a negation gives +0 for a zero (0 - v), as for OBJ (see DecideUp).
    aiVector3D Apply(const aiVector3D& v, bool unsignedZero) const {
        const float c[3] = {v.x, v.y, v.z};
        float out[3];
        for (int i = 0; i < 3; ++i) out[i] = !negate[i] ? c[axis[i]] : unsignedZero ? 0.0f - c[axis[i]] : -c[axis[i]];
        return aiVector3D(out[0], out[1], out[2]);
    }
};

// Y up to Z up: (x, y, z) -> (x, -z, y).
constexpr AxisTurn kYUpTurn{{0, 2, 1}, {false, true, false}};

// An axis of the source with its direction.
struct SignedAxis {
    int axis;  // 0 X, 1 Y, 2 Z
    int sign;  // 1 or -1
};

// a x b for two different axes: the third, signed.
SignedAxis Cross(SignedAxis a, SignedAxis b) {
    const int third = 3 - a.axis - b.axis;
    const bool cyclic = (a.axis + 1) % 3 == b.axis;
    return {third, a.sign * b.sign * (cyclic ? 1 : -1)};
}

// The turn from an FBX file's declared axes (GlobalSettings' UpAxis, CoordAxis and FrontAxis
// with their signs, which Assimp puts in the scene's metadata and does not apply) into the
// host's: up to +Z, the coord (right) axis to +X, and +Y what makes the frame right-handed, so
// that the turn is a rotation. Where the coord axis is missing or repeats the up axis, the front
// axis (to -Y) stands in for it, and failing that the shortest rotation that brings up to +Z.
// A Y-up file of FBX's defaults (coord +X, front +Z) is turned as every Y-up source is, and a
// Z-up one of 3ds Max's (coord +X, front -Y) is kept.
AxisTurn FbxTurn(const aiScene* scene, int32_t upAxis) {
    auto signedAxis = [&](const char* axisKey, const char* signKey, int32_t axisDefault, SignedAxis* out) {
        int32_t axis = axisDefault, sign = 1;
        Metadata(scene, axisKey, &axis);
        Metadata(scene, signKey, &sign);
        if (axis < 0 || axis > 2) return false;
        *out = {axis, sign < 0 ? -1 : 1};
        return true;
    };
    SignedAxis up{1, 1}, coord{0, 1}, front{2, 1};
    signedAxis("UpAxis", "UpAxisSign", upAxis, &up);
    const bool haveCoord = signedAxis("CoordAxis", "CoordAxisSign", 0, &coord) && coord.axis != up.axis;
    const bool haveFront = signedAxis("FrontAxis", "FrontAxisSign", 2, &front) && front.axis != up.axis;
    SignedAxis x, y;
    if (haveCoord) {
        x = coord, y = Cross(up, coord);
    } else if (haveFront) {
        y = {front.axis, -front.sign}, x = Cross(y, up);
    } else {
        x = up.axis == 0 ? SignedAxis{2, -up.sign} : SignedAxis{0, 1}, y = Cross(up, x);
    }
    AxisTurn turn;
    const SignedAxis rows[3] = {x, y, up};
    for (int i = 0; i < 3; ++i) turn.axis[i] = rows[i].axis, turn.negate[i] = rows[i].sign < 0;
    return turn;
}

// Which way is up in the source, from --up, what the format declares, or the custom of the tools
// that write it (see the README's table); the turn of Assimp's scene into the host's Z up.
AxisTurn DecideUp(const std::string& path, const aiScene* scene, const ImportOptions& options, ImportInfo* info) {
    const std::string ext = LowerExtension(path);
    *info = ImportInfo();
    if (ext == "gltf" || ext == "glb") info->unit = "metre (glTF)";
    if (ext == "fbx") {
        float factor = 0;
        double wide = 0;
        bool found = Metadata(scene, "UnitScaleFactor", &factor);
        if (!found && Metadata(scene, "UnitScaleFactor", &wide)) factor = static_cast<float>(wide), found = true;
        // The factor is centimetres per unit.
        if (found)
            info->unit =
                factor == 1 ? "centimetre (FBX UnitScaleFactor 1)" : Number(factor) + " cm (FBX UnitScaleFactor)";
    }
    std::string collada;
    if (ext == "dae" || ext == "zae") {
        collada = ColladaHead(path, 1 << 16);
        const std::string name = ElementAttribute(collada, "unit", "name"),
                          meter = ElementAttribute(collada, "unit", "meter");
        info->unit = name.empty() && meter.empty()
                         ? "metre (COLLADA's default)"
                         : (name.empty() ? "unit" : name) + ", " + (meter.empty() ? "1" : meter) + " m (COLLADA unit)";
    }
    if (options.up) {
        info->sourceUp = static_cast<char>(std::toupper(static_cast<unsigned char>(options.up)));
        info->upSource = "--up";
        info->turned = info->sourceUp == 'Y';
        return info->turned ? kYUpTurn : AxisTurn();
    }
    if (ext == "gltf" || ext == "glb") {
        info->upSource = "glTF";
    } else if (ext == "fbx") {
        int32_t axis = 1, sign = 1;
        info->upSource = Metadata(scene, "UpAxis", &axis) ? "FBX GlobalSettings" : "FBX's default";
        Metadata(scene, "UpAxisSign", &sign);
        info->sourceUp = axis == 0 ? 'X' : axis == 2 ? 'Z' : 'Y';
        info->upNegative = sign < 0 && axis >= 0 && axis <= 2;
        const AxisTurn turn = FbxTurn(scene, axis);
        info->turned = !turn.Identity();
        return turn;
    } else if (!collada.empty()) {
        // Assimp turns a declared Z or X up into Y up: its scene is turned whatever was declared.
        const std::string declared = ElementText(collada, "up_axis");
        info->upSource = declared.empty() ? "COLLADA's default" : "COLLADA up_axis";
        info->sourceUp = declared == "Z_UP" ? 'Z' : declared == "X_UP" ? 'X' : 'Y';
        info->turned = info->sourceUp != 'Z';
        return kYUpTurn;
    } else if (ext == "stl" || ext == "3ds") {
        info->upSource = ext == "stl" ? "STL's custom" : "3DS's custom";
        info->sourceUp = 'Z';
    } else if (ext == "obj" || ext == "ply") {
        // OBJ's zeros carry no sign through Assimp's writer, which writes -0 as 0: its turn gives
        // +0 for a zero, so that a mesh written to OBJ and read back keeps its zeros' bits.
        info->upSource = ext == "obj" ? "OBJ's custom" : "PLY's custom";
    } else {
        info->upSource = "Assimp's convention";
    }
    info->turned = info->sourceUp == 'Y';
    return info->turned ? kYUpTurn : AxisTurn();
}

// Assimp's reading progress, passed on while the file loads.
class ReadProgress : public Assimp::ProgressHandler {
public:
    explicit ReadProgress(Progress* target) : target(target) {}
    bool Update(float percentage) override {
        if (target && percentage >= 0) target->Report("reading", static_cast<uint64_t>(percentage * 1000), 1000);
        return true;
    }

private:
    Progress* target;
};

// Copies one mesh into the TriangleMesh from `vertexBase` and `triangleBase` on, in slices that
// can run at once: slice k of n takes the k-th n-th of the vertices and, when every face is a
// triangle, of the faces (else slice 0 takes all faces).
struct MeshGather {
    const aiMesh* mesh;
    aiMatrix4x4 transform;
    std::size_t vertexBase, triangleBase;
    uint32_t materialId;
    TriangleMesh* out;
    bool normals;
    bool allTriangles;
    AxisTurn turn;      // into Z up
    bool unsignedZero;  // the turn's negation gives +0 for a zero (OBJ: see DecideUp)
    double scale;       // 1: the bits kept

    std::string Slice(unsigned k, unsigned n) const {
        aiMatrix3x3 normalMatrix(transform);
        const bool linearIdentity = normalMatrix == aiMatrix3x3();
        const bool identity = transform == aiMatrix4x4();
        const bool turning = !turn.Identity();
        normalMatrix.Inverse().Transpose();
        const std::size_t v0 = std::size_t(mesh->mNumVertices) * k / n,
                          v1 = std::size_t(mesh->mNumVertices) * (k + 1) / n;
        for (std::size_t v = v0; v < v1; ++v) {
            // Without a transform the bits stay as they are (a product would turn -0 into +0).
            aiVector3D p = identity ? mesh->mVertices[v] : transform * mesh->mVertices[v];
            if (scale != 1) {
                p.x = static_cast<float>(p.x * scale), p.y = static_cast<float>(p.y * scale),
                p.z = static_cast<float>(p.z * scale);
            }
            // Swapped and negated only: every bit kept.
            if (turning) p = turn.Apply(p, unsignedZero);
            float* dst = &out->positions[(vertexBase + v) * 3];
            dst[0] = p.x, dst[1] = p.y, dst[2] = p.z;
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
                return "mesh \"" + std::string(mesh->mName.C_Str()) + "\" vertex " + std::to_string(v) +
                       " has a position that is not a finite number";
            if (normals) {
                // Kept bit for bit where no turn applies; turned ones are made unit length again.
                aiVector3D nv = mesh->mNormals[v];
                if (!linearIdentity) {
                    nv = normalMatrix * nv;
                    float length = nv.Length();
                    if (length > 0 && std::isfinite(length)) nv /= length;
                }
                if (turning) nv = turn.Apply(nv, false);
                float* nd = &out->normals[(vertexBase + v) * 3];
                nd[0] = nv.x, nd[1] = nv.y, nd[2] = nv.z;
            }
            for (std::size_t k = 0; k < out->uvSets.size(); ++k) {
                float* uv = &out->uvSets[k][(vertexBase + v) * 2];
                if (k < AI_MAX_NUMBER_OF_TEXTURECOORDS && mesh->mTextureCoords[k]) {
                    uv[0] = mesh->mTextureCoords[k][v].x, uv[1] = mesh->mTextureCoords[k][v].y;
                } else {
                    uv[0] = 0, uv[1] = 0;
                }
            }
        }
        if (!allTriangles && k != 0) return {};
        const std::size_t f0 = allTriangles ? std::size_t(mesh->mNumFaces) * k / n : 0;
        const std::size_t f1 = allTriangles ? std::size_t(mesh->mNumFaces) * (k + 1) / n : mesh->mNumFaces;
        std::size_t triangle = triangleBase + (allTriangles ? f0 : 0);
        for (std::size_t f = f0; f < f1; ++f) {
            const aiFace& face = mesh->mFaces[f];
            if (face.mNumIndices != 3) continue;
            for (int c = 0; c < 3; ++c) {
                if (face.mIndices[c] >= mesh->mNumVertices)
                    return "mesh \"" + std::string(mesh->mName.C_Str()) + "\" face " + std::to_string(f) +
                           " refers to a vertex it does not have";
                out->indices[triangle * 3 + c] = static_cast<uint32_t>(vertexBase + face.mIndices[c]);
            }
            out->materialIds[triangle++] = materialId;
        }
        return {};
    }
};

}  // namespace

bool CanImportExtension(const std::string& path) {
    auto dot = path.find_last_of('.');
    if (dot == std::string::npos) return false;
    Assimp::Importer importer;
    return importer.IsExtensionSupported(path.substr(dot));
}

namespace {

bool ImportSceneUnguarded(const std::string& path, TriangleMesh* out, std::string* error, Progress* progress,
                          const ImportOptions& options, ImportInfo* info) {
    if (!CheckSource(path, error)) return false;
    if (progress) progress->Report("reading", 0, 1);
    Assimp::Importer importer;
    ReadProgress reading(progress);
    importer.SetProgressHandler(&reading);
    // The handler is ours: given back before the importer goes, which would otherwise delete it.
    struct GiveBack {
        Assimp::Importer& importer;
        ~GiveBack() { importer.SetProgressHandler(nullptr); }
    } giveBack{importer};
    // Only what the output needs: joining identical vertices is done later, by position alone. The
    // triangulation walks the faces, so they are checked first.
    ClearAssimpAssertion();
    // With --up the file's own declaration gives way: COLLADA's is then not applied by Assimp.
    if (options.up) importer.SetPropertyBool(AI_CONFIG_IMPORT_COLLADA_IGNORE_UP_DIRECTION, true);
    // Every file the reader opens must be a regular file; a refused companion fails the read even
    // where the reader would go on without it.
    auto* files = new SourceFiles;
    importer.SetIOHandler(files);
    const aiScene* scene = importer.ReadFile(path, 0);
    if (!files->Refusal().empty()) {
        *error = files->Refusal();
        return false;
    }
    if (!scene || !scene->mRootNode) return ImporterFailure(importer, error);
    for (unsigned m = 0; m < scene->mNumMeshes; ++m) {
        if (!scene->mMeshes || !scene->mMeshes[m]) continue;
        if (std::string problem = MeshProblem(scene->mMeshes[m]); !problem.empty()) {
            *error = problem;
            return false;
        }
    }
    scene = importer.ApplyPostProcessing(aiProcess_Triangulate);
    if (!scene || !scene->mRootNode) return ImporterFailure(importer, error);
    if (progress) progress->Report("reading", 1, 1);

    std::vector<Instance> instances;
    if (!CollectInstances(scene, &instances, error)) return false;
    const AxisTurn turn = DecideUp(path, scene, options, info);

    std::size_t vertices = 0, triangles = 0;
    bool allNormals = true;
    std::size_t uvSets = 0;
    std::vector<int64_t> materialId(scene->mNumMaterials + 1u, -1);
    for (const Instance& instance : instances) {
        std::size_t faces = TriangleFaces(instance.mesh);
        if (faces == 0) continue;
        vertices += instance.mesh->mNumVertices;
        triangles += faces;
        allNormals = allNormals && instance.mesh->mNormals != nullptr;
        for (unsigned k = 0; k < AI_MAX_NUMBER_OF_TEXTURECOORDS && k < meshfile::format::kMaxUvSets; ++k)
            if (instance.mesh->mTextureCoords[k]) uvSets = std::max<std::size_t>(uvSets, k + 1);
        unsigned m =
            instance.mesh->mMaterialIndex < scene->mNumMaterials ? instance.mesh->mMaterialIndex : scene->mNumMaterials;
        materialId[m] = 0;
    }
    if (triangles == 0) {
        *error = "the scene holds no triangles";
        return false;
    }
    if (vertices > std::numeric_limits<uint32_t>::max() || triangles > std::numeric_limits<uint32_t>::max() / 3) {
        *error = "the scene is too large (" + std::to_string(triangles) + " triangles)";
        return false;
    }
    // Ids for the materials in use only, in source order, so that they run from 0 without gaps.
    for (unsigned m = 0; m < materialId.size(); ++m) {
        if (materialId[m] < 0) continue;
        materialId[m] = static_cast<int64_t>(out->materialNames.size());
        out->materialNames.push_back(m < scene->mNumMaterials ? MaterialName(scene, m) : "Default");
    }

    // Sized without being filled (see MeshBuffer): the slices below write every element, and each
    // slice's thread touches its part of the new memory first, which is most of the cost.
    out->positions.resize(vertices * 3);
    if (allNormals) out->normals.resize(vertices * 3);
    // A set some meshes lack gives their corners (0, 0).
    out->uvSets.resize(uvSets);
    for (MeshBuffer<float>& set : out->uvSets) set.resize(vertices * 2);
    out->indices.resize(triangles * 3);
    out->materialIds.resize(triangles);

    std::size_t vertexBase = 0, triangle = 0;
    for (const Instance& instance : instances) {
        const aiMesh* mesh = instance.mesh;
        const std::size_t faces = TriangleFaces(mesh);
        if (faces == 0) continue;
        unsigned mi = mesh->mMaterialIndex < scene->mNumMaterials ? mesh->mMaterialIndex : scene->mNumMaterials;
        MeshGather gather{mesh,
                          instance.transform,
                          vertexBase,
                          triangle,
                          static_cast<uint32_t>(materialId[mi]),
                          out,
                          allNormals,
                          faces == mesh->mNumFaces,
                          turn,
                          LowerExtension(path) == "obj",
                          options.scale};
        // Big meshes are gathered in slices on several threads; each slice reports its first fault.
        const std::size_t work = std::max<std::size_t>(mesh->mNumVertices, mesh->mNumFaces);
        const unsigned slices = gather.allTriangles && work > 200000 ? WorkerCount(options.threads) : 1u;
        std::vector<std::string> faults(slices);
        OnThreads(slices, [&](unsigned k) { faults[k] = gather.Slice(k, slices); });
        for (const std::string& fault : faults) {
            if (fault.empty()) continue;
            *error = fault;
            *out = TriangleMesh();
            return false;
        }
        vertexBase += mesh->mNumVertices;
        triangle += faces;
        if (progress) progress->Report("gathering", triangle, triangles);
    }
    // The importer's scene is let go by whoever consumes the mesh (on a thread of its own).
    out->source = std::shared_ptr<const void>(importer.GetOrphanedScene(),
                                              [](const void* s) { delete static_cast<const aiScene*>(s); });
    return true;
}

}  // namespace

std::string ImportInfo::UpLine() const {
    return std::string("up: ") + (upNegative ? "-" : "") + sourceUp + " (" + upSource + ")" +
           (turned ? ", turned to Z" : "");
}

bool ImportScene(const std::string& path, TriangleMesh* out, std::string* error, Progress* progress,
                 const ImportOptions& options, ImportInfo* info) {
    *out = TriangleMesh();
    ImportInfo unused;
    try {
        if (ImportSceneUnguarded(path, out, error, progress, options, info ? info : &unused)) return true;
    } catch (const std::bad_alloc&) {
        *error = "not enough memory to read the scene";
    } catch (const std::exception& e) {
        *error = std::string("the importer failed: ") + e.what();
    }
    *out = TriangleMesh();
    return false;
}

}  // namespace convert

namespace convert {

void TurnZUpToYUp(TriangleMesh* mesh) {
    for (auto* buffer : {&mesh->positions, &mesh->normals})
        for (std::size_t v = 0; v + 2 < buffer->size(); v += 3) {
            float* p = &(*buffer)[v];
            const float y = p[1];
            p[1] = p[2], p[2] = -y;
        }
}

void ScalePositions(TriangleMesh* mesh, double scale) {
    if (scale == 1) return;
    for (float& x : mesh->positions) x = static_cast<float>(x * scale);
}

}  // namespace convert
