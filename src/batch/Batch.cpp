// The batch rules: inputs found and named, the record read and written, one job run.
#include "batch/Batch.h"

#include <nlohmann/json.hpp>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xxhash.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstring>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "batch/Thumbnail.h"
#include "convert/PendingOutput.h"
#include "convert/SceneExport.h"
#include "convert/SceneImport.h"
#include "meshfile/PlatformRawFile.h"
#include "meshfile/VoxelMeshFile.h"

using meshfile::VoxelMeshFile;

namespace batch {
namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

namespace {

// The leading dot also hides the record from MakePlan's folder walk, which skips names that start
// with '.'.
constexpr const char* kRecordName = ".vrmesh-batch";

// The cast to unsigned char matters: tolower is undefined for negative values other than EOF, and
// a char holding a byte of a UTF-8 name can be negative.
std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Gives the last extension in lower case without its dot: "scan.v2.OBJ" gives "obj". A name whose
// only dot comes first, such as ".obj", counts as having no extension, and "name." gives an empty
// string as well.
std::string ExtensionOf(const std::string& path) {
    const std::string name = fs::path(path).filename().string();
    const auto dot = name.find_last_of('.');
    return dot == std::string::npos || dot == 0 ? std::string() : Lower(name.substr(dot + 1));
}

// Peak bytes a conversion takes for each byte of its input, by the input's format, measured
// (bench/batch/README.md): about 4 to 5 into .vrmesh from OBJ, PLY and GLB, 17 out of .vrmesh to
// OBJ (the exporter's text), the most of the four outputs. Formats not measured take 16.
double CostPerByte(const std::string& extension) {
    static const std::map<std::string, double> kCost = {{"obj", 5.0}, {"ply", 5.0},  {"stl", 5.0},
                                                        {"glb", 5.0}, {"gltf", 5.0}, {"vrmesh", 17.0}};
    auto it = kCost.find(extension);
    return it == kCost.end() ? 16.0 : it->second;
}
// What any conversion takes besides its mesh: the program and the importer (13 MB measured),
// the threads' stacks.
constexpr uint64_t kBaseMemory = 32ull << 20;

// Whole nanoseconds in an integer, so two times can be compared exactly with ==; a double could
// not hold today's times to the nanosecond.
int64_t MtimeNs(const struct stat& info) {
    return static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
}

// Streams the file through XXH3-128 and gives the digest as 32 hex digits. On failure *hash is
// left as it was and *error holds a reason without the path, which the callers store as the job's
// error.
bool HashFile(const std::string& path, std::string* hash, std::string* error) {
    // Opened as the mesh file library opens: a named pipe or a device is refused, never read.
    int32_t code = 0;
    const int fd = meshfile::PosixRawFile::OpenRegular(path.c_str(), O_RDONLY, code);
    if (fd < 0) {
        *error = code == EISDIR ? "is a folder" : "cannot open: " + meshfile::SystemErrorText(code);
        return false;
    }
    // From here the stream owns the descriptor and fclose closes it; close(fd) is needed just when
    // fdopen fails, since no stream took it over. The error text is built before that close, which
    // could change errno.
    std::FILE* file = fdopen(fd, "rb");
    if (!file) {
        *error = "cannot open: " + std::string(std::strerror(errno));
        close(fd);
        return false;
    }
    XXH3_state_t* state = XXH3_createState();
    XXH3_128bits_reset(state);
    // Read a mebibyte at a time, so the memory taken does not grow with the size of the input.
    std::vector<char> buffer(1 << 20);
    std::size_t n;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), file)) > 0) XXH3_128bits_update(state, buffer.data(), n);
    // fread gives 0 both at the end of the file and on an error, so ferror has to tell them apart,
    // and must be asked before fclose ends the stream. Without it, a file read halfway would get a
    // plausible hash.
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    const XXH128_hash_t h = XXH3_128bits_digest(state);
    XXH3_freeState(state);
    if (failed) {
        *error = "cannot read";
        return false;
    }
    // Two 64-bit halves at 16 digits each, plus the terminating zero. The zero padding keeps the
    // length fixed, so different halves cannot run together into the same text.
    char text[33];
    std::snprintf(text, sizeof text, "%016llx%016llx", static_cast<unsigned long long>(h.high64),
                  static_cast<unsigned long long>(h.low64));
    *hash = text;
    return true;
}

}  // namespace

