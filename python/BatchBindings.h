// The batch's rules for vrmesh.farm: the plan, one job run on a worker, the record, JSON lines
// and the summary (batch/Batch.h), as module-private functions.
#pragma once

#include <pybind11/pybind11.h>

namespace pyvrmesh {

void AddBatch(pybind11::module_& m);

}  // namespace pyvrmesh
