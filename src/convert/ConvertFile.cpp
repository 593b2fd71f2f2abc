// One file into or out of .vrmesh: the input checked, the output placed whole.
#include "convert/ConvertFile.h"

#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <exception>
#include <cmath>
#include <fstream>
#include <new>
#include <unordered_set>

#include "convert/PendingOutput.h"
#include "convert/SceneExport.h"
#include "convert/SceneImport.h"
#include "convert/SourceFiles.h"
#include "convert/VrmeshToTriangles.h"
#include "meshfile/PlatformRawFile.h"

using meshfile::SystemErrorText;

namespace convert {
namespace {

// Ties the failure to one file and returns false, so a caller can fail in one statement. It sets
// all the fields, so nothing of an earlier failure stays in a reused struct.
bool Fail(ConvertFailure* failure, const std::string& path, const std::string& reason) {
    failure->usage = false;
    failure->path = path;
    failure->reason = reason;
    return false;
}

// As Fail, for names or options that make no conversion; the path is emptied because no single
// file is at fault.
bool Usage(ConvertFailure* failure, const std::string& reason) {
    failure->usage = true;
    failure->path.clear();
    failure->reason = reason;
    return false;
}

// The input must be a regular file that opens for reading, found so on the opened descriptor
// before anything else opens it: a named pipe or a device (/dev/zero) would hold a read forever,
// and Assimp's own message for a missing file names no reason.
bool CheckInput(const std::string& path, ConvertFailure* failure) {
    std::string reason;
    const int fd = OpenSourceFile(path, &reason);
    if (fd < 0) return Fail(failure, path, reason == "is a folder" ? reason : "cannot open: " + reason);
    // The descriptor served the check alone: the readers are handed the path and open the file
    // themselves.
    close(fd);
    return true;
}

// An OBJ that names more materials than a face id can hold is refused before Assimp reads it:
// its reader takes about 35 KB and a linear search per material (70,000 of them: 2.5 GB, 8 s).
bool CheckObjMaterials(const std::string& path, ConvertFailure* failure) {
    auto dot = path.find_last_of('.');
    std::string ext = dot == std::string::npos ? "" : path.substr(dot + 1);
    // tolower takes no negative value other than EOF, and a plain char may be negative, hence the
    // cast through unsigned char.
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext != "obj") return true;
    std::ifstream file(path, std::ios::binary);
    std::unordered_set<std::string> names;
    for (std::string line; std::getline(file, line);) {
        std::size_t at = line.find_first_not_of(" \t");
        // Leading blanks are allowed and only six characters are compared; a commented-out line
        // starts with '#' and does not count.
        if (at == std::string::npos || line.compare(at, 6, "usemtl") != 0) continue;
        at = line.find_first_not_of(" \t", at + 6);
        // The rest of the line is the name, so "usemtl Red" gives "Red". A statement without a
        // name counts as the empty name, and the set makes a repeated name count once.
        names.insert(at == std::string::npos ? std::string() : line.substr(at));
        // Exactly kMaxMaterials names pass; the next one ends the scan, so the set never grows
        // beyond one more than the limit.
        if (names.size() > kMaxMaterials)
            return Fail(failure, path,
                        "more than " + std::to_string(kMaxMaterials) + " materials, the material ids a face can have");
    }
    return true;
}

// Failures up to the end of the import name the input, except a refused output in Begin; those of
// the write and the commit name the output.
bool ToVrmesh(const std::string& in, const std::string& outPath, const ConvertOptions& options, ConvertReport* report,
              ConvertFailure* failure, Progress* progress) {
    VrmeshWriteOptions write;
    write.facesPerVoxel = options.facesPerVoxel;
    write.previewFaces = options.previewFaces;
    write.threads = options.threads;
    if (!CheckInput(in, failure)) return false;
    PendingOutput pending;
    std::string error;
    // The output is begun before the import, so that a destination that cannot be used is reported
    // without first reading a large scene.
    if (!pending.Begin(outPath, options.replace, &error)) return Fail(failure, outPath, error);
    if (!CheckObjMaterials(in, failure)) return false;
    TriangleMesh mesh;
    ImportOptions read;
    read.up = options.up;
    read.scale = options.scale;
    read.threads = options.threads;
    ImportInfo info;
    // The up axis and the scale go in with the read options, so nothing here turns or scales the
    // mesh afterwards, as FromVrmesh must.
    if (!ImportScene(in, &mesh, &error, progress, read, &info)) return Fail(failure, in, error);
    report->up = info.UpLine();
    report->unit = info.unit;
    // The mesh is written to the pending path, not to outPath; the || lets Commit run only once
    // the write has succeeded.
    if (!WriteVrmesh(mesh, pending.ShortWritePath(), write, &report->stats, &error, progress) ||
        !pending.Commit(&error))
        return Fail(failure, outPath, error);
    // Reached only after the commit, so a warning comes with an output in place. The counts are
    // those of the mesh as written, not as imported.
    report->warning = MaterialCountWarning(report->stats.materials);
    report->vertices = report->stats.vertices;
    report->faces = report->stats.faces;
    report->materials = report->stats.materials;
    return true;
}

bool FromVrmesh(const std::string& in, const std::string& outPath, const std::string& format,
                const ConvertOptions& options, ConvertReport* report, ConvertFailure* failure, Progress* progress) {
    if (!CheckInput(in, failure)) return false;
    PendingOutput pending;
    std::string error;
    // The name is checked first, so a refused one never reaches Begin; both come before the mesh
    // is read.
    if (!CheckExportName(outPath, format, &error) ||
        !pending.Begin(outPath, options.replace, &error, ExportCompanions(outPath, format)))
        return Fail(failure, outPath, error);
    TriangleMesh mesh;
    if (!ReadVrmesh(in, options.preview, &mesh, &error, progress)) return Fail(failure, in, error);
    report->vertices = mesh.VertexCount();
    report->faces = mesh.TriangleCount();
    report->materials = static_cast<uint32_t>(mesh.materialNames.size());
    // Back into the format's own convention (Y up for every format written), the import's turn
    // undone bit for bit.
    const char* name = format == "obj" ? "OBJ's custom" : format == "plyb" ? "PLY's custom" : "glTF";
    ScalePositions(&mesh, options.scale);
    // The mesh read is Z up, so 'z' needs no turn, while 'y' and 0 both turn it. For a .glb, 0
    // reports "up: Y (glTF), turned from Z" and 'y' reports "up: Y (--up), turned from Z".
    if (options.up == 'z') {
        report->up = "up: Z (--up)";
    } else {
        TurnZUpToYUp(&mesh);
        report->up = std::string("up: Y (") + (options.up ? "--up" : name) + "), turned from Z";
    }
    if (!ExportScene(mesh, pending.WritePath(), format, &error) || !pending.Commit(&error))
        return Fail(failure, outPath, error);
    return true;
}

}  // namespace

