// A RawFile that passes every call on and remembers the first failure, so a save that fails
// can say why.
#pragma once

#include <cerrno>
#include <cstdint>

#include "meshfile/RawFile.h"

namespace pyvrmesh {

class ErrorRecordingFile : public meshfile::RawFile {
public:
    explicit ErrorRecordingFile(meshfile::RawFile& inner) : inner_(inner) {}

    // The system's code of the first failed call; EIO for a failed position query (-1, no code).
    std::int32_t FirstError() const { return first_; }

    std::int32_t Open() override { return Note(inner_.Open()); }
    std::int32_t Close() override { return Note(inner_.Close()); }
    std::int32_t Flush() override { return inner_.Flush(); }
    std::int32_t Write(const void* bytes, std::uint32_t count, std::uint32_t& transferred) override {
        const std::int32_t result = Note(inner_.Write(bytes, count, transferred));
        if (result == 0 && transferred != count) Note(ENOSPC);
        return result;
    }
    std::int32_t WriteString(const char* text) override { return Note(inner_.WriteString(text)); }
    std::int32_t Read(void* buffer, std::uint32_t count, std::uint32_t& transferred) override {
        return inner_.Read(buffer, count, transferred);
    }
    std::int32_t SeekFromStart(std::uint32_t low, std::uint32_t high) override {
        return Note(inner_.SeekFromStart(low, high));
    }
    std::int32_t SeekFromCurrent(std::uint32_t low, std::uint32_t high) override {
        return Note(inner_.SeekFromCurrent(low, high));
    }
    std::int32_t SeekFromEnd(std::uint32_t low, std::uint32_t high) override {
        return Note(inner_.SeekFromEnd(low, high));
    }
    std::int64_t GetFileSizeByName(const char* name) override { return inner_.GetFileSizeByName(name); }
    std::int64_t GetSize() override { return NotePosition(inner_.GetSize()); }
    std::int64_t Tell() override { return NotePosition(inner_.Tell()); }
    std::int32_t AtEnd() override { return inner_.AtEnd(); }
    std::int32_t GetOpenCount() override { return inner_.GetOpenCount(); }

private:
    std::int32_t Note(std::int32_t result) {
        if (result != 0 && first_ == 0) first_ = result;
        return result;
    }
    std::int64_t NotePosition(std::int64_t position) {
        if (position < 0) Note(EIO);
        return position;
    }

    meshfile::RawFile& inner_;
    std::int32_t first_ = 0;
};

}  // namespace pyvrmesh
