// Counts the bytes live on the heap through the global operator new / delete of this program.
#pragma once

#include <cstddef>

namespace benchmem {

std::size_t LiveBytes();
std::size_t PeakBytes();
// Starts a new peak from the bytes live now.
void ResetPeak();

}  // namespace benchmem
