// The `host` struct of MAXScript functions through which scenarios act as a user would.
#pragma once

#include <iosfwd>

namespace maxhost {

// Defines host.* in the interpreter; host.printScene() writes to `out`, the listener's stream.
void DefineHostFunctions(std::ostream& out);

}  // namespace maxhost
