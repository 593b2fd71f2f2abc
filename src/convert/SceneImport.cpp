// Assimp scene to TriangleMesh: node transforms, triangulation, material renumbering.
#include "convert/SceneImport.h"

#include <assimp/Importer.hpp>
#include <assimp/ProgressHandler.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "convert/WorkerThreads.h"

namespace convert {
namespace {

struct Instance {
    const aiMesh* mesh;
    aiMatrix4x4 transform;
};

void CollectInstances(const aiScene* scene, const aiNode* node, const aiMatrix4x4& parent, std::vector<Instance>* out) {
    const aiMatrix4x4 world = parent * node->mTransformation;
    for (unsigned i = 0; i < node->mNumMeshes; ++i) {
        unsigned index = node->mMeshes[i];
        if (index < scene->mNumMeshes && scene->mMeshes[index]) out->push_back({scene->mMeshes[index], world});
    }
    for (unsigned i = 0; i < node->mNumChildren; ++i)
        if (node->mChildren[i]) CollectInstances(scene, node->mChildren[i], world, out);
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

    std::string Slice(unsigned k, unsigned n) const {
        aiMatrix3x3 normalMatrix(transform);
        normalMatrix.Inverse().Transpose();
        const std::size_t v0 = std::size_t(mesh->mNumVertices) * k / n,
                          v1 = std::size_t(mesh->mNumVertices) * (k + 1) / n;
        for (std::size_t v = v0; v < v1; ++v) {
            const aiVector3D p = transform * mesh->mVertices[v];
            float* dst = &out->positions[(vertexBase + v) * 3];
            dst[0] = p.x, dst[1] = p.y, dst[2] = p.z;
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
                return "mesh \"" + std::string(mesh->mName.C_Str()) + "\" vertex " + std::to_string(v) +
                       " has a position that is not a finite number";
            if (normals) {
                aiVector3D nv = normalMatrix * mesh->mNormals[v];
                float length = nv.Length();
                if (length > 0 && std::isfinite(length)) nv /= length;
                float* nd = &out->normals[(vertexBase + v) * 3];
                nd[0] = nv.x, nd[1] = nv.y, nd[2] = nv.z;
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

bool ImportScene(const std::string& path, TriangleMesh* out, std::string* error, Progress* progress, unsigned threads) {
    *out = TriangleMesh();
    if (progress) progress->Report("reading", 0, 1);
    Assimp::Importer importer;
    ReadProgress reading(progress);
    importer.SetProgressHandler(&reading);
    // The handler is ours: given back before the importer goes, which would otherwise delete it.
    struct GiveBack {
        Assimp::Importer& importer;
        ~GiveBack() { importer.SetProgressHandler(nullptr); }
    } giveBack{importer};
    // Only what the output needs: joining identical vertices is done later, by position alone.
    const aiScene* scene = importer.ReadFile(path, aiProcess_Triangulate);
    if (!scene || !scene->mRootNode) {
        const char* reason = importer.GetErrorString();
        *error = reason && *reason ? reason : "the file cannot be read as a mesh scene";
        return false;
    }
    if (progress) progress->Report("reading", 1, 1);

    std::vector<Instance> instances;
    CollectInstances(scene, scene->mRootNode, aiMatrix4x4(), &instances);

    std::size_t vertices = 0, triangles = 0;
    bool allNormals = true;
    std::vector<int64_t> materialId(scene->mNumMaterials + 1u, -1);
    for (const Instance& instance : instances) {
        std::size_t faces = TriangleFaces(instance.mesh);
        if (faces == 0) continue;
        vertices += instance.mesh->mNumVertices;
        triangles += faces;
        allNormals = allNormals && instance.mesh->mNormals != nullptr;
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
    out->indices.resize(triangles * 3);
    out->materialIds.resize(triangles);

    std::size_t vertexBase = 0, triangle = 0;
    for (const Instance& instance : instances) {
        const aiMesh* mesh = instance.mesh;
        const std::size_t faces = TriangleFaces(mesh);
        if (faces == 0) continue;
        unsigned mi = mesh->mMaterialIndex < scene->mNumMaterials ? mesh->mMaterialIndex : scene->mNumMaterials;
        MeshGather gather{
            mesh,       instance.transform,      vertexBase, triangle, static_cast<uint32_t>(materialId[mi]), out,
            allNormals, faces == mesh->mNumFaces};
        // Big meshes are gathered in slices on several threads; each slice reports its first fault.
        const std::size_t work = std::max<std::size_t>(mesh->mNumVertices, mesh->mNumFaces);
        const unsigned slices = gather.allTriangles && work > 200000 ? WorkerCount(threads) : 1u;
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

}  // namespace convert
