// vrmesh: the mesh file library for Python. Channels come out as read-only NumPy views of the
// reader's memory, each holding its voxel (and so its file) for as long as it lives; meshes
// come out as NumPy arrays assembled as the plug-in assembles them.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

#include "ArraySource.h"
#include "BatchBindings.h"
#include "Converter.h"
#include "ErrorRecordingFile.h"
#include "MeshArrays.h"
#include "ModuleSupport.h"
#include "vrmesh/Commands.h"
#include "assembly/ChannelLayout.h"
#include "assembly/MeshFileAssembly.h"
#include "meshfile/FaceVarying.h"
#include "meshfile/PlatformRawFile.h"
#include "meshfile/VoxelFlags.h"
#include "meshfile/VoxelMeshFile.h"

using meshfile::CheckFaceVarying;
using meshfile::FaceVaryingPair;
using meshfile::FaceVaryingView;
using meshfile::MeshBox;
using meshfile::MeshChannel;
using meshfile::MeshVoxel;
using meshfile::PlatformRawFile;
using meshfile::RawFile;
using meshfile::SystemErrorText;
using meshfile::VOXEL_FLAG_GEOMETRY;
using meshfile::VOXEL_FLAG_PREVIEW;
using meshfile::VoxelMesh;
using meshfile::VoxelMeshFile;

namespace py = pybind11;

namespace pyvrmesh {

PyObject* meshFileErrorType = nullptr;

py::str DecodeText(const std::string& text, const char* errors) {
    PyObject* decoded = PyUnicode_DecodeUTF8(text.data(), Py_ssize_t(text.size()), errors);
    if (!decoded) throw py::error_already_set();
    return py::reinterpret_steal<py::str>(decoded);
}

py::object MakeFileError(PyObject* type, const py::object& path, const std::string& reason) {
    const py::str why = DecodeText(reason);
    py::object error = py::reinterpret_borrow<py::object>(type)(py::str("{}: {}").format(path, why));
    error.attr("path") = path;
    error.attr("reason") = why;
    return error;
}

void RaiseMeshFileError(const py::object& path, const std::string& reason) {
    py::object error = MakeFileError(meshFileErrorType, path, reason);
    PyErr_SetObject(meshFileErrorType, error.ptr());
    throw py::error_already_set();
}

std::string TypeName(py::handle value) { return py::str(py::type::handle_of(value).attr("__name__")); }

PathArg ToPath(py::handle arg, const char* argName) {
    const py::module_ os = py::module_::import("os");
    py::object fs;
    try {
        fs = os.attr("fspath")(arg);
    } catch (py::error_already_set& e) {
        if (!e.matches(PyExc_TypeError)) throw;
        throw py::type_error(std::string(argName) + " must be str, bytes or os.PathLike, not " + TypeName(arg));
    }
    PathArg path;
    const bool isBytes = py::isinstance<py::bytes>(fs);
    path.shown = isBytes ? os.attr("fsdecode")(fs) : fs;
    path.name = py::bytes(isBytes ? fs : os.attr("fsencode")(fs));
    // The library takes a zero-terminated name: a zero byte would name another file.
    if (path.name.find('\0') != std::string::npos) throw py::value_error(std::string(argName) + ": embedded null byte");
    return path;
}

namespace {

// The reader of one open file, shared by the File object and every live view of its channels;
// the last of them to go closes the file.
struct FileState {
    VoxelMeshFile reader;
    std::atomic<int> liveViews{0};
    // f.mesh() has the reader load only the assembly's channels while it holds this alone; every
    // other load shares it, so no view ever gets a voxel loaded without all its channels.
    std::shared_mutex loads;
    ~FileState() { reader.Close(); }
};

// One hold on a voxel, owned by the NumPy array that views its channel.
struct ViewHold {
    ViewHold(std::shared_ptr<FileState> s, MeshVoxel* v) : state(std::move(s)), voxel(v) { ++state->liveViews; }
    ~ViewHold() {
        state->reader.ReleaseVoxel(voxel);
        --state->liveViews;
    }
    ViewHold(const ViewHold&) = delete;
    ViewHold& operator=(const ViewHold&) = delete;
    std::shared_ptr<FileState> state;
    MeshVoxel* voxel;
};

// Loads a voxel with all its channels, without the interpreter lock: other Python threads run
// during the read (it is let go before waiting for f.mesh() to end).
MeshVoxel* LoadVoxel(FileState& state, std::int32_t index) {
    py::gil_scoped_release unlocked;
    std::shared_lock<std::shared_mutex> allChannels(state.loads);
    return state.reader.GetVoxel(index);
}

// The reader set to load only the assembly's channels, for as long as this lives; other threads'
// loads wait meanwhile (without the interpreter lock, as this waits for theirs to end).
class AssemblyLoads {
public:
    explicit AssemblyLoads(FileState& state) : state_(state), alone_(state.loads, std::defer_lock) {
        {
            py::gil_scoped_release unlocked;
            alone_.lock();
        }
        state_.reader.SetLoadedChannels(KRV::AssemblyChannelIds());
    }
    ~AssemblyLoads() { state_.reader.SetLoadedChannels({}); }
    AssemblyLoads(const AssemblyLoads&) = delete;
    AssemblyLoads& operator=(const AssemblyLoads&) = delete;

private:
    FileState& state_;
    std::unique_lock<std::shared_mutex> alone_;
};

// The reader as a voxel source whose loads run without the interpreter lock.
class UnlockedLoads final : public VoxelMesh {
public:
    explicit UnlockedLoads(VoxelMeshFile& reader) : reader_(reader) {}
    ~UnlockedLoads() = default;
    std::int32_t GetNumVoxels() const override { return reader_.GetNumVoxels(); }
    MeshBox& GetVoxelBBox(MeshBox& out, std::int32_t index) const override { return reader_.GetVoxelBBox(out, index); }
    std::uint32_t GetVoxelFlags(std::int32_t index) const override { return reader_.GetVoxelFlags(index); }
    MeshVoxel* GetVoxel(std::int32_t index, std::uint64_t* loaded = nullptr) override {
        py::gil_scoped_release unlocked;
        return reader_.GetVoxel(index, loaded);
    }
    void ReleaseVoxel(MeshVoxel* voxel, std::uint64_t* freed = nullptr) override { reader_.ReleaseVoxel(voxel, freed); }

private:
    VoxelMeshFile& reader_;
};

// The Python objects.

class File {
public:
    File(std::shared_ptr<FileState> state, py::object path)
        : state_(std::move(state)), watch_(state_), path_(std::move(path)) {}

