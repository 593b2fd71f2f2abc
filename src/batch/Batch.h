// Batch conversion of a library of files: which inputs to convert and whether each is up to
// date (the plan), one conversion on its own (RunOne), the record that makes reruns incremental,
// and what a run reports (JSON lines, summary). `vrmesh convert` and the Python farm share it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "convert/ConvertFile.h"
#include "convert/TriangleMesh.h"

namespace batch {

// The options that change an output's bytes, as one text in a fixed order; the record keeps it,
// so a changed option makes the file stale: the up axis and the scale, with the face counts into
// .vrmesh and --preview out of it; the thread count changes no byte.
std::string OptionsKey(const convert::ConvertOptions& options, bool toVrmesh);

struct BatchOptions {
    // Every option of `vrmesh convert` for each file; `replace` is the batch's own business.
    convert::ConvertOptions convert;
    // Input extensions, lower case without the dot ("obj"); empty: every one the importer reads,
    // and "vrmesh" when `to` is set.
    std::vector<std::string> extensions;
    // What .vrmesh inputs become: "obj", "ply", "gltf" or "glb"; empty: they are not inputs.
    std::string to;
    bool force = false;     // redo files that are up to date
    int thumbnailSize = 0;  // > 0: NAME.png of this size beside each .vrmesh output
};

// One input file and what becomes of it.
struct Job {
    std::string input;           // the file, as found under its source folder or as given
    std::string relative;        // its path under its source folder, '/'-separated; a file given alone: its name
    std::string output;          // the destination joined with `relative`, with the output's extension
    std::string thumbnail;       // the picture beside the output; empty when none is asked
    uint64_t size = 0;           // the input's bytes
    int64_t mtimeNs = 0;         // its modification time
    std::string hash;            // its content hash (32 hex digits); empty when not read
    bool upToDate = false;       // the output (and thumbnail) exist and were made from this content with these options
    bool touched = false;        // up to date, but its time changed: the record takes the new time
    bool thumbnailOnly = false;  // the output stands; only its thumbnail is drawn again
    uint64_t faces = 0;          // an up-to-date job's figures, from the record
    uint32_t voxels = 0;
    std::string
        why;  // why it runs: "new", "changed", "options changed", "output missing", "thumbnail missing", "forced"
    std::string error;    // found by the plan already (unreadable, two inputs with one output): the job fails
    uint64_t memory = 0;  // bytes its conversion is expected to take at its peak
};

struct Plan {
    std::string destination;
    std::vector<Job> jobs;             // sorted by output
    std::vector<std::string> orphans;  // outputs in the record whose input is gone; never deleted
};

// Finds the inputs: folders among `sources` are walked (hidden entries skipped), files are taken
// as they are. With one folder and a destination, each file keeps its path under the folder;
// files given one by one keep their names. Reads the record of `destination` and decides for
// each job whether it is up to date; a job whose input is unchanged by size and time keeps its
// recorded hash, any other is hashed. False with a reason for a source that does not exist or a
// destination that cannot be made.
bool MakePlan(const std::vector<std::string>& sources, const std::string& destination, const BatchOptions& options,
              Plan* plan, std::string* error);

enum class Status { Converted, UpToDate, Failed };
const char* StatusName(Status status);  // "converted", "up-to-date", "failed"

struct Result {
    std::string input, relative, output, thumbnail;
    Status status = Status::Failed;
    std::string error;    // the reason, for a failure
    std::string warning;  // what a user should know of a conversion that succeeded (ConvertReport)
    uint64_t faces = 0;   // of the output's geometry (or preview)
    uint32_t voxels = 0;
    double seconds = 0;
    uint64_t peakMemory = 0;  // measured, when the conversion ran in a process of its own
    // For the record: the input as converted, and the options it was converted with.
    std::string hash, optionKey;
    uint64_t size = 0;
    int64_t mtimeNs = 0;
    bool touched = false;
    int thumbnailSize = 0;  // of the thumbnail made, 0 for none
};

// Converts one job in this process; the output and its thumbnail appear whole or not at all, an
// existing output being replaced only when the conversion succeeded. A job the plan found up to
// date (or failed) gives its result at once.
Result RunOne(const Job& job, const BatchOptions& options, convert::Progress* progress = nullptr);

// The result of a job that did not run to its end: a crash, a refusal, an interruption.
Result FailedResult(const Job& job, const std::string& error, double seconds);

// The record in DESTINATION/.vrmesh-batch: one JSON object a line, the last line of an output
// counting. Results are appended as they come, so an interrupted run keeps what it finished.
struct Entry;  // one line of the record

class Record {
public:
    explicit Record(std::string destination);
    const std::string& Path() const { return path; }
    // Claims a job's output before it runs, so that an output a run finished but could not record
    // (it was stopped in between) is known as the batch's own next time, not as a user's file.
    // Jobs with nothing to run change nothing.
    bool Claim(const Job& job, const BatchOptions& options, std::string* error);
    // Appends a converted result (others change nothing). False with a reason when the file
    // cannot be written.
    bool Add(const Result& result, std::string* error);
    // Rewrites the record with one line per output that still exists.
    bool Compact(std::string* error);

private:
    bool Append(const std::string& output, const Entry& entry, std::string* error);
    std::string destination, path;
};

// One JSON object a line for job managers: input, output, status, error, faces, voxels, seconds.
std::string JsonLine(const Result& result);

// Job and result as JSON text and back, to send them to another process (the batch's own
// children, the farm's workers). False when the text is not such an object.
std::string JobToJson(const Job& job, const BatchOptions& options);
bool JobFromJson(const std::string& text, Job* job, BatchOptions* options);
std::string ResultToJson(const Result& result);
bool ResultFromJson(const std::string& text, Result* result);

// The private folders that convert/PendingOutput makes beside a target, left behind by a process
// that died while writing it: removed. With `pid`, those of that process (which must be gone);
// without, those for `target` whose process on this host is gone.
void RemovePending(const std::string& target, long pid = 0);

// The progress line of a run on a terminal: "[done/total] N failed CURRENT  M:SS elapsed, ~M:SS
// left", the time left judged by the input bytes done, at most 160 characters.
std::string ProgressLine(std::size_t done, std::size_t total, int failed, const std::string& current, double seconds,
                         uint64_t bytesDone, uint64_t bytesToDo);

struct Summary {
    int converted = 0, upToDate = 0, failed = 0, notRun = 0;
    std::vector<std::pair<std::string, std::string>> failures;  // input, reason
    std::vector<std::string> orphans;
    bool interrupted = false;
    double seconds = 0;
    void Add(const Result& result);
    // "converted 3, up to date 10, failed 1 in 2.4 s", then one line per failure and orphan.
    std::string Text() const;
};

}  // namespace batch
