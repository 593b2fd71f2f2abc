// vrmesh.convert and vrmesh.thumbnail: the command's converter and thumbnails, without the GIL.
#pragma once

#include <pybind11/pybind11.h>

namespace pyvrmesh {

// Adds convert, thumbnail, their report types and ConvertError to the module.
void AddConverter(pybind11::module_& m);

}  // namespace pyvrmesh