    std::shared_ptr<FileState> Require() const {
        if (!state_) throw py::value_error("I/O operation on closed file");
        return state_;
    }
    const py::object& Path() const { return path_; }
    bool Closed() const { return !state_; }
    // Lets go of the file; views still alive keep it open until the last of them goes.
    void Close() { state_.reset(); }
    int LiveViews() const {
        const std::shared_ptr<FileState> state = watch_.lock();
        return state ? state->liveViews.load() : 0;
    }
    std::int32_t Count() const { return Require()->reader.GetNumVoxels(); }

    py::tuple Mesh() const {
        const std::shared_ptr<FileState> state = Require();
        MeshArrays arrays;
        std::vector<std::string> names;
        UnlockedLoads source(state->reader);
        KRV::MeshFileRequest request;
        request.materialNames = &names;
        request.loads = &source;
        KRV::AssembledMesh assembled;
        std::string error;
        bool built;
        {
            // The plug-in's own rules and loads: every file it refuses is refused here with the
            // same reason, and the data of channels the assembly does not read is not loaded.
            // A voxel a view holds is taken as it is, whole.
            AssemblyLoads only(*state);
            built = KRV::AssembleMeshFile(state->reader, arrays, request, assembled, error);
        }
        if (!built) RaiseMeshFileError(path_, error);
        py::list nameList;
        for (const std::string& name : names) nameList.append(DecodeText(name, "surrogateescape"));
        return py::make_tuple(arrays.vertices, arrays.faces, arrays.materialIds, arrays.smoothingGroups, nameList);
    }

private:
    std::shared_ptr<FileState> state_;
    std::weak_ptr<FileState> watch_;
    py::object path_;
};

// Raises the plug-in's refusal when a channel does not hold what its layout needs.
void CheckChannelLayout(const py::object& path, std::int32_t voxel, const MeshChannel& channel, std::int32_t size) {
    if (const std::string fault = KRV::ChannelLayoutFault(voxel, channel, size); !fault.empty())
        RaiseMeshFileError(path, fault);
}

class Voxel {
public:
    Voxel(py::object file, std::int32_t index) : file_(std::move(file)), index_(index) {
        const FileState& state = *FileOf().Require();
        flags_ = state.reader.GetVoxelFlags(index);
        state.reader.GetVoxelBBox(box_, index);
    }

    std::int32_t Index() const { return index_; }
    std::uint32_t Flags() const { return flags_; }
    py::tuple BBox() const {
        return py::make_tuple(py::make_tuple(box_.minX, box_.minY, box_.minZ),
                              py::make_tuple(box_.maxX, box_.maxY, box_.maxZ));
    }

