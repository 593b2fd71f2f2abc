// TriangleMesh to an aiScene, handed to Assimp::Exporter.
#include "convert/SceneExport.h"

#include <assimp/Exporter.hpp>
#include <assimp/material.h>
#include <assimp/scene.h>

#include <algorithm>
#include <cctype>
#include <memory>

namespace convert {
namespace {

std::string LowerExtension(const std::string& path) {
    auto dot = path.find_last_of('.');
    auto slash = path.find_last_of('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    std::string ext = path.substr(dot + 1);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

}  // namespace

std::string ExportFormatFor(const std::string& path) {
    const std::string ext = LowerExtension(path);
    if (ext == "obj") return "obj";
    // Binary PLY carries every float bit for bit.
    if (ext == "ply") return "plyb";
    if (ext == "gltf") return "gltf2";
    if (ext == "glb") return "glb2";
    return {};
}

bool ExportScene(const TriangleMesh& mesh, const std::string& path, const std::string& format, std::string* error) {
    // The ids in use, ascending; each becomes one mesh with its own material.
    std::vector<uint32_t> ids(mesh.materialIds.begin(), mesh.materialIds.end());
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());

    auto scene = std::make_unique<aiScene>();
    scene->mRootNode = new aiNode("vrmesh");
    scene->mNumMeshes = static_cast<unsigned>(ids.size());
    scene->mMeshes = new aiMesh*[ids.size()]();
    scene->mNumMaterials = static_cast<unsigned>(ids.size());
    scene->mMaterials = new aiMaterial*[ids.size()]();
    scene->mRootNode->mNumMeshes = static_cast<unsigned>(ids.size());
    scene->mRootNode->mMeshes = new unsigned[ids.size()];

    std::vector<uint32_t> faceCount(ids.size(), 0);
    auto slotOf = [&](uint32_t id) {
        return static_cast<std::size_t>(std::lower_bound(ids.begin(), ids.end(), id) - ids.begin());
    };
    for (uint32_t id : mesh.materialIds) ++faceCount[slotOf(id)];

    std::vector<uint32_t> localOf(mesh.VertexCount(), UINT32_MAX);
    for (std::size_t s = 0; s < ids.size(); ++s) {
        auto* material = new aiMaterial();
        const std::string& name =
            ids[s] < mesh.materialNames.size() ? mesh.materialNames[ids[s]] : "Material_" + std::to_string(ids[s]);
        aiString aiName(name);
        material->AddProperty(&aiName, AI_MATKEY_NAME);
        scene->mMaterials[s] = material;

        auto* out = new aiMesh();
        scene->mMeshes[s] = out;
        scene->mRootNode->mMeshes[s] = static_cast<unsigned>(s);
        out->mName = aiString(name);
        out->mMaterialIndex = static_cast<unsigned>(s);
        out->mPrimitiveTypes = aiPrimitiveType_TRIANGLE;
        out->mNumFaces = faceCount[s];
        out->mFaces = new aiFace[faceCount[s]];
        std::vector<uint32_t> used;
        unsigned f = 0;
        for (std::size_t t = 0; t < mesh.TriangleCount(); ++t) {
            if (mesh.materialIds[t] != ids[s]) continue;
            aiFace& face = out->mFaces[f++];
            face.mNumIndices = 3;
            face.mIndices = new unsigned[3];
            for (int c = 0; c < 3; ++c) {
                uint32_t v = mesh.indices[3 * t + c];
                if (localOf[v] == UINT32_MAX) {
                    localOf[v] = static_cast<uint32_t>(used.size());
                    used.push_back(v);
                }
                face.mIndices[c] = localOf[v];
            }
        }
        out->mNumVertices = static_cast<unsigned>(used.size());
        out->mVertices = new aiVector3D[used.size()];
        for (std::size_t k = 0; k < used.size(); ++k) {
            const float* p = &mesh.positions[3 * std::size_t(used[k])];
            out->mVertices[k] = aiVector3D(p[0], p[1], p[2]);
            localOf[used[k]] = UINT32_MAX;
        }
        for (std::size_t set = 0; set < mesh.uvSets.size() && set < AI_MAX_NUMBER_OF_TEXTURECOORDS; ++set) {
            out->mTextureCoords[set] = new aiVector3D[used.size()];
            out->mNumUVComponents[set] = 2;
            for (std::size_t k = 0; k < used.size(); ++k) {
                const float* uv = &mesh.uvSets[set][2 * std::size_t(used[k])];
                out->mTextureCoords[set][k] = aiVector3D(uv[0], uv[1], 0);
            }
        }
        if (!mesh.normals.empty()) {
            out->mNormals = new aiVector3D[used.size()];
            for (std::size_t k = 0; k < used.size(); ++k) {
                const float* n = &mesh.normals[3 * std::size_t(used[k])];
                out->mNormals[k] = aiVector3D(n[0], n[1], n[2]);
            }
            continue;
        }
        // Area-weighted vertex normals where the file stores none: viewers shade by them.
        out->mNormals = new aiVector3D[used.size()]();
        for (unsigned k = 0; k < out->mNumFaces; ++k) {
            const unsigned* c = out->mFaces[k].mIndices;
            const aiVector3D n =
                (out->mVertices[c[1]] - out->mVertices[c[0]]) ^ (out->mVertices[c[2]] - out->mVertices[c[0]]);
            for (int i = 0; i < 3; ++i) out->mNormals[c[i]] += n;
        }
        for (std::size_t k = 0; k < used.size(); ++k) {
            aiVector3D& n = out->mNormals[k];
            const float length = n.Length();
            n = length > 0 ? n / length : aiVector3D(0, 0, 1);
        }
    }

    Assimp::Exporter exporter;
    if (exporter.Export(scene.get(), format, path) != aiReturn_SUCCESS) {
        const char* reason = exporter.GetErrorString();
        *error = reason && *reason ? reason : "the export failed";
        return false;
    }
    return true;
}

}  // namespace convert
