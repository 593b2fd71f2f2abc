// vrmesh._vrmesh's batch functions: jobs and results cross to the workers as the batch's own JSON
// text, so a worker runs exactly what the plan decided and the client records what came back.
#include "BatchBindings.h"

#include <pybind11/stl.h>

#include <cmath>
#include <string>
#include <vector>

#include "batch/Batch.h"
#include "vrmesh/Sheet.h"
#include "convert/TrianglesToVrmesh.h"
#include "ModuleSupport.h"

namespace pyvrmesh {
namespace {

// Reads a whole-number option. A missing key or None gives `fallback`, which skips the range
// check; any other value must lie from `lo` to `hi`, both included, or ValueError is raised. With
// 0 to 1024, 1024 passes and 1025 raises.
uint32_t Count(const py::dict& options, const char* key, uint32_t fallback, uint32_t lo, uint32_t hi) {
    if (!options.contains(key) || options[key].is_none()) return fallback;
    // Read as a signed 64-bit number first, so that -1 fails the range check as -1 and does not
    // wrap to a large unsigned count.
    const long long value = options[key].cast<long long>();
    if (value < lo || value > hi)
        throw py::value_error(std::string(key) + ": " + std::to_string(value) + " is not a count from " +
                              std::to_string(lo) + " to " + std::to_string(hi));
    return static_cast<uint32_t>(value);
}

// A missing key reads as false, so the caller may leave flags out.
bool Flag(const py::dict& options, const char* key) { return options.contains(key) && options[key].cast<bool>(); }

// Turns the Python dict into the options that MakePlan takes and that travel inside each job's
// text. It touches Python objects throughout, so it needs the interpreter lock.
batch::BatchOptions ToOptions(const py::dict& options) {
    // Names are checked before any value is read, so a misspelt option raises instead of being
    // ignored. An option added below must be added to this list too, or it is refused here.
    for (auto item : options) {
        const std::string key = py::str(item.first);
        if (key != "faces_per_voxel" && key != "preview_faces" && key != "preview" && key != "extensions" &&
            key != "to" && key != "force" && key != "thumbnail_size" && key != "threads" && key != "up" &&
            key != "scale")
            throw py::value_error("unknown batch option '" + key + "'");
    }
    batch::BatchOptions out;
    out.convert.facesPerVoxel =
        Count(options, "faces_per_voxel", convert::kDefaultFacesPerVoxel, 1, convert::kMaxFacesPerVoxel);
    out.convert.previewFaces =
        Count(options, "preview_faces", convert::kDefaultPreviewFaces, 1, convert::kMaxFacesPerVoxel);
    // These flags record that the caller gave a number, which the number alone cannot tell: an
    // explicit value equal to the default looks the same as none.
    out.convert.setFacesPerVoxel = options.contains("faces_per_voxel") && !options["faces_per_voxel"].is_none();
    out.convert.setPreviewFaces = options.contains("preview_faces") && !options["preview_faces"].is_none();
    out.convert.threads = Count(options, "threads", 0, 0, 1024);
    out.convert.preview = Flag(options, "preview");
    if (options.contains("up") && !options["up"].is_none()) {
        const std::string up = options["up"].cast<std::string>();
        // Only the one-character strings "y" and "z" get past this, so up[0] below is the whole
        // value; "" and "Y" raise.
        if (up != "y" && up != "z") throw py::value_error("up: '" + up + "' is not y or z");
        out.convert.up = up[0];
    }
    if (options.contains("scale") && !options["scale"].is_none()) {
        out.convert.scale = options["scale"].cast<double>();
        // Written as a negated comparison so that NaN, which compares false with everything, is
        // refused along with zero and negatives; isfinite then refuses infinity.
        if (!(out.convert.scale > 0) || !std::isfinite(out.convert.scale))
            throw py::value_error("scale: not a positive number");
    }
    if (options.contains("extensions") && !options["extensions"].is_none())
        out.extensions = options["extensions"].cast<std::vector<std::string>>();
    if (options.contains("to") && !options["to"].is_none()) out.to = options["to"].cast<std::string>();
    out.force = Flag(options, "force");
    out.thumbnailSize = static_cast<int>(Count(options, "thumbnail_size", 0, 0, 4096));
    return out;
}

// (jobs, orphans): each job a dict of what the client needs and its text for the worker.
py::tuple Plan(const std::vector<std::string>& sources, const std::string& destination, const py::dict& optionsArg) {
    // Done while the lock is still held; the planning below then works on C++ values alone.
    const batch::BatchOptions options = ToOptions(optionsArg);
    batch::Plan plan;
    std::string error;
    bool ok;
    {
        // The lock is free only inside this block. It is taken back at the closing brace, before
        // the error is raised or any Python object is made.
        py::gil_scoped_release unlocked;
        ok = batch::MakePlan(sources, destination, options, &plan, &error);
    }
    if (!ok) throw py::value_error(error);
    py::list jobs;
    for (const batch::Job& job : plan.jobs) {
        py::dict entry;
        // With surrogateescape, bytes of a path that do not decode become lone surrogates, from
        // which Python can get the same bytes back.
        entry["input"] = DecodeText(job.input, "surrogateescape");
        entry["relative"] = DecodeText(job.relative, "surrogateescape");
        entry["output"] = DecodeText(job.output, "surrogateescape");
        entry["thumbnail"] = DecodeText(job.thumbnail, "surrogateescape");
        entry["size"] = job.size;
        entry["memory"] = job.memory;
        // Jobs that are up to date or that failed in planning stay in the list with `runs` false,
        // so the client can still show them.
        entry["runs"] = !job.upToDate && job.error.empty();
        entry["why"] = job.why;
        // The options are written into every job's text, so ReadJob gets both back from it and a
        // worker needs nothing else from the client.
        entry["text"] = py::bytes(batch::JobToJson(job, options));
        jobs.append(entry);
    }
    py::list orphans;
    for (const std::string& orphan : plan.orphans) orphans.append(DecodeText(orphan, "surrogateescape"));
    // The third item is the destination as the plan holds it, not the argument.
    return py::make_tuple(jobs, orphans, DecodeText(plan.destination, "surrogateescape"));
}

// Parses a job's text into the job and, through `options`, the options it was planned with. Text
// that does not parse raises ValueError quoting its first 80 bytes, so call it with the lock held.
batch::Job ReadJob(const std::string& text, batch::BatchOptions* options) {
    batch::Job job;
    if (!batch::JobFromJson(text, &job, options)) throw py::value_error("not a batch job: " + text.substr(0, 80));
    return job;
}

// On a worker: the job with `threads` conversion threads (0 keeps the job's), its result's text.
py::bytes RunJob(const std::string& text, unsigned threads) {
    batch::BatchOptions options;
    const batch::Job job = ReadJob(text, &options);
    // Changes this call's copy of the options only; the job's text keeps its own count.
    if (threads) options.convert.threads = threads;
    std::string result;
    {
        // The run and the writing of its result both happen unlocked; `result` is declared outside
        // the block because the bytes object can be made only once the lock is back.
        py::gil_scoped_release unlocked;
        result = batch::ResultToJson(batch::RunOne(job, options));
    }
    return py::bytes(result);
}

// Makes a failed result for a job without running it, in the same text form as RunJob's, so
// RunState::Add takes either.
py::bytes Failed(const std::string& text, const std::string& error, double seconds) {
    batch::BatchOptions options;
    return py::bytes(batch::ResultToJson(batch::FailedResult(ReadJob(text, &options), error, seconds)));
}

// The client's side of a run: the record of the destination and the summary.
class RunState {
public:
    explicit RunState(const std::string& destination, const std::vector<std::string>& orphans) : record(destination) {
        summary.orphans = orphans;
    }
    // Claims a job's output in the record before its task is sent (Record::Claim); the record
    // error or "".
    std::string Claim(const std::string& text) {
        batch::BatchOptions options;
        const batch::Job job = ReadJob(text, &options);
        std::string error;
        return record.Claim(job, options, &error) ? "" : error;
    }
    // Records a result; (JSON line, status, record error or "").
    py::tuple Add(const std::string& text) {
        batch::Result result;
        if (!batch::ResultFromJson(text, &result)) throw py::value_error("not a batch result: " + text.substr(0, 80));
        std::string error;
        // A record that cannot be written does not raise: the result is still counted in the
        // summary and the error goes back beside its line.
        const bool recorded = record.Add(result, &error);
        summary.Add(result);
        return py::make_tuple(batch::JsonLine(result), batch::StatusName(result.status), recorded ? "" : error);
    }
    int Failed() const { return summary.failed; }
    // A failure of the run's own (the sheet), counted as the command counts it.
    void AddFailure() { ++summary.failed; }
    // Compacts the record; (summary text, record error or "").
    py::tuple Finish(bool interrupted, int notRun, double seconds) {
        std::string error;
        // A failed compaction does not stop the summary; its error is returned next to the text.
        const bool compacted = record.Compact(&error);
        // Set before Text() is called below, which makes the summary from these fields.
        summary.interrupted = interrupted;
        summary.notRun = notRun;
        summary.seconds = seconds;
        return py::make_tuple(summary.Text(), compacted ? "" : error);
    }

private:
    // Both last as long as the Python object, so all claims and results of a run must go through
    // the same _BatchRun.
    batch::Record record;
    batch::Summary summary;
};

// The contact sheet of the destination, as the batch writes it with --sheet: (page, cards, error).
py::tuple Sheet(const std::string& destination, int thumbnailSize) {
    std::string page, error;
    std::size_t cards = 0;
    bool ok;
    {
        py::gil_scoped_release unlocked;
        ok = vrmesh::WriteLibrarySheet(destination, thumbnailSize, &page, &cards, &error);
    }
    // The caller tells failure by a non-empty error, so a failure without a message is given one.
    if (!ok && error.empty()) error = "cannot write the sheet";
    return py::make_tuple(DecodeText(page, "surrogateescape"), cards, ok ? "" : error);
}

}  // namespace

void AddBatch(py::module_& m) {
    m.def("_batch_sheet", &Sheet, py::arg("destination"), py::arg("thumbnail_size"));
    // Wrapped in a lambda that returns nothing, so Python gets None.
    m.def(
        "_batch_remove_pending", [](const std::string& target) { batch::RemovePending(target); }, py::arg("target"));
    m.def("_batch_progress_line", &batch::ProgressLine, py::arg("done"), py::arg("total"), py::arg("failed"),
          py::arg("current"), py::arg("seconds"), py::arg("bytes_done"), py::arg("bytes_to_do"));
    m.def("_batch_plan", &Plan, py::arg("sources"), py::arg("destination"), py::arg("options"));
    m.def("_batch_run", &RunJob, py::arg("job"), py::arg("threads") = 0);
    m.def("_batch_failed", &Failed, py::arg("job"), py::arg("error"), py::arg("seconds") = 0.0);
    // One object per run: claim before a job is sent, add for its result, and finish last, since
    // it compacts the record and makes the summary text.
    py::class_<RunState>(m, "_BatchRun")
        .def(py::init<const std::string&, const std::vector<std::string>&>())
        .def("claim", &RunState::Claim, py::arg("job"))
        .def("add", &RunState::Add)
        .def_property_readonly("failed", &RunState::Failed)
        .def("add_failure", &RunState::AddFailure)
        .def("finish", &RunState::Finish, py::arg("interrupted"), py::arg("not_run"), py::arg("seconds"));
}

}  // namespace pyvrmesh
