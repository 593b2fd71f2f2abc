// TriangleMesh to an aiScene, handed to Assimp::Exporter.
#include "convert/SceneExport.h"

#include <assimp/Exporter.hpp>
#include <assimp/IOStream.hpp>
#include <assimp/IOSystem.hpp>
#include <assimp/material.h>
#include <assimp/scene.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <set>

#include "meshfile/PlatformRawFile.h"

using meshfile::SystemErrorText;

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

std::string BaseName(const std::string& path) {
    const auto slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const auto dot = name.find_last_of('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

// The first failure of any file the exporter wrote; the exporters of some formats (OBJ, PLY)
// do not look at what their writes return.
struct WriteFailure {
    std::string path;
    int code = 0;
    void Note(const std::string& file, int error) {
        if (code == 0) path = file, code = error ? error : EIO;
    }
};

// A file written for the exporter: every write, the flush, the sync and the close are checked.
class CheckedStream final : public Assimp::IOStream {
public:
    CheckedStream(std::FILE* file, std::string path, WriteFailure* failure)
        : file(file), path(std::move(path)), failure(failure) {}
    ~CheckedStream() override {
        const bool flushed = std::fflush(file) == 0 && fsync(fileno(file)) == 0;
        const int code = errno;
        if (std::fclose(file) != 0 || !flushed) failure->Note(path, flushed ? errno : code);
    }
    size_t Read(void* buffer, size_t size, size_t count) override { return std::fread(buffer, size, count, file); }
    size_t Write(const void* buffer, size_t size, size_t count) override {
        const size_t written = std::fwrite(buffer, size, count, file);
        if (written != count) failure->Note(path, errno);
        return written;
    }
    aiReturn Seek(size_t offset, aiOrigin origin) override {
        const int whence = origin == aiOrigin_SET ? SEEK_SET : origin == aiOrigin_CUR ? SEEK_CUR : SEEK_END;
        if (std::fseek(file, static_cast<long>(offset), whence) == 0) return aiReturn_SUCCESS;
        failure->Note(path, errno);
        return aiReturn_FAILURE;
    }
    size_t Tell() const override { return static_cast<size_t>(std::ftell(file)); }
    size_t FileSize() const override {
        const long at = std::ftell(file);
        std::fseek(file, 0, SEEK_END);
        const long size = std::ftell(file);
        std::fseek(file, at, SEEK_SET);
        return static_cast<size_t>(size);
    }
    void Flush() override {
        if (std::fflush(file) != 0) failure->Note(path, errno);
    }

private:
    std::FILE* file;
    std::string path;
    WriteFailure* failure;
};

class CheckedFiles final : public Assimp::IOSystem {
public:
    explicit CheckedFiles(WriteFailure* failure) : failure(failure) {}
    bool Exists(const char* file) const override { return access(file, F_OK) == 0; }
    char getOsSeparator() const override { return '/'; }
    Assimp::IOStream* Open(const char* file, const char* mode) override {
        std::FILE* f = std::fopen(file, mode);
        if (!f) {
            failure->Note(file, errno);
            return nullptr;
        }
        return new CheckedStream(f, file, failure);
    }
    void Close(Assimp::IOStream* stream) override { delete stream; }

private:
    WriteFailure* failure;
};

// A name as an OBJ material library carries it: on one line, no comment sign, no spaces at its
// ends (the reader trims them), and not empty.
std::string ObjSafeName(const std::string& name) {
    std::string safe;
    for (char c : name) {
        const unsigned char u = static_cast<unsigned char>(c);
        safe += (u < 0x20 || u == 0x7F || c == '#') ? '_' : c;
    }
    while (!safe.empty() && safe.back() == ' ') safe.back() = '_';
    for (char& c : safe) {
        if (c != ' ') break;
        c = '_';
    }
    return safe.empty() ? "_" : safe;
}

}  // namespace

std::vector<std::string> ExportCompanions(const std::string& path, const std::string& format) {
    if (format == "obj") return {BaseName(path) + ".mtl"};
    if (format == "gltf2") return {BaseName(path) + ".bin"};
    return {};
}

bool CheckExportName(const std::string& path, const std::string& format, std::string* error) {
    if (format != "obj" && format != "gltf2") return true;
    // The companion's name goes into the file: an OBJ's mtllib line, a glTF's buffer URI.
    const std::string base = BaseName(path);
    for (char c : base) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F || c == '#' || (format == "gltf2" && (c == '%' || c == '?'))) {
            *error = "the name cannot be written into the file's reference to " +
                     ExportCompanions(path, format).front() + " (a control character, '#'" +
                     (format == "gltf2" ? ", '%' or '?'" : "") + ")";
            return false;
        }
    }
    if (format == "obj" && (base.empty() || base.front() == ' ' || base.back() == ' ')) {
        *error = "the name cannot be written into the OBJ's mtllib line (empty, or spaces at its ends)";
        return false;
    }
    return true;
}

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

    // OBJ names are made safe for its line-based material library, each kept distinct.
    std::set<std::string> taken;
    std::vector<uint32_t> localOf(mesh.VertexCount(), UINT32_MAX);
    for (std::size_t s = 0; s < ids.size(); ++s) {
        auto* material = new aiMaterial();
        std::string name =
            ids[s] < mesh.materialNames.size() ? mesh.materialNames[ids[s]] : "Material_" + std::to_string(ids[s]);
        if (format == "obj") {
            const std::string safe = ObjSafeName(name);
            name = safe;
            for (int k = 2; !taken.insert(name).second; ++k) name = safe + "_" + std::to_string(k);
        }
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

    WriteFailure failure;
    aiReturn result;
    std::string reason;
    {
        Assimp::Exporter exporter;
        exporter.SetIOHandler(new CheckedFiles(&failure));
        result = exporter.Export(scene.get(), format, path);
        if (const char* text = exporter.GetErrorString()) reason = text;
    }
    if (failure.code != 0) {
        const auto slash = failure.path.find_last_of('/');
        *error = "cannot write " + (slash == std::string::npos ? failure.path : failure.path.substr(slash + 1)) + ": " +
                 SystemErrorText(failure.code);
        return false;
    }
    if (result != aiReturn_SUCCESS) {
        *error = !reason.empty() ? reason : "the export failed";
        return false;
    }
    return true;
}

}  // namespace convert