// One line of the record: an output and what it was made from.
struct Entry {
    std::string input;  // absolute
    // Size and time as MakePlan saw them, not as they were when the job ended. While both still
    // match, the next plan takes the recorded hash without reading the input.
    uint64_t size = 0;
    int64_t mtimeNs = 0;
    // The digest from HashFile and the key from OptionsKey; both are compared as plain text, so a
    // change to either format makes recorded outputs look out of date.
    std::string hash, options;
    int thumbnail = 0;  // the thumbnail's size, 0 for none
    uint64_t faces = 0;
    uint32_t voxels = 0;
    bool claimed = false;  // a job started on the output and has not finished: ours, not up to date
};

namespace {

// Writes the fields ReadRecord looks for; a new one must be read there too, with a default if
// older lines are still to parse, because a field missing under at() drops the whole line.
Json EntryJson(const std::string& output, const Entry& e) {
    Json j;
    j["output"] = output;
    j["input"] = e.input;
    j["size"] = e.size;
    j["mtime"] = e.mtimeNs;
    j["hash"] = e.hash;
    j["options"] = e.options;
    j["thumbnail"] = e.thumbnail;
    j["faces"] = e.faces;
    j["voxels"] = e.voxels;
    // Written just when true; ReadRecord takes a missing "claimed" as false.
    if (e.claimed) j["claimed"] = true;
    return j;
}

// The record by output (relative to the destination); lines that do not parse are skipped (a
// line cut by a crash among them).
std::map<std::string, Entry> ReadRecord(const std::string& path) {
    std::map<std::string, Entry> entries;
    std::ifstream in(path);
    std::string line;
    // The record is a log and the last line for an output wins. A claim followed by a finished
    // entry therefore reads as finished, and a claim with nothing after it stays claimed. A record
    // that cannot be opened gives an empty map, as on a first run.
    while (std::getline(in, line)) {
        Json j = Json::parse(line, nullptr, false);
        if (j.is_discarded() || !j.is_object()) continue;
        // at() throws for a missing field and get() for a wrong type. The entry is stored as the
        // last step, so a bad line adds nothing and an earlier good line for the same output still
        // stands.
        try {
            Entry e;
            e.input = j.at("input").get<std::string>();
            e.size = j.at("size").get<uint64_t>();
            e.mtimeNs = j.at("mtime").get<int64_t>();
            e.hash = j.at("hash").get<std::string>();
            e.options = j.at("options").get<std::string>();
            e.thumbnail = j.at("thumbnail").get<int>();
            e.faces = j.at("faces").get<uint64_t>();
            e.voxels = j.at("voxels").get<uint32_t>();
            e.claimed = j.value("claimed", false);
            entries[j.at("output").get<std::string>()] = e;
        } catch (const Json::exception&) {
        }
    }
    return entries;
}

// Works on the text of the paths alone, without looking at the disk, so both must already be in
// the form Absolute gives. With base "/data/in", "/data/in/a/b.obj" becomes "a/b.obj".
std::string RelativeTo(const std::string& path, const std::string& base) {
    return fs::path(path).lexically_relative(base).generic_string();
}

// Gives 0 when the file cannot be opened, and a negative count is raised to 0 before the cast,
// which would otherwise turn -1 into 4294967295. The number is for the report; a 0 does not fail
// the job.
uint32_t VoxelCount(const std::string& path) {
    VoxelMeshFile reader;
    if (!reader.Open(path.c_str())) return 0;
    const int32_t count = reader.GetNumVoxels();
    reader.Close();
    return static_cast<uint32_t>(std::max(0, count));
}

// True for regular files, also through a symbolic link; a folder that has the output's name counts
// as missing.
bool Exists(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Gives paths one spelling, since MakePlan and the record compare them as strings. Symbolic links
// are not resolved, so one file reached by two routes has two names here.
std::string Absolute(const std::string& path) {
    std::error_code ec;
    fs::path p = fs::absolute(path, ec);
    p = (ec ? fs::path(path) : p).lexically_normal();
    if (p.has_parent_path() && p.filename().empty()) p = p.parent_path();  // "dst/" is "dst"
    return p.generic_string();
}

}  // namespace

// Every field of the conversion's options is in the key (or changes no byte) and in the job's
// JSON: one added there must be added here too.
static_assert(sizeof(convert::ConvertOptions) == 32,
              "convert::ConvertOptions changed: add the new option to OptionsKey, JobToJson and JobFromJson");

std::string OptionsKey(const convert::ConvertOptions& options, bool toVrmesh) {
    // The up axis and the scale only when given, so that the keys of records made before they
    // existed still match.
    std::string common;
    if (options.up) common += std::string(" up=") + options.up;
    if (options.scale != 1) {
        char scale[40];
        // 17 significant digits tell any two doubles apart, so a tiny change of scale still
        // changes the key. The longest such text is about 24 characters, well within the buffer.
        std::snprintf(scale, sizeof scale, "%.17g", options.scale);
        common += std::string(" scale=") + scale;
    }
    if (toVrmesh)
        return "faces-per-voxel=" + std::to_string(options.facesPerVoxel) +
               " preview-faces=" + std::to_string(options.previewFaces) + common;
    return std::string("preview=") + (options.preview ? "1" : "0") + common;
}

// These words are also the form in which a status travels: ResultFromJson matches "converted" and
// "up-to-date" and reads anything else as Failed, so both must change together.
const char* StatusName(Status status) {
    switch (status) {
    case Status::Converted: return "converted";
    case Status::UpToDate: return "up-to-date";
    case Status::Failed: break;
    }
    return "failed";
}

// Finds the inputs, names their outputs and decides from the record what each job has to do; no
// mesh is converted here, though an input may be read to hash it. False means that there is no
// usable plan: the output folder cannot be made, or a source is missing or unreadable. Trouble
// with a single file goes into that job's error instead, and the other jobs still run.
bool MakePlan(const std::vector<std::string>& sources, const std::string& destination, const BatchOptions& options,
              Plan* plan, std::string* error) {
    *plan = Plan();
    std::error_code ec;
    fs::create_directories(destination, ec);
    // The folder itself is tested rather than ec; ec just adds the reason to the message.
    if (!fs::is_directory(destination)) {
        *error = destination + ": cannot make the output folder" + (ec ? ": " + ec.message() : std::string());
        return false;
    }
    plan->destination = Absolute(destination);
    // Lowered like the result of ExtensionOf and compared without a dot: "OBJ" matches "a.obj",
    // ".obj" does not. An empty set lets all extensions through.
    const std::set<std::string> wanted = [&] {
        std::set<std::string> set;
        for (const std::string& e : options.extensions) set.insert(Lower(e));
        return set;
    }();
    // The lookup goes by file name, so a made-up name carries the extension. An empty result makes
    // isInput pass over .vrmesh files, as there is nothing to export them to.
    const std::string toFormat = options.to.empty() ? std::string() : convert::ExportFormatFor("x." + options.to);
    auto isInput = [&](const std::string& path) {
        const std::string ext = ExtensionOf(path);
        if (!wanted.empty() && !wanted.count(ext)) return false;
        if (ext == "vrmesh") return !toFormat.empty();
        return convert::CanImportExtension(path);
    };
    // Files found, with the path their output keeps.
    std::vector<std::pair<std::string, std::string>> found;
    // Files named directly that isInput turns down. In a folder such files are passed over
    // silently, but one the user named must show up as failed.
    std::vector<Job> broken;
    for (const std::string& source : sources) {
        if (fs::is_directory(source, ec)) {
            // Entries found by the walk begin with this root, so making it absolute and normal
            // lets them be compared with plan->destination as text.
            const std::string root = Absolute(source);
            fs::recursive_directory_iterator it(root, ec), end;
            if (ec) {
                *error = source + ": cannot read the folder: " + ec.message();
                return false;
            }
            for (; it != end; it.increment(ec)) {
                if (ec) break;
                const fs::path& p = it->path();
                const std::string name = p.filename().string();
                const std::string full = p.generic_string();
                // An output folder inside the source is not entered, or outputs of an earlier run
                // would be taken as inputs. With sources in "in" and output to "in/out", "in/out"
                // is skipped. The root itself is not tested, so a folder can be converted into
                // itself.
                if (name.empty() || name[0] == '.' || full == plan->destination) {
                    if (it->is_directory(ec)) it.disable_recursion_pending();
                    continue;
                }
                if (it->is_regular_file(ec) && isInput(full)) found.emplace_back(full, RelativeTo(full, root));
            }
            // A failed increment makes the iterator equal to end, so the loop can stop without
            // reaching the check inside it. Without this one, a folder read in part would pass for
            // a complete one.
            if (ec) {
                *error = source + ": cannot read the folder: " + ec.message();
                return false;
            }
        } else if (fs::exists(source, ec)) {
            const std::string full = Absolute(source);
            if (isInput(full)) {
                found.emplace_back(full, fs::path(full).filename().string());
            } else {
                Job job;
                job.input = source;
                job.relative = fs::path(full).filename().string();
                job.error = "no reader for this file's extension";
                broken.push_back(job);
            }
        } else {
            *error = source + ": no such file or folder";
            return false;
        }
    }

    const std::string recordPath = plan->destination + "/" + kRecordName;
    const std::map<std::string, Entry> record = ReadRecord(recordPath);
    // Outputs taken within this plan; not the same as Entry::claimed, which is about unfinished
    // jobs in the record.
    std::map<std::string, std::string> claimed;  // output -> the input that has it
    // The order decides who gets a contested output: of "a.obj" and "a.ply", both aiming at
    // "a.vrmesh", the first is converted and the second fails, whatever order the folder listing
    // had.
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    for (const auto& [input, relative] : found) {
        Job job;
        job.input = input;
        job.relative = relative;
        const bool fromVrmesh = ExtensionOf(input) == "vrmesh";
        const std::string key = OptionsKey(options.convert, !fromVrmesh);
        // Just the last extension goes, and the subfolder stays: "a/part.v2.obj" gives
        // "a/part.v2.vrmesh" and "a/part.v2.png".
        const std::string stem = fs::path(relative).replace_extension().generic_string();
        const std::string outRelative = stem + (fromVrmesh ? "." + Lower(options.to) : std::string(".vrmesh"));
        job.output = plan->destination + "/" + outRelative;
        if (!fromVrmesh && options.thumbnailSize > 0) job.thumbnail = plan->destination + "/" + stem + ".png";
        struct stat info;
        if (stat(input.c_str(), &info) != 0) {
            job.error = "cannot open: " + std::string(std::strerror(errno));
            plan->jobs.push_back(job);
            continue;
        }
        job.size = static_cast<uint64_t>(info.st_size);
        job.mtimeNs = MtimeNs(info);
        // An estimate from the size alone: a 10 MiB OBJ counts as 32 + 10 * 5 = 82 MiB, a .vrmesh
        // of the same size as 32 + 10 * 17 = 202 MiB.
        job.memory =
            kBaseMemory + static_cast<uint64_t>(static_cast<double>(job.size) * CostPerByte(ExtensionOf(input)));
        // emplace leaves an existing entry alone and hands it back, so the message can name the
        // input that came first. This comes before the look at the record, so the losing job
        // cannot be judged by the winner's entry.
        if (auto [it, fresh] = claimed.emplace(job.output, input); !fresh) {
            job.error = "has the same output as " + it->second;
            plan->jobs.push_back(job);
            continue;
        }
        // From here the order of the tests matters: a claimed entry has no size, time or hash
        // worth comparing, and the input is read for its hash only when nothing cheaper has
        // already decided. Jobs settled earlier keep an empty hash, which RunOne fills in.
        auto entry = record.find(outRelative);
        if (entry == record.end() || entry->second.input != input) {
            job.why = "new";
            // A file there that this batch did not make from this input is the user's.
            for (const std::string& file : {job.output, job.thumbnail}) {
                // The thumbnail is guarded like the output, since either would be overwritten. The
                // job keeps its place in the plan, and RunOne turns the error into a failed
                // result.
                if (!options.force && !file.empty() && fs::exists(file, ec))
                    job.error = file + " already exists (--force replaces it)";
            }
        } else if (entry->second.claimed) {
            // An earlier run claimed this output and recorded no finished result, so what lies
            // there may be old, partial or absent. It is converted again without needing --force,
            // because the claim shows it belongs to the batch.
            job.why = "unfinished";
        } else if (entry->second.options != key) {
            job.why = "options changed";
        } else if (!Exists(job.output)) {
            job.why = "output missing";
        } else {
            // Unchanged by size and time: the recorded hash stands; otherwise the content decides.
            if (entry->second.size == job.size && entry->second.mtimeNs == job.mtimeNs) {
                job.hash = entry->second.hash;
            } else {
                std::string reason;
                if (!HashFile(input, &job.hash, &reason)) {
                    job.error = reason;
                    plan->jobs.push_back(job);
                    continue;
                }
                // New time or size but the same content, as after a copy or a touch: the output
                // stands, and Record::Add writes the new values so that the next plan need not
                // hash the file again.
                job.touched = job.hash == entry->second.hash;
            }
            job.why = job.hash == entry->second.hash ? "" : "changed";
            // An output that stands needs only its picture drawn again.
            if (job.why.empty() && !job.thumbnail.empty() &&
                (entry->second.thumbnail != options.thumbnailSize || !Exists(job.thumbnail))) {
                job.why = "thumbnail missing";
                job.thumbnailOnly = true;
                job.faces = entry->second.faces;
                job.voxels = entry->second.voxels;
            }
        }
        if (job.why.empty()) {
            job.upToDate = true;
            job.faces = entry->second.faces;
            job.voxels = entry->second.voxels;
        }
        // Last, so that it overrides both shortcuts. Jobs that had to run anyway keep their own
        // reason, and a hash already known is kept, which spares RunOne from reading the file for
        // it.
        if (options.force && (job.upToDate || job.thumbnailOnly)) {
            job.upToDate = job.thumbnailOnly = false;
            job.why = "forced";
        }
        plan->jobs.push_back(job);
    }
    for (Job& job : broken) plan->jobs.push_back(job);
    // Puts the unreadable files back among the others by relative path; being stable, it keeps the
    // earlier order where two paths are equal.
    std::stable_sort(plan->jobs.begin(), plan->jobs.end(),
                     [](const Job& a, const Job& b) { return a.relative < b.relative; });

    // Outputs whose input is gone: reported, left where they are.
    for (const auto& [output, entry] : record) {
        if (!fs::exists(entry.input, ec) && Exists(plan->destination + "/" + output))
            plan->orphans.push_back(plan->destination + "/" + output);
    }
    return true;
}

// Also the starting point for a success in RunOne, which fills the names from the job here and
// then sets the status. A path that forgets to set it thus reports a failure.
Result FailedResult(const Job& job, const std::string& error, double seconds) {
    Result r;
    r.input = job.input;
    r.relative = job.relative;
    r.output = job.output;
    r.thumbnail = job.thumbnail;
    r.status = Status::Failed;
    r.error = error;
    r.seconds = seconds;
    return r;
}

// Runs one planned job and reports the outcome in the Result, failures included. The record is not
// touched: Record::Claim belongs before this call and Record::Add after it.
Result RunOne(const Job& job, const BatchOptions& options, convert::Progress* progress) {
    const auto start = std::chrono::steady_clock::now();
    auto elapsed = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
    if (!job.error.empty()) return FailedResult(job, job.error, 0);
    Result r = FailedResult(job, "", 0);
    const bool toVrmesh = convert::IsVrmeshName(job.output);
    // Must come out equal to the key MakePlan computes for the same output, or the next run sees
    // "options changed" each time.
    r.optionKey = OptionsKey(options.convert, toVrmesh);
    r.size = job.size;
    r.mtimeNs = job.mtimeNs;
    r.hash = job.hash;
    // Nothing is read or written here. The counts come from the record by way of the plan, and
    // touched goes on to Record::Add, which needs it to decide whether a new line is due.
    if (job.upToDate) {
        r.status = Status::UpToDate;
        r.faces = job.faces;
        r.voxels = job.voxels;
        r.touched = job.touched;
        r.thumbnailSize = job.thumbnail.empty() ? 0 : options.thumbnailSize;
        return r;
    }
    std::string error;
    // Hashed before the conversion, with size and time from the plan. If the input is edited while
    // the job runs, the record holds the older values, so the next plan sees the difference and
    // compares the content. Hashing afterwards could tie the new content to an output made from
    // the old.
    if (r.hash.empty() && !HashFile(job.input, &r.hash, &error)) return FailedResult(job, error, elapsed());
    if (job.thumbnailOnly) {
        ThumbnailStats stats;
        std::string file;
        // The picture is drawn from the existing output; the input was not converted, so the face
        // and voxel counts are those of the record.
        if (!MakeThumbnail(job.output, job.thumbnail, options.thumbnailSize, false, true, &stats, &error, &file))
            return FailedResult(job, "thumbnail: " + file + ": " + error, elapsed());
        r.status = Status::Converted;
        r.faces = job.faces;
        r.voxels = job.voxels;
        r.thumbnailSize = options.thumbnailSize;
        r.seconds = elapsed();
        return r;
    }
    std::error_code ec;
    // The error is not looked at: if the folder could not be made, the conversion has nowhere to
    // write and reports that itself.
    fs::create_directories(fs::path(job.output).parent_path(), ec);
    // Each file takes the options of its direction; the record's copy is replaced only by a
    // conversion that succeeded.
    convert::ConvertOptions convertOptions = options.convert;
    // Overwriting was settled in MakePlan, which gives a job an error when a file not known from
    // the record is in the way and force is off; such a job has already returned above.
    convertOptions.replace = true;
    if (toVrmesh) {
        convertOptions.preview = false;
    } else {
        convertOptions.setFacesPerVoxel = convertOptions.setPreviewFaces = false;
    }
    convert::ConvertReport report;
    convert::ConvertFailure failure;
    if (!convert::ConvertFile(job.input, job.output, convertOptions, &report, &failure, progress)) {
        // The path is named just when it is not the input, which the summary prints anyway. A
        // problem in some other file reads "other.bin: reason".
        const std::string where = failure.path.empty() || failure.path == job.input ? "" : failure.path + ": ";
        return FailedResult(job, where + failure.reason, elapsed());
    }
    r.faces = report.faces;
    r.warning = report.warning;
    r.voxels = toVrmesh ? report.stats.geometryVoxels + 1 : VoxelCount(job.input);
    if (!job.thumbnail.empty()) {
        ThumbnailStats stats;
        std::string file;
        // Failing here fails the whole job although the mesh is already written. Record::Add then
        // skips it, the claim stays the last word, and the next run converts again as
        // "unfinished".
        if (!MakeThumbnail(job.output, job.thumbnail, options.thumbnailSize, false, true, &stats, &error, &file,
                           progress))
            return FailedResult(job, "thumbnail: " + file + ": " + error, elapsed());
        r.thumbnailSize = options.thumbnailSize;
    }
    r.status = Status::Converted;
    r.seconds = elapsed();
    return r;
}

// Within this line the plain name means the parameter; the body needs this-> to get the normalized
// member, so that the path is the one MakePlan reads.
Record::Record(std::string destination) : destination(Absolute(destination)) {
    path = this->destination + "/" + kRecordName;
}

// Adds one line and closes the file again, so finished jobs are on record even if the run is cut
// off later. The output is stored relative to the destination, the form in which MakePlan looks it
// up.
bool Record::Append(const std::string& output, const Entry& e, std::string* error) {
    std::ofstream out(path, std::ios::app);
    // With indent -1 the JSON takes one line and line breaks in names are escaped, as ReadRecord
    // needs. The replace handler is for file names that are not valid UTF-8, on which dump would
    // otherwise throw.
    out << EntryJson(RelativeTo(output, destination), e).dump(-1, ' ', false, Json::error_handler_t::replace) << "\n";
    // Flushed before the test, because a full disk may not show until the buffered text is really
    // written.
    out.flush();
    if (!out) {
        *error = path + ": cannot write the record";
        return false;
    }
    return true;
}

// Call this before the job writes its output. If the run dies in between, the next plan finds the
// claim and redoes the job, where it would otherwise take the file for the user's and refuse it.
// Jobs that are up to date or have an error write nothing; a claim for them would hide a good
// entry, perhaps that of another input with the same output.
bool Record::Claim(const Job& job, const BatchOptions& options, std::string* error) {
    if (job.upToDate || !job.error.empty()) return true;
    Entry e;
    e.input = job.input;
    e.options = OptionsKey(options.convert, convert::IsVrmeshName(job.output));
    e.claimed = true;
    return Append(job.output, e, error);
}

// Ends a claim by appending a full entry after it. A failed job adds nothing, so its claim stands
// and the job is redone. An up-to-date one needs a line only if touched, when size or time must be
// refreshed.
bool Record::Add(const Result& result, std::string* error) {
    if (result.status == Status::Failed || (result.status == Status::UpToDate && !result.touched)) return true;
    Entry e;
    e.input = result.input;
    e.size = result.size;
    e.mtimeNs = result.mtimeNs;
    e.hash = result.hash;
    e.options = result.optionKey;
    e.thumbnail = result.thumbnailSize;
    e.faces = result.faces;
    e.voxels = result.voxels;
    return Append(result.output, e, error);
}

// Rewrites the log with one line for each output, the last one read, and drops entries whose
// output no longer exists. Claims on existing files are kept. It must not run while jobs are still
// appending, since lines added between the read and the rename would be lost.
bool Record::Compact(std::string* error) {
    const std::map<std::string, Entry> entries = ReadRecord(path);
    if (entries.empty()) return true;
    const std::string temporary = path + ".new";
    {
        std::ofstream out(temporary, std::ios::trunc);
        for (const auto& [output, entry] : entries)
            if (Exists(destination + "/" + output))
                out << EntryJson(output, entry).dump(-1, ' ', false, Json::error_handler_t::replace) << "\n";
        out.flush();
        if (!out) {
            std::remove(temporary.c_str());
            *error = path + ": cannot write the record";
            return false;
        }
    }
    // Both names are in the same folder, so rename swaps the file in one step: a reader finds the
    // old record or the new one, not a half-written one.
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        *error = path + ": cannot replace the record";
        return false;
    }
    return true;
}