    // Distinct channel ids, ascending; loads the voxel unless a view already holds it.
    py::tuple Channels() const {
        const std::shared_ptr<FileState> state = FileOf().Require();
        MeshVoxel* voxel = LoadVoxel(*state, index_);
        if (!voxel) throw py::index_error("voxel index out of range");
        std::vector<int> ids;
        for (std::int32_t i = 0; i < voxel->numChannels; ++i)
            if (ids.empty() || ids.back() != voxel->channels[i].channelId) ids.push_back(voxel->channels[i].channelId);
        state->reader.ReleaseVoxel(voxel);
        py::tuple result(ids.size());
        for (std::size_t i = 0; i < ids.size(); ++i) result[i] = ids[i];
        return result;
    }

    py::object Channel(int id) const {
        const File& file = FileOf();
        std::shared_ptr<FileState> state = file.Require();
        MeshVoxel* voxel = LoadVoxel(*state, index_);
        if (!voxel) throw py::index_error("voxel index out of range");
        auto hold = std::make_unique<ViewHold>(state, voxel);
        const MeshChannel* channel = hold->voxel->GetChannel(id);
        if (!channel) throw py::key_error("voxel " + std::to_string(index_) + " has no channel " + std::to_string(id));
        switch (id) {
        case KRV::kVertexChannel:
            CheckChannelLayout(file.Path(), index_, *channel, KRV::kVertexElementSize);
            return View(std::move(hold), *channel, py::dtype::of<float>(), 3);
        case KRV::kFaceChannel:
        case KRV::kFaceInfoChannel:
            CheckChannelLayout(file.Path(), index_, *channel,
                               id == KRV::kFaceChannel ? KRV::kFaceElementSize : KRV::kFaceInfoElementSize);
            return View(std::move(hold), *channel, py::dtype::of<std::uint32_t>(), 3);
        case KRV::kMaterialNameChannel: {
            CheckChannelLayout(file.Path(), index_, *channel, KRV::kMaterialNameElementSize);
            py::list names;
            const auto* data = static_cast<const std::uint8_t*>(channel->GetData());
            for (std::int32_t k = 0; k < channel->numElements; ++k)
                names.append(DecodeText(KRV::ReadMaterialName(data + std::size_t(k) * KRV::kMaterialNameElementSize),
                                        "surrogateescape"));
            return names;
        }
        }
        // Any other id: its elements as rows of raw bytes.
        if (channel->numElements > 0 && channel->elementSize <= 0)
            RaiseMeshFileError(file.Path(), KRV::ChannelPlace(index_, id) + "element size " +
                                                std::to_string(channel->elementSize) + " is not positive");
        if (channel->numElements != 0) CheckChannelLayout(file.Path(), index_, *channel, channel->elementSize);
        return View(std::move(hold), *channel, py::dtype::of<std::uint8_t>(), std::max(channel->elementSize, 0));
    }

    std::string Repr() const {
        return "<vrmesh.Voxel " + std::to_string(index_) + " flags=" + std::to_string(flags_) + ">";
    }

    // A read-only (n, width) view of the channel's data, whose base owns the hold.
    static py::object View(std::unique_ptr<ViewHold> hold, const MeshChannel& channel, py::dtype dtype,
                           py::ssize_t width) {
        const py::ssize_t itemSize = dtype.itemsize();
        const std::vector<py::ssize_t> shape{channel.numElements, width};
        const std::vector<py::ssize_t> strides{itemSize * width, itemSize};
        if (channel.numElements == 0 || !channel.GetData()) {
            py::array empty(dtype, shape, strides);
            empty.attr("flags").attr("writeable") = false;
            return empty;
        }
        py::capsule base(hold.get(), [](void* p) { delete static_cast<ViewHold*>(p); });
        hold.release();
        py::array view(dtype, shape, strides, channel.GetData(), base);
        py::detail::array_proxy(view.ptr())->flags &= ~py::detail::npy_api::NPY_ARRAY_WRITEABLE_;
        return view;
    }

private:
    const File& FileOf() const { return file_.cast<const File&>(); }

