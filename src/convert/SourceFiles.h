// SourceFiles: the files a conversion reads, each opened only when it is a regular file.
#pragma once

#include <assimp/DefaultIOSystem.h>

#include <string>

namespace convert {

// A descriptor open for reading on `path`, opened as the mesh file library opens (never waiting
// on a named pipe or a device) and kept only for a regular file; else -1 and in `reason` why
// ("not a regular file", "is a folder", the system's text).
int OpenSourceFile(const std::string& path, std::string* reason);

// What the importer reads through: Assimp's own paths, but every file it opens (the source and
// what it refers to: an OBJ's .mtl, a glTF's buffers, a .zae's archive) opened by
// OpenSourceFile, read only. Readers skip a companion they cannot open (an OBJ reads on without
// its .mtl) or word it without the reason, so the first file refused for not being a regular
// file is kept for the caller to fail the read with.
class SourceFiles final : public Assimp::DefaultIOSystem {
public:
    bool Exists(const char* file) const override;
    Assimp::IOStream* Open(const char* file, const char* mode = "rb") override;

    // "cannot open 'NAME': not a regular file" for the first such file, else empty.
    const std::string& Refusal() const { return refusal; }

private:
    void Refuse(const char* file) const;

    mutable std::string refusal;
};

}  // namespace convert
