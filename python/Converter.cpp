// vrmesh.convert and vrmesh.thumbnail: one file at a time through the command's own code
// (convert/ConvertFile, batch/Thumbnail), the interpreter lock released while they work.
#include "Converter.h"

#include <pybind11/pybind11.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "ModuleSupport.h"
#include "batch/Thumbnail.h"
#include "convert/ConvertFile.h"

namespace pyvrmesh {
namespace {

// The largest picture of `vrmesh thumbnail`.
constexpr uint32_t kMaxThumbnailSize = 4096;

// Set by AddConverter before `convert` and `thumbnail` are defined, and used by RaiseFailure. The
// reference is kept for the life of the process.
PyObject* convertErrorType = nullptr;

struct ConvertResult {
    py::object input, output;
    uint64_t faces = 0, vertices = 0;
    uint32_t voxels = 0, materials = 0;
    uint32_t previewFaces = 0, previewVertices = 0;
    double seconds = 0;
    std::string up, unit;  // the report's up axis line and the unit the source declares
    py::list warnings;     // what the command prints as warnings, each a str
};

// The counterpart for Thumbnail, with the same need for the lock.
struct ThumbnailResult {
    py::object input, output;
    int size = 0;
    uint64_t faces = 0;
    double seconds = 0;
    py::list warnings;  // voxels drawn flat, as the command prints them after the file's name
};

// A Python callable told of the work's progress, called with the lock taken; its first exception
// stops further calls and is raised when the work returns.
class CallbackProgress : public convert::Progress {
public:
    // Takes over a reference to the callable, so the object must be built and destroyed with the
    // lock held, outside the unlocked block that uses it.
    explicit CallbackProgress(py::object callback) : callback(std::move(callback)) {}
    void Report(const char* stage, uint64_t done, uint64_t total) override {
        // Tested before the lock is asked for, so work without a callback, or after one has
        // failed, never waits for the interpreter here.
        if (callback.is_none() || failed) return;
        py::gil_scoped_acquire locked;
        // Another thread's call may have failed while this one waited for the lock; without this
        // second look its exception could be replaced by a later one.
        if (failed) return;
        try {
            callback(stage, done, total);
        } catch (py::error_already_set& e) {
            // The exception is kept here so that it does not unwind through the converter's code.
            // Report returns nothing, so the work is not told to stop; RaiseIfFailed raises the
            // exception afterwards.
            error = std::make_unique<py::error_already_set>(std::move(e));
            failed = true;
        }
    }
    // With the lock held.
    void RaiseIfFailed() {
        if (!error) return;
        // Makes the saved exception Python's current error again; the error_already_set built
        // below then picks it up and carries it to the caller.
        error->restore();
        error.reset();
        throw py::error_already_set();
    }

private:
    py::object callback;
    // Atomic because Report reads it before taking the lock. `error` needs no such care, being
    // touched only with the lock held.
    std::atomic<bool> failed{false};
    std::unique_ptr<py::error_already_set> error;
};

// Returns the object unchanged if it is callable or None. Checking here raises TypeError before
// the work starts, not at the first report.
py::object CheckProgress(py::object progress) {
    if (!progress.is_none() && !PyCallable_Check(progress.ptr()))
        throw py::type_error("progress must be callable(stage, done, total) or None, not " + TypeName(progress));
    return progress;
}

// Takes a real int from `lo` to `hi`, both included. bool is a subclass of int in Python, so it is
// refused by name; otherwise threads=True would pass as 1. `lo` must not be negative and `hi` must
// fit 32 bits, which the final cast relies on.
uint32_t CountOption(py::handle value, const char* name, long long lo, long long hi) {
    if (!PyLong_Check(value.ptr()) || PyBool_Check(value.ptr()))
        throw py::type_error(std::string(name) + " must be an int, not " + TypeName(value));
    int overflow = 0;
    // An int too large for 64 bits, such as 2**70, sets `overflow` instead of raising, so it ends
    // in the same ValueError as any other number out of range.
    const long long number = PyLong_AsLongLongAndOverflow(value.ptr(), &overflow);
    if (overflow != 0 || number < lo || number > hi)
        throw py::value_error(std::string(name) + ": " + std::string(py::str(value)) + " is not a count from " +
                              std::to_string(lo) + " to " + std::to_string(hi));
    return static_cast<uint32_t>(number);
}

// Accepts True and False alone; 0, 1 and None raise TypeError. Python has one object for each of
// the two, so comparing pointers is enough.
bool FlagOption(py::handle value, const char* name) {
    if (!PyBool_Check(value.ptr())) throw py::type_error(std::string(name) + " must be a bool, not " + TypeName(value));
    return value.ptr() == Py_True;
}

// The library's words name the command's options; here they are keywords.
std::string KeywordWords(std::string text) {
    // An option that begins with another must come before it: if "--preview" were replaced first,
    // "--preview-faces" would turn into "preview=True-faces".
    static const char* const kWords[][2] = {{"--faces-per-voxel", "faces_per_voxel"},
                                            {"--preview-faces", "preview_faces"},
                                            {"--preview", "preview=True"},
                                            {"--geometry", "geometry=True"},
                                            {"--force", "force=True"},
                                            {"--scale", "scale"},
                                            {"--up", "up"},
                                            {"--size", "size"}};
    // After each replacement the search goes on behind the inserted word. For "--up" at 0, "up" is
    // put in and the next search starts at 2.
    for (const auto& [option, keyword] : kWords)
        for (std::size_t at = 0; (at = text.find(option, at)) != std::string::npos; at += std::strlen(keyword))
            text.replace(at, std::strlen(option), keyword);
    return text;
}

// Turns a failure into a Python exception and never returns; the lock must be held. A usage
// failure becomes ValueError with the reason alone, any other a ConvertError that also carries the
// path.
[[noreturn]] void RaiseFailure(const convert::ConvertFailure& failure, const PathArg& in, const PathArg& out) {
    if (failure.usage) throw py::value_error(KeywordWords(failure.reason));
    // When the failing path is one of the two arguments, the error carries that argument's `shown`
    // object; the input wins if both have the same name. Any other path is made into a new str.
    const py::object& path = failure.path == in.name    ? in.shown
                             : failure.path == out.name ? out.shown
                                                        : py::str(failure.path);
    py::object error = MakeFileError(convertErrorType, path, KeywordWords(failure.reason));
    // Python takes its own reference to the error, so the local one may go when the throw unwinds.
    PyErr_SetObject(convertErrorType, error.ptr());
    throw py::error_already_set();
}

// Checks every argument while the lock is held, so a wrong type or value raises before ConvertFile
// is called, then converts without the lock and copies the report into Python objects.
ConvertResult Convert(py::handle src, py::handle dst, py::handle facesPerVoxel, py::handle previewFaces,
                      py::handle preview, py::handle force, py::handle threads, py::handle up, py::handle scale,
                      py::object progressArg) {
    const PathArg in = ToPath(src, "src"), out = ToPath(dst, "dst");
    convert::ConvertOptions options;
    // None leaves the converter's default and the `set` flag as they are, so a number the caller
    // chose can be told from the default.
    if (!facesPerVoxel.is_none()) {
        options.facesPerVoxel = CountOption(facesPerVoxel, "faces_per_voxel", 1, convert::kMaxFacesPerVoxel);
        options.setFacesPerVoxel = true;
    }
    if (!previewFaces.is_none()) {
        options.previewFaces = CountOption(previewFaces, "preview_faces", 1, convert::kMaxFacesPerVoxel);
        options.setPreviewFaces = true;
    }
    options.preview = FlagOption(preview, "preview");
    options.replace = FlagOption(force, "force");
    options.threads = CountOption(threads, "threads", 0, 1024);
    if (!up.is_none()) {
        // Anything that is not a str becomes "" here and so gets the same ValueError as a wrong
        // letter.
        const std::string axis = py::isinstance<py::str>(up) ? up.cast<std::string>() : std::string();
        if (axis != "y" && axis != "z") throw py::value_error("up must be 'y' or 'z'");
        options.up = axis[0];
    }
    // Refuses strings and objects that merely convert to a number, so the cast below sees only a
    // float or an int.
    if (!py::isinstance<py::float_>(scale) && !py::isinstance<py::int_>(scale))
        throw py::type_error("scale must be a number, not " + TypeName(scale));
    options.scale = scale.cast<double>();
    // The negated comparison also catches NaN; infinity is left to isfinite.
    if (!(options.scale > 0) || !std::isfinite(options.scale)) throw py::value_error("scale must be a positive number");
    // Built before the lock is released and destroyed after it is back, because it owns a Python
    // reference.
    CallbackProgress progress(CheckProgress(std::move(progressArg)));
    convert::ConvertReport report;
    convert::ConvertFailure failure;
    bool ok;
    {
        // Only C++ values are used in this block; the callback takes the lock back for itself. If
        // the lock were kept, a report from another thread would wait for it while this thread
        // waits for the work.
        py::gil_scoped_release unlocked;
        ok = convert::ConvertFile(in.name, out.name, options, &report, &failure, &progress);
    }
    // Comes before the check of `ok`, so an exception from the callback is raised even if the
    // conversion succeeded, and in place of the conversion's own failure if it did not.
    progress.RaiseIfFailed();
    if (!ok) RaiseFailure(failure, in, out);
    ConvertResult result;
    result.input = in.shown, result.output = out.shown;
    result.faces = report.faces, result.vertices = report.vertices, result.materials = report.materials;
    if (report.toVrmesh) {
        // geometryVoxels leaves out the preview, which is one voxel more: 4 geometry voxels are
        // reported as 5.
        result.voxels = report.stats.geometryVoxels + 1;
        result.previewFaces = report.stats.previewFaces, result.previewVertices = report.stats.previewVertices;
    }
    result.seconds = report.seconds;
    result.up = report.up, result.unit = report.unit;
    // The report has a single warning text, so this list has one item or none.
    if (!report.warning.empty()) result.warnings.append(DecodeText(report.warning));
    return result;
}

// Compares the last four characters without regard to case, so "a.PNG" passes. Shorter paths are
// turned away first, as size() - 4 would wrap around for them.
bool EndsWithPng(const std::string& path) {
    if (path.size() < 4) return false;
    std::string ext = path.substr(path.size() - 4);
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // bytes outside ASCII can be where char is signed.
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext == ".png";
}

// Follows the same order as Convert: check the arguments under the lock, draw without it, raise
// the callback's exception first, then the failure.
ThumbnailResult Thumbnail(py::handle src, py::handle png, py::handle size, py::handle geometry, py::handle force,
                          py::object progressArg) {
    const PathArg in = ToPath(src, "src"), out = ToPath(png, "png");
    const int pixels = static_cast<int>(CountOption(size, "size", 1, kMaxThumbnailSize));
    const bool drawGeometry = FlagOption(geometry, "geometry"), replace = FlagOption(force, "force");
    // Checked before any drawing, so a wrong extension is a ValueError and not a ConvertError.
    if (!EndsWithPng(out.name)) throw py::value_error("the picture must be a .png file");
    CallbackProgress progress(CheckProgress(std::move(progressArg)));
    batch::ThumbnailStats stats;
    convert::ConvertFailure failure;
    bool ok;
    // Started after the argument checks, so `seconds` covers the drawing, the callbacks and the
    // wait to get the lock back. A steady clock is not moved by changes to the system time.
    const auto start = std::chrono::steady_clock::now();
    {
        py::gil_scoped_release unlocked;
        // Of `failure`, only the reason and the path are passed to be filled; RaiseFailure reads
        // `usage` as it was initialised.
        ok = batch::MakeThumbnail(in.name, out.name, pixels, drawGeometry, replace, &stats, &failure.reason,
                                  &failure.path, &progress);
    }
    progress.RaiseIfFailed();
    if (!ok) RaiseFailure(failure, in, out);
    ThumbnailResult result;
    result.input = in.shown, result.output = out.shown;
    result.size = pixels, result.faces = stats.faces;
    for (const std::string& warning : stats.warnings) result.warnings.append(DecodeText(warning));
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return result;
}

}  // namespace

// Call it once meshFileErrorType exists: that is the base class given below, and with a null base
// Python would derive ConvertError from Exception, so handlers for MeshFileError would miss it.
void AddConverter(py::module_& m) {
    convertErrorType = PyErr_NewExceptionWithDoc(
        "vrmesh.ConvertError",
        "A conversion or thumbnail failed: str() is '<path>: <reason>', .path the file at fault (the input or "
        "the output) and .reason why. A MeshFileError.",
        meshFileErrorType, nullptr);
    if (!convertErrorType) throw py::error_already_set();
    // The module takes a reference of its own, so convertErrorType stays valid even if the
    // attribute is deleted from Python.
    m.attr("ConvertError") = py::handle(convertErrorType);

    py::class_<ConvertResult>(m, "ConvertReport", "What vrmesh.convert wrote.")
        .def_readonly("input", &ConvertResult::input)
        .def_readonly("output", &ConvertResult::output)
        .def_readonly("faces", &ConvertResult::faces)
        .def_readonly("vertices", &ConvertResult::vertices)
        .def_readonly("voxels", &ConvertResult::voxels, "voxels written, the preview included (0 out of .vrmesh)")
        .def_readonly("materials", &ConvertResult::materials)
        .def_readonly("preview_faces", &ConvertResult::previewFaces)
        .def_readonly("preview_vertices", &ConvertResult::previewVertices)
        .def_readonly("seconds", &ConvertResult::seconds)
        .def_readonly("up", &ConvertResult::up, "which way was up and what was done: 'up: Y (glTF), turned to Z'")
        .def_readonly("unit", &ConvertResult::unit, "the unit the source declares, and where ('' when none)")
        .def_readonly("warnings", &ConvertResult::warnings,
                      "what the command warns of, e.g. more materials than the plug-in makes slots for")
        .def(py::pickle(
            [](const ConvertResult& r) {
                // The order of these items is the pickle format, read back by position below. A
                // new field goes at the end, with the shorter lengths still accepted, so that
                // older pickles load.
                return py::make_tuple(r.input, r.output, r.faces, r.vertices, r.voxels, r.materials, r.previewFaces,
                                      r.previewVertices, r.seconds, r.up, r.unit, r.warnings);
            },
            [](const py::tuple& t) {
                // 11 items: a report pickled before it had warnings.
                if (t.size() != 11 && t.size() != 12) throw py::value_error("ConvertReport: bad state");
                ConvertResult r;
                r.input = t[0], r.output = t[1];
                r.faces = t[2].cast<uint64_t>(), r.vertices = t[3].cast<uint64_t>();
                r.voxels = t[4].cast<uint32_t>(), r.materials = t[5].cast<uint32_t>();
                r.previewFaces = t[6].cast<uint32_t>(), r.previewVertices = t[7].cast<uint32_t>();
                r.seconds = t[8].cast<double>();
                r.up = t[9].cast<std::string>(), r.unit = t[10].cast<std::string>();
                // With 11 items `warnings` stays the empty list it was constructed as.
                if (t.size() == 12) r.warnings = py::list(t[11]);
                return r;
            }))
        .def("__repr__", [](const ConvertResult& r) {
            // Formatted by Python's own str.format, so that {!r} quotes the paths as Python does.
            return std::string(py::str("<vrmesh.ConvertReport {!r} -> {!r}: {} faces, {} voxels, {} materials, "
                                       "{:.3f} s>")
                                   .format(r.input, r.output, r.faces, r.voxels, r.materials, r.seconds));
        });

    py::class_<ThumbnailResult>(m, "ThumbnailReport", "What vrmesh.thumbnail drew.")
        .def_readonly("input", &ThumbnailResult::input)
        .def_readonly("output", &ThumbnailResult::output)
        .def_readonly("size", &ThumbnailResult::size)
        .def_readonly("faces", &ThumbnailResult::faces, "faces drawn")
        .def_readonly("seconds", &ThumbnailResult::seconds)
        .def_readonly("warnings", &ThumbnailResult::warnings,
                      "voxels drawn flat because their normals do not fit them, e.g. 'voxel 3 channel 3: ... (drawn "
                      "flat)'")
        .def(py::pickle(
            [](const ThumbnailResult& r) {
                // Also read back by position; `warnings` is last, so a state of 5 items lacks only
                // that.
                return py::make_tuple(r.input, r.output, r.size, r.faces, r.seconds, r.warnings);
            },
            [](const py::tuple& t) {
                // 5 items: a report pickled before it had warnings.
                if (t.size() != 5 && t.size() != 6) throw py::value_error("ThumbnailReport: bad state");
                ThumbnailResult r;
                r.input = t[0], r.output = t[1];
                r.size = t[2].cast<int>(), r.faces = t[3].cast<uint64_t>(), r.seconds = t[4].cast<double>();
                if (t.size() == 6) r.warnings = py::list(t[5]);
                return r;
            }))
        .def("__repr__", [](const ThumbnailResult& r) {
            // The picture is square, so the one size is printed twice: 256 gives "256 x 256".
            return std::string(py::str("<vrmesh.ThumbnailReport {!r} -> {!r}: {} x {}, {} faces, {:.3f} s>")
                                   .format(r.input, r.output, r.size, r.size, r.faces, r.seconds));
        });

    // Everything after dst must be passed by keyword. The None defaults reach Convert as "not
    // given", which keeps the choice of default with the converter.
    m.def("convert", &Convert, py::arg("src"), py::arg("dst"), py::kw_only(), py::arg("faces_per_voxel") = py::none(),
          py::arg("preview_faces") = py::none(), py::arg("preview") = false, py::arg("force") = false,
          py::arg("threads") = 0, py::arg("up") = py::none(), py::arg("scale") = 1.0, py::arg("progress") = py::none(),
          "Converts src to dst as `vrmesh convert` does (into .vrmesh from what Assimp reads, or out of it to "
          ".obj, .ply, .gltf, .glb); returns a ConvertReport, raises ConvertError.");
    // A size outside 1 to kMaxThumbnailSize is refused by Thumbnail, not by this binding.
    m.def("thumbnail", &Thumbnail, py::arg("src"), py::arg("png"), py::kw_only(), py::arg("size") = 256,
          py::arg("geometry") = false, py::arg("force") = false, py::arg("progress") = py::none(),
          "Draws a .vrmesh file's preview (or geometry) into a PNG as `vrmesh thumbnail` does; returns a "
          "ThumbnailReport, raises ConvertError.");
}

}  // namespace pyvrmesh