    py::object file_;
    std::int32_t index_;
    std::uint32_t flags_ = 0;
    MeshBox box_;
};

class VoxelList {
public:
    explicit VoxelList(py::object file) : file_(std::move(file)) {}
    std::int32_t Size() const { return file_.cast<const File&>().Count(); }
    Voxel At(std::int64_t index) const {
        const std::int32_t count = Size();
        if (index < 0) index += count;
        if (index < 0 || index >= count) throw py::index_error("voxel index out of range");
        return Voxel(file_, std::int32_t(index));
    }

private:
    py::object file_;
};

// Normals and texture coordinates, joined over the geometry voxels as f.mesh() joins faces: the
// values of every voxel one after the other, each voxel's faces offset to its own values. A voxel
// without the pair gives its faces one zero value, added once at the end.

// The pair in every geometry voxel, checked; a pair that does not fit raises with voxel and channel.
struct PairPart {
    std::int32_t voxel;
    std::uint32_t faces, values;
    bool has;
};

std::vector<PairPart> PairParts(const File& file, FileState& state, const FaceVaryingPair& pair) {
    std::vector<PairPart> parts;
    for (std::int32_t i = 0; i < state.reader.GetNumVoxels(); ++i) {
        if (!(state.reader.GetVoxelFlags(i) & VOXEL_FLAG_GEOMETRY)) continue;
        MeshVoxel* voxel = LoadVoxel(state, i);
        if (!voxel) continue;
        const FaceVaryingView view = CheckFaceVarying(*voxel, pair);
        const MeshChannel* faces = voxel->GetChannel(KRV::kFaceChannel);
        const std::uint32_t faceCount = faces ? faces->GetElementCount(KRV::kFaceElementSize) : 0;
        state.reader.ReleaseVoxel(voxel);
        if (!view.problem.empty()) RaiseMeshFileError(file.Path(), "voxel " + std::to_string(i) + " " + view.problem);
        parts.push_back({i, faceCount, view.valueCount, view.Usable()});
    }
    return parts;
}

// (values, faces), or None when no geometry voxel has the pair.
py::object JoinedPair(const File& file, const FaceVaryingPair& pair) {
    const std::shared_ptr<FileState> state = file.Require();
    const std::vector<PairPart> parts = PairParts(file, *state, pair);
    const py::ssize_t width = pair.valueSize / 4;
    std::uint64_t faces = 0, values = 0;
    int holders = 0;
    bool fill = false;
    for (const PairPart& part : parts) {
        faces += part.faces;
        values += part.has ? part.values : 0;
        holders += part.has;
        fill = fill || (!part.has && part.faces > 0);
    }
    if (holders == 0) return py::none();
    // One voxel holds the pair and every face: views of its channels, no copy.
    if (holders == 1 && !fill) {
        for (const PairPart& part : parts) {
            if (!part.has) continue;
            MeshVoxel* voxel = LoadVoxel(*state, part.voxel);
            if (!voxel) break;
            auto valueHold = std::make_unique<ViewHold>(state, voxel);
            const FaceVaryingView view = CheckFaceVarying(*voxel, pair);
            MeshVoxel* again = LoadVoxel(*state, part.voxel);
            auto cornerHold = std::make_unique<ViewHold>(state, again);
            return py::make_tuple(Voxel::View(std::move(valueHold), *view.values, py::dtype::of<float>(), width),
                                  Voxel::View(std::move(cornerHold), *view.corners, py::dtype::of<std::uint32_t>(), 3));
        }
    }
    if (values + fill > std::numeric_limits<std::uint32_t>::max())
        RaiseMeshFileError(file.Path(), "too many values in channel " + std::to_string(pair.valueChannel));
    py::array_t<float> valueArray(std::vector<py::ssize_t>{py::ssize_t(values + fill), width});
    py::array_t<std::uint32_t> faceArray(std::vector<py::ssize_t>{py::ssize_t(faces), 3});
    float* valueOut = valueArray.mutable_data();
    std::uint32_t* faceOut = faceArray.mutable_data();
    if (fill) std::fill(valueOut + values * width, valueOut + (values + 1) * width, 0.0f);
    std::uint64_t valueBase = 0, face = 0;
    for (const PairPart& part : parts) {
        if (!part.has) {
            std::fill(faceOut + 3 * face, faceOut + 3 * (face + part.faces), std::uint32_t(values));
            face += part.faces;
            continue;
        }
        MeshVoxel* voxel = LoadVoxel(*state, part.voxel);
        if (!voxel) RaiseMeshFileError(file.Path(), "voxel " + std::to_string(part.voxel) + " cannot be loaded");
        const FaceVaryingView view = CheckFaceVarying(*voxel, pair);
        if (view.valueCount != part.values || view.faceCount != part.faces) {
            state->reader.ReleaseVoxel(voxel);
            RaiseMeshFileError(file.Path(), "voxel " + std::to_string(part.voxel) + " changed while it was read");
        }
        if (view.valueCount > 0)
            std::memcpy(valueOut + valueBase * width, view.ValueBytes(), std::size_t(view.valueCount) * pair.valueSize);
        for (std::uint32_t f = 0; f < view.faceCount; ++f) {
            std::uint32_t corner[3];
            view.Corners(f, corner);
            for (int c = 0; c < 3; ++c) faceOut[3 * (face + f) + c] = std::uint32_t(valueBase + corner[c]);
        }
        state->reader.ReleaseVoxel(voxel);
        valueBase += view.valueCount;
        face += view.faceCount;
    }
    return py::make_tuple(valueArray, faceArray);
}

// The texture-coordinate sets some geometry voxel has (either channel of the pair), ascending.
py::tuple UvSets(const File& file) {
    const std::shared_ptr<FileState> state = file.Require();
    std::vector<bool> seen(meshfile::format::kMaxUvSets, false);
    for (std::int32_t i = 0; i < state->reader.GetNumVoxels(); ++i) {
        if (!(state->reader.GetVoxelFlags(i) & VOXEL_FLAG_GEOMETRY)) continue;
        MeshVoxel* voxel = LoadVoxel(*state, i);
        if (!voxel) continue;
        for (int k = 0; k < meshfile::format::kMaxUvSets; ++k)
            seen[k] = seen[k] || voxel->GetChannel(meshfile::format::UvValueChannel(k)) ||
                      voxel->GetChannel(meshfile::format::UvCornerChannel(k));
        state->reader.ReleaseVoxel(voxel);
    }
    py::list sets;
    for (int k = 0; k < meshfile::format::kMaxUvSets; ++k)
        if (seen[k]) sets.append(k);
    return py::tuple(sets);
}

py::object Uvs(const File& file, int set) {
    if (set < 0 || set >= meshfile::format::kMaxUvSets)
        throw py::index_error("texture-coordinate sets are numbered 0 to " +
                              std::to_string(meshfile::format::kMaxUvSets - 1));
    py::object joined = JoinedPair(file, FaceVaryingPair::UvSet(set));
    if (joined.is_none()) throw py::key_error("the file has no texture-coordinate set " + std::to_string(set));
    return joined;
}

File OpenFile(py::handle pathArg) {
    PathArg path = ToPath(pathArg, "path");
    auto state = std::make_shared<FileState>();
    bool opened;
    {
        py::gil_scoped_release unlocked;
        opened = state->reader.Open(path.name.c_str()) != 0;
    }
    if (!opened) RaiseMeshFileError(path.shown, state->reader.GetOpenErrorText());
    return File(std::move(state), path.shown);
}

// Writing.

const char* const kVoxelKeys[] = {"vertices", "faces", "face_info", "material_names", "normals", "uvs"};

// Largest element count whose bytes, elementSize of them each, fit the format's signed 32 bits.
std::int64_t MaxElements(std::int32_t elementSize) { return std::int64_t(INT32_MAX) / elementSize; }

// A C-contiguous (n, 3) array of exactly `dtype`: another dtype is refused, never converted.
py::array CheckRows(py::handle value, const std::string& name, const py::dtype& dtype, const char* dtypeName,
                    std::int32_t elementSize, py::ssize_t width = 3) {
    if (!py::isinstance<py::array>(value))
        throw py::type_error(name + " must be a numpy.ndarray of " + dtypeName + ", not " + TypeName(value));
    py::array array = py::reinterpret_borrow<py::array>(value);
    if (!py::detail::npy_api::get().PyArray_EquivTypes_(array.dtype().ptr(), dtype.ptr()))
        throw py::type_error(name + " must have dtype " + dtypeName + ", not " + std::string(py::str(array.dtype())));
    if (array.ndim() != 2 || array.shape(1) != width) {
        std::string shape = "(";
        for (py::ssize_t d = 0; d < array.ndim(); ++d) shape += (d ? ", " : "") + std::to_string(array.shape(d));
        shape += array.ndim() == 1 ? ",)" : ")";
        throw py::value_error(name + " must have shape (n, " + std::to_string(width) + "), not " + shape);
    }
    if (array.shape(0) > MaxElements(elementSize))
        throw py::value_error(name + " has " + std::to_string(array.shape(0)) + " rows, more than a channel holds (" +
                              std::to_string(MaxElements(elementSize)) + ")");
    return py::module_::import("numpy").attr("ascontiguousarray")(array);
}

std::vector<std::string> CheckNames(py::handle value, const std::string& name) {
    if (!py::isinstance<py::list>(value) && !py::isinstance<py::tuple>(value))
        throw py::type_error(name + " must be a list of str, not " + TypeName(value));
    const py::sequence items = py::reinterpret_borrow<py::sequence>(value);
    if (py::ssize_t(items.size()) > MaxElements(KRV::kMaterialNameElementSize))
        throw py::value_error(name + " holds more names than a channel holds (" +
                              std::to_string(MaxElements(KRV::kMaterialNameElementSize)) + ")");
    std::vector<std::string> names;
    for (std::size_t k = 0; k < items.size(); ++k) {
        const std::string item = name + "[" + std::to_string(k) + "]";
        const py::object text = items[k];
        if (!py::isinstance<py::str>(text)) throw py::type_error(item + " must be str, not " + TypeName(text));
        PyObject* encoded = PyUnicode_AsEncodedString(text.ptr(), "utf-8", "surrogateescape");
        if (!encoded) throw py::error_already_set();
        std::string bytes = py::reinterpret_steal<py::bytes>(encoded);
        if (bytes.find('\0') != std::string::npos)
            throw py::value_error(item + " holds a zero character, which would end the name early");
        if (bytes.size() > KRV::kMaxMaterialNameLength)
            throw py::value_error(item + " is " + std::to_string(bytes.size()) + " bytes long in UTF-8; at most " +
                                  std::to_string(KRV::kMaxMaterialNameLength) + " fit");
        names.push_back(std::move(bytes));
    }
    return names;
}

// Checks one voxel's dict and collects its arrays (kept alive in `keep`).
VoxelArrays CheckVoxel(py::handle value, const std::string& name, std::uint32_t flags, std::vector<py::array>& keep) {
    if (!py::isinstance<py::dict>(value)) throw py::type_error(name + " must be a dict, not " + TypeName(value));
    const py::dict dict = py::reinterpret_borrow<py::dict>(value);
    for (const auto item : dict) {
        bool known = false;
        if (py::isinstance<py::str>(item.first))
            for (const char* key : kVoxelKeys) known = known || std::string(py::str(item.first)) == key;
        if (!known)
            throw py::value_error(
                name + ": unknown key " + std::string(py::repr(item.first)) +
                " (the keys are 'vertices', 'faces', 'face_info', 'material_names', 'normals', 'uvs')");
    }
    for (const char* key : {"vertices", "faces"})
        if (!dict.contains(key)) throw py::value_error(name + ": missing key '" + key + "'");
    const std::string keyName = name + "[";
    VoxelArrays voxel;
    voxel.flags = flags;
    py::array vertices = CheckRows(dict["vertices"], keyName + "'vertices']", py::dtype::of<float>(), "float32",
                                   KRV::kVertexElementSize);
    py::array faces =
        CheckRows(dict["faces"], keyName + "'faces']", py::dtype::of<std::uint32_t>(), "uint32", KRV::kFaceElementSize);
    voxel.vertices = static_cast<const float*>(vertices.data());
    voxel.numVertices = std::int32_t(vertices.shape(0));
    voxel.faces = static_cast<const std::uint32_t*>(faces.data());
    voxel.numFaces = std::int32_t(faces.shape(0));
    // A corner outside the voxel's own vertices makes a file the import refuses.
    for (std::int64_t k = 0; k < std::int64_t(voxel.numFaces) * 3; ++k)
        if (voxel.faces[k] >= std::uint32_t(voxel.numVertices))
            throw py::value_error(keyName + "'faces']: face " + std::to_string(k / 3) + " refers to vertex " +
                                  std::to_string(voxel.faces[k]) + " of " + std::to_string(voxel.numVertices));
    keep.push_back(vertices);
    keep.push_back(faces);
    if (dict.contains("face_info") && !dict["face_info"].is_none()) {
        py::array info = CheckRows(dict["face_info"], keyName + "'face_info']", py::dtype::of<std::uint32_t>(),
                                   "uint32", KRV::kFaceInfoElementSize);
        if (info.shape(0) != voxel.numFaces)
            throw py::value_error(keyName + "'face_info'] has " + std::to_string(info.shape(0)) + " rows for " +
                                  std::to_string(voxel.numFaces) + " faces");
        voxel.faceInfo = static_cast<const std::uint32_t*>(info.data());
        keep.push_back(info);
    }
    if (dict.contains("material_names") && !dict["material_names"].is_none()) {
        voxel.materialNames = CheckNames(dict["material_names"], keyName + "'material_names']");
        voxel.hasMaterialNames = true;
    }
    // A pair is (values, faces): values of the pair's width, three indices per face of the voxel.
    auto checkPair = [&](py::handle item, const std::string& itemName, const FaceVaryingPair& pair) {
        if (!py::isinstance<py::tuple>(item) || py::len(item) != 2)
            throw py::type_error(itemName + " must be a tuple (values, faces), not " + TypeName(item));
        const py::tuple both = py::reinterpret_borrow<py::tuple>(item);
        py::array values =
            CheckRows(both[0], itemName + "[0]", py::dtype::of<float>(), "float32", pair.valueSize, pair.valueSize / 4);
        py::array corners = CheckRows(both[1], itemName + "[1]", py::dtype::of<std::uint32_t>(), "uint32",
                                      meshfile::format::kCornerElementSize);
        if (corners.shape(0) != voxel.numFaces)
            throw py::value_error(itemName + "[1] has " + std::to_string(corners.shape(0)) + " rows for " +
                                  std::to_string(voxel.numFaces) + " faces");
        const auto* indices = static_cast<const std::uint32_t*>(corners.data());
        for (std::int64_t k = 0; k < std::int64_t(voxel.numFaces) * 3; ++k)
            if (indices[k] >= std::uint64_t(values.shape(0)))
                throw py::value_error(itemName + "[1]: face " + std::to_string(k / 3) + " refers to value " +
                                      std::to_string(indices[k]) + " of " + std::to_string(values.shape(0)));
        voxel.pairs.push_back({pair, static_cast<const float*>(values.data()), std::int32_t(values.shape(0)), indices});
        keep.push_back(values);
        keep.push_back(corners);
    };
    if (dict.contains("normals") && !dict["normals"].is_none())
        checkPair(dict["normals"], keyName + "'normals']", FaceVaryingPair::Normals());
    if (dict.contains("uvs") && !dict["uvs"].is_none()) {
        const py::object uvs = dict["uvs"];
        if (!py::isinstance<py::list>(uvs) && !py::isinstance<py::tuple>(uvs))
            throw py::type_error(keyName + "'uvs'] must be a list of (values, faces), not " + TypeName(uvs));
        const py::sequence sets = py::reinterpret_borrow<py::sequence>(uvs);
        if (sets.size() > std::size_t(meshfile::format::kMaxUvSets))
            throw py::value_error(keyName + "'uvs'] has " + std::to_string(sets.size()) + " sets; at most " +
                                  std::to_string(meshfile::format::kMaxUvSets) + " fit");
        for (std::size_t k = 0; k < sets.size(); ++k)
            if (!sets[k].is_none())
                checkPair(sets[k], keyName + "'uvs'][" + std::to_string(k) + "]", FaceVaryingPair::UvSet(int(k)));
    }
    voxel.box = VertexExtent(voxel.vertices, voxel.numVertices);
    return voxel;
}

void WriteFile(py::handle pathArg, py::handle voxelsArg, py::handle previewArg) {
    // Everything is checked before the file is touched.
    PathArg path = ToPath(pathArg, "path");
    if (!py::isinstance<py::list>(voxelsArg) && !py::isinstance<py::tuple>(voxelsArg))
        throw py::type_error("voxels must be a list of dicts, not " + TypeName(voxelsArg));
    const py::sequence voxels = py::reinterpret_borrow<py::sequence>(voxelsArg);
    if (voxels.size() >= std::size_t(INT32_MAX)) throw py::value_error("voxels: too many voxels");
    std::vector<py::array> keep;
    std::vector<VoxelArrays> inputs;
    for (std::size_t i = 0; i < voxels.size(); ++i)
        inputs.push_back(CheckVoxel(voxels[i], "voxels[" + std::to_string(i) + "]", VOXEL_FLAG_GEOMETRY, keep));
    if (!previewArg.is_none()) inputs.push_back(CheckVoxel(previewArg, "preview", VOXEL_FLAG_PREVIEW, keep));

    ArraySource source(std::move(inputs));
    std::string failure;
    {
        py::gil_scoped_release unlocked;
        PlatformRawFile out;
        // The library's own limit, worded as its reader words it; the system's own limit on a
        // name's parts comes back as its code.
        const bool tooLong = path.name.size() >= std::size_t(RawFile::kMaxName);
        const std::int32_t code = tooLong ? 0 : out.OpenForWriting(path.name.c_str(), 0);
        if (tooLong) {
            failure = "file name too long (260 characters or more)";
        } else if (code != 0) {
            failure = "cannot open for writing: " + SystemErrorText(code);
        } else {
            ErrorRecordingFile recorder(out);
            const bool saved = source.SaveToStream(recorder) != 0;
            const std::int32_t closed = out.Close();
            if (!saved || closed != 0) {
                const std::int32_t why = saved ? closed : recorder.FirstError();
                failure = why > 0 ? "write error: " + SystemErrorText(why) : "write error";
                // Not a mesh file: leave nothing that looks like one behind.
                std::remove(path.name.c_str());
            }
        }
    }
    if (!failure.empty()) RaiseMeshFileError(path.shown, failure);
}

// `vrmesh verify`'s verdict. A file that cannot be read at all is an error, not a verdict.
py::tuple VerifyFile(py::handle pathArg) {
    PathArg path = ToPath(pathArg, "path");
    vrmesh::FileCheck check;
    {
        py::gil_scoped_release unlocked;
        check = vrmesh::CheckFile(path.name);
    }
    if (check.Unreadable()) RaiseMeshFileError(path.shown, check.problem);
    py::list problems;
    if (!check.Sound()) problems.append(DecodeText(check.problem));
    return py::make_tuple(check.Sound(), problems);
}

}  // namespace
}  // namespace pyvrmesh