// The line for reports, not for reading back: ResultFromJson needs fields that are absent here. An
// empty warning becomes null, as does the error unless the job failed, and seconds are rounded to
// milliseconds: 1.23456 becomes 1.235.
std::string JsonLine(const Result& r) {
    Json j;
    j["input"] = r.input;
    j["output"] = r.output;
    j["status"] = StatusName(r.status);
    j["error"] = r.status == Status::Failed ? Json(r.error) : Json(nullptr);
    j["warning"] = r.warning.empty() ? Json(nullptr) : Json(r.warning);
    j["faces"] = r.faces;
    j["voxels"] = r.voxels;
    j["seconds"] = std::round(r.seconds * 1000.0) / 1000.0;
    return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Packs a job with its options so that JobFromJson can rebuild both from the text alone. The two
// must list the same fields: one missing here makes the reading side fail.
std::string JobToJson(const Job& job, const BatchOptions& options) {
    Json j;
    j["input"] = job.input;
    j["relative"] = job.relative;
    j["output"] = job.output;
    j["thumbnail"] = job.thumbnail;
    j["size"] = job.size;
    j["mtime"] = job.mtimeNs;
    j["hash"] = job.hash;
    j["upToDate"] = job.upToDate;
    j["touched"] = job.touched;
    j["thumbnailOnly"] = job.thumbnailOnly;
    j["why"] = job.why;
    j["error"] = job.error;
    j["memory"] = job.memory;
    j["faces"] = job.faces;
    j["voxels"] = job.voxels;
    Json o;
    o["facesPerVoxel"] = options.convert.facesPerVoxel;
    o["previewFaces"] = options.convert.previewFaces;
    o["setFacesPerVoxel"] = options.convert.setFacesPerVoxel;
    o["setPreviewFaces"] = options.convert.setPreviewFaces;
    o["threads"] = options.convert.threads;
    // A char would be written as a number; a string of one letter stays readable, and 0, for no
    // axis given, becomes the empty string.
    o["up"] = options.convert.up ? std::string(1, options.convert.up) : std::string();
    o["scale"] = options.convert.scale;
    o["preview"] = options.convert.preview;
    o["extensions"] = options.extensions;
    o["to"] = options.to;
    o["force"] = options.force;
    o["thumbnailSize"] = options.thumbnailSize;
    j["options"] = o;
    return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Strict: one missing or mistyped field gives false. The fields are filled in as they are read, so
// after false both *job and *options may be half changed and must not be used.
bool JobFromJson(const std::string& text, Job* job, BatchOptions* options) {
    Json j = Json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return false;
    try {
        job->input = j.at("input").get<std::string>();
        job->relative = j.at("relative").get<std::string>();
        job->output = j.at("output").get<std::string>();
        job->thumbnail = j.at("thumbnail").get<std::string>();
        job->size = j.at("size").get<uint64_t>();
        job->mtimeNs = j.at("mtime").get<int64_t>();
        job->hash = j.at("hash").get<std::string>();
        job->upToDate = j.at("upToDate").get<bool>();
        job->touched = j.at("touched").get<bool>();
        job->thumbnailOnly = j.at("thumbnailOnly").get<bool>();
        job->why = j.at("why").get<std::string>();
        job->error = j.at("error").get<std::string>();
        job->memory = j.at("memory").get<uint64_t>();
        job->faces = j.at("faces").get<uint64_t>();
        job->voxels = j.at("voxels").get<uint32_t>();
        const Json& o = j.at("options");
        options->convert.facesPerVoxel = o.at("facesPerVoxel").get<uint32_t>();
        options->convert.previewFaces = o.at("previewFaces").get<uint32_t>();
        options->convert.setFacesPerVoxel = o.at("setFacesPerVoxel").get<bool>();
        options->convert.setPreviewFaces = o.at("setPreviewFaces").get<bool>();
        options->convert.threads = o.at("threads").get<unsigned>();
        const std::string up = o.at("up").get<std::string>();
        options->convert.up = up.empty() ? 0 : up[0];
        options->convert.scale = o.at("scale").get<double>();
        options->convert.preview = o.at("preview").get<bool>();
        options->extensions = o.at("extensions").get<std::vector<std::string>>();
        options->to = o.at("to").get<std::string>();
        options->force = o.at("force").get<bool>();
        options->thumbnailSize = o.at("thumbnailSize").get<int>();
    } catch (const Json::exception&) {
        return false;
    }
    return true;
}

// Carries the whole Result, including the hash, key, size and time that Record::Add needs, so a
// result read back by ResultFromJson can be recorded like a local one. Seconds are not rounded
// here.
std::string ResultToJson(const Result& r) {
    Json j;
    j["input"] = r.input;
    j["relative"] = r.relative;
    j["output"] = r.output;
    j["thumbnail"] = r.thumbnail;
    j["status"] = StatusName(r.status);
    j["error"] = r.error;
    j["warning"] = r.warning;
    j["faces"] = r.faces;
    j["voxels"] = r.voxels;
    j["seconds"] = r.seconds;
    j["peakMemory"] = r.peakMemory;
    j["hash"] = r.hash;
    j["optionKey"] = r.optionKey;
    j["size"] = r.size;
    j["mtime"] = r.mtimeNs;
    j["touched"] = r.touched;
    j["thumbnailSize"] = r.thumbnailSize;
    return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

bool ResultFromJson(const std::string& text, Result* r) {
    Json j = Json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return false;
    try {
        r->input = j.at("input").get<std::string>();
        r->relative = j.at("relative").get<std::string>();
        r->output = j.at("output").get<std::string>();
        r->thumbnail = j.at("thumbnail").get<std::string>();
        const std::string status = j.at("status").get<std::string>();
        // An unknown status counts as Failed, so a word not understood cannot get an output
        // recorded as done.
        r->status = status == "converted"    ? Status::Converted
                    : status == "up-to-date" ? Status::UpToDate
                                             : Status::Failed;
        r->error = j.at("error").get<std::string>();
        // The one optional field: text without a warning is still accepted, while the others must
        // be present.
        r->warning = j.value("warning", std::string());
        r->faces = j.at("faces").get<uint64_t>();
        r->voxels = j.at("voxels").get<uint32_t>();
        r->seconds = j.at("seconds").get<double>();
        r->peakMemory = j.at("peakMemory").get<uint64_t>();
        r->hash = j.at("hash").get<std::string>();
        r->optionKey = j.at("optionKey").get<std::string>();
        r->size = j.at("size").get<uint64_t>();
        r->mtimeNs = j.at("mtime").get<int64_t>();
        r->touched = j.at("touched").get<bool>();
        r->thumbnailSize = j.at("thumbnailSize").get<int>();
    } catch (const Json::exception&) {
        return false;
    }
    return true;
}

// Keeps the input and reason of each failure for the list Text prints; the time, orphans, notRun
// and interrupted are not changed here.
void Summary::Add(const Result& r) {
    switch (r.status) {
    case Status::Converted: ++converted; break;
    case Status::UpToDate: ++upToDate; break;
    case Status::Failed:
        ++failed;
        failures.emplace_back(r.input, r.error);
        break;
    }
}

// With a process id, removes that process's pending folders in the target's folder; with 0 or
// less, the stale ones for this target. An empty target, as for a job without a thumbnail, is
// ignored.
void RemovePending(const std::string& target, long pid) {
    if (target.empty()) return;
    if (pid <= 0) {
        convert::PendingOutput::RemoveStaleFoldersFor(target);
        return;
    }
    const std::string folder = fs::path(target).parent_path().string();
    // A bare file name has no parent path, so the current folder is named explicitly.
    convert::PendingOutput::RemoveFoldersOf(folder.empty() ? "." : folder, pid);
}

namespace {

// Rounds to the nearest second before splitting, so 59.6 shows as 1:00 and not 0:60. 3725 seconds
// give 1:02:05; below an hour the hours are left out.
std::string Clock(double seconds) {
    const long s = static_cast<long>(seconds + 0.5);
    char text[32];
    if (s >= 3600) std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
    else std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
    return text;
}

}  // namespace

// bytesToDo is the total, not the rest. The time left assumes the same pace per byte: 100 of 400
// MB in 30 s gives 30 * 300 / 100 = 90 s, shown as "~1:30 left".
std::string ProgressLine(std::size_t done, std::size_t total, int failed, const std::string& current, double seconds,
                         uint64_t bytesDone, uint64_t bytesToDo) {
    std::string line = "[" + std::to_string(done) + "/" + std::to_string(total) + "]";
    if (failed) line += " " + std::to_string(failed) + " failed";
    line += " " + current + "  " + Clock(seconds) + " elapsed";
    // Guards the division by zero before anything is done and the unsigned subtraction, which
    // would wrap to a huge number if more bytes were done than expected.
    if (bytesDone > 0 && bytesToDo > bytesDone)
        line += ", ~" + Clock(seconds * static_cast<double>(bytesToDo - bytesDone) / bytesDone) + " left";
    // Cut at 160 bytes so that a long name cannot make the line grow without limit; the times come
    // after the name and are the first to go.
    return line.substr(0, 160);
}

// One line of totals, then a line for each failure and each orphan: "converted 3, up to date 2,
// failed 1 in 4.2 s". "not run" appears just when there is something to count.
std::string Summary::Text() const {
    char time[32];
    std::snprintf(time, sizeof time, "%.1f", seconds);
    std::string text = interrupted ? "interrupted: " : "";
    text += "converted " + std::to_string(converted) + ", up to date " + std::to_string(upToDate) + ", failed " +
            std::to_string(failed);
    if (notRun > 0) text += ", not run " + std::to_string(notRun);
    text += std::string(" in ") + time + " s\n";
    for (const auto& [input, reason] : failures) text += "failed: " + input + ": " + reason + "\n";
    for (const std::string& output : orphans) text += "source gone: " + output + " (kept)\n";
    return text;
}

}  // namespace batch
