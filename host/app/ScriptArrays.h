// Arrays as results of the host's script functions.
#pragma once

#include <string>
#include <vector>

class Value;

namespace maxhost {

// A new MAXScript array of the strings or integers, owned by the interpreter once returned.
Value* StringArray(const std::vector<std::string>& items);
Value* IntegerArray(const std::vector<int>& items);

}  // namespace maxhost