PYBIND11_MODULE(_vrmesh, m) {
    using namespace pyvrmesh;
    m.doc() = "Read and write V-Ray proxy mesh files (.vrmesh) with NumPy arrays.";
    m.attr("__version__") = KORVANE_VERSION;
    m.attr("VOXEL_FLAG_GEOMETRY") = VOXEL_FLAG_GEOMETRY;
    m.attr("VOXEL_FLAG_PREVIEW") = VOXEL_FLAG_PREVIEW;

    meshFileErrorType = PyErr_NewExceptionWithDoc(
        "vrmesh.MeshFileError",
        "A mesh file was refused: str() is '<path>: <reason>'; .path and .reason hold the parts.", PyExc_Exception,
        nullptr);
    if (!meshFileErrorType) throw py::error_already_set();
    m.attr("MeshFileError") = py::handle(meshFileErrorType);

    py::class_<Voxel>(m, "Voxel", "One voxel of an open file: table data, and its channels on demand.")
        .def_property_readonly("index", &Voxel::Index)
        .def_property_readonly("flags", &Voxel::Flags)
        .def_property_readonly("bbox", &Voxel::BBox, "((min x, min y, min z), (max x, max y, max z))")
        .def_property_readonly("is_geometry", [](const Voxel& v) { return (v.Flags() & VOXEL_FLAG_GEOMETRY) != 0; })
        .def_property_readonly("is_preview", [](const Voxel& v) { return (v.Flags() & VOXEL_FLAG_PREVIEW) != 0; })
        .def_property_readonly("channels", &Voxel::Channels, "The voxel's channel ids, ascending.")
        .def("channel", &Voxel::Channel, py::arg("id"),
             "A read-only view of the channel's data (a list of str for material names, channel 7).")
        .def("__repr__", &Voxel::Repr);

    py::class_<VoxelList>(m, "VoxelList", "The voxels of an open file, by index.")
        .def("__len__", &VoxelList::Size)
        .def("__getitem__", &VoxelList::At)
        .def("__iter__", [](py::object self) {
            return py::module_::import("builtins")
                .attr("iter")(py::module_::import("builtins")
                                  .attr("map")(self.attr("__getitem__"),
                                               py::module_::import("builtins").attr("range")(py::len(self))));
        });

    py::class_<File>(m, "File", "An open .vrmesh file (from vrmesh.open).")
        .def("__len__", &File::Count)
        .def_property_readonly("voxels",
                               [](py::object self) {
                                   self.cast<const File&>().Require();
                                   return VoxelList(self);
                               })
        .def_property_readonly("path", &File::Path)
        .def_property_readonly("closed", &File::Closed)
        .def_property_readonly("live_views", &File::LiveViews,
                               "Channel views of this file still alive (they keep it open after close).")
        .def("mesh", &File::Mesh,
             "(vertices, faces, material_ids, smoothing_groups, material_names) as the plug-in assembles them.")
        .def("uv_sets", &UvSets, "The texture-coordinate sets of the geometry voxels, ascending.")
        .def("uvs", &Uvs, py::arg("set"),
             "(values float32 (n, 2), faces uint32 (m, 3)) of one texture-coordinate set, faces as mesh() has them.")
        .def(
            "normals", [](const File& f) { return JoinedPair(f, FaceVaryingPair::Normals()); },
            "(values float32 (n, 3), faces uint32 (m, 3)) of the per-corner normals, or None without any.")
        .def("close", &File::Close)
        .def("__enter__",
             [](py::object self) {
                 self.cast<const File&>().Require();
                 return self;
             })
        .def("__exit__",
             [](File& f, py::args) {
                 f.Close();
                 return false;
             })
        .def("__repr__", [](const File& f) {
            const std::string path = py::repr(f.Path());
            return f.Closed() ? "<vrmesh.File " + path + " closed>"
                              : "<vrmesh.File " + path + ", " + std::to_string(f.Count()) + " voxels>";
        });

    m.def("open", &OpenFile, py::arg("path"), "Opens a .vrmesh file for reading.");
    m.def("write", &WriteFile, py::arg("path"), py::arg("voxels"), py::arg("preview") = py::none(),
          "Writes geometry voxels (flag 1) and an optional preview voxel (flag 2) to a .vrmesh file.");
    m.def("verify", &VerifyFile, py::arg("path"), "(ok, problems): the verdict of `vrmesh verify`.");
    AddConverter(m);
    AddBatch(m);
}
