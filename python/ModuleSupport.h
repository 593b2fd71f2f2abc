// What the module's parts share: path arguments, text decoding and the file error types.
#pragma once

#include <pybind11/pybind11.h>

#include <string>

namespace pyvrmesh {

namespace py = pybind11;

// vrmesh.MeshFileError, made once at import and kept for the life of the process.
extern PyObject* meshFileErrorType;

py::str DecodeText(const std::string& text, const char* errors = "replace");

// An exception of `type` whose str() is "<path>: <reason>", with both parts as attributes.
py::object MakeFileError(PyObject* type, const py::object& path, const std::string& reason);
// Raises MeshFileError("<path>: <reason>").
[[noreturn]] void RaiseMeshFileError(const py::object& path, const std::string& reason);

std::string TypeName(py::handle value);

// A file name as the caller gave it (for messages) and as the library takes it (bytes).
struct PathArg {
    py::object shown;
    std::string name;
};

// str, bytes or os.PathLike; TypeError naming `argName` for anything else.
PathArg ToPath(py::handle arg, const char* argName);

}  // namespace pyvrmesh