bool IsVrmeshName(const std::string& path) {
    // ".vrmesh" has seven characters; with a shorter name the unsigned subtraction below would
    // wrap round and substr would throw.
    if (path.size() < 7) return false;
    std::string ext = path.substr(path.size() - 7);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext == ".vrmesh";
}

// The direction comes from the two names, then the options are checked for that direction, before
// the conversion opens either file. Exceptions thrown by the conversion become failures that name
// the input.
bool ConvertFile(const std::string& in, const std::string& out, const ConvertOptions& options, ConvertReport* report,
                 ConvertFailure* failure, Progress* progress) {
    *report = ConvertReport();
    const auto start = std::chrono::steady_clock::now();
    const bool toVrmesh = IsVrmeshName(out), fromVrmesh = IsVrmeshName(in);
    bool ok;
    if (toVrmesh && fromVrmesh) return Usage(failure, "one of the two files must be of another format than .vrmesh");
    if (toVrmesh) {
        if (options.preview) return Usage(failure, "--preview is for output out of .vrmesh");
        // The counts are unsigned, so the lower bound refuses just 0.
        if (options.facesPerVoxel < 1 || options.facesPerVoxel > kMaxFacesPerVoxel || options.previewFaces < 1 ||
            options.previewFaces > kMaxFacesPerVoxel)
            return Usage(failure, "face counts must be from 1 to " + std::to_string(kMaxFacesPerVoxel));
        // Written as !(scale > 0) so that NaN, which compares false with everything, is refused
        // with zero and the negatives; isfinite then refuses infinity.
        if (!(options.scale > 0) || !std::isfinite(options.scale))
            return Usage(failure, "--scale must be a positive number");
        if (options.up && options.up != 'y' && options.up != 'z') return Usage(failure, "--up takes y or z");
        // A Fail and not a Usage: the input file is at fault, and its path belongs in the message.
        if (!CanImportExtension(in)) return Fail(failure, in, "no reader for this file's extension");
        report->toVrmesh = true;
        try {
            ok = ToVrmesh(in, out, options, report, failure, progress);
        } catch (const std::bad_alloc&) {
            // bad_alloc derives from std::exception, so its handler must stand first to give this
            // plain reason in place of what().
            ok = Fail(failure, in, "out of memory");
        } catch (const std::exception& e) {
            ok = Fail(failure, in, e.what());
        }
    } else if (fromVrmesh) {
        // The flags are tested, not the values: a count given explicitly may equal the default.
        if (options.setFacesPerVoxel || options.setPreviewFaces)
            return Usage(failure, "--faces-per-voxel and --preview-faces are for output into .vrmesh");
        if (!(options.scale > 0) || !std::isfinite(options.scale))
            return Usage(failure, "--scale must be a positive number");
        if (options.up && options.up != 'y' && options.up != 'z') return Usage(failure, "--up takes y or z");
        const std::string format = ExportFormatFor(out);
        if (format.empty())
            return Usage(failure, "cannot write '" + out + "': the output must be .obj, .ply, .gltf or .glb");
        try {
            ok = FromVrmesh(in, out, format, options, report, failure, progress);
        } catch (const std::bad_alloc&) {
            ok = Fail(failure, in, "out of memory");
        } catch (const std::exception& e) {
            ok = Fail(failure, in, e.what());
        }
    } else {
        return Usage(failure, "one of the two files must be a .vrmesh");
    }
    // Set for a failed conversion too; the refusals that return early leave it at 0.
    report->seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return ok;
}

}  // namespace convert
