// Assimp's library is built with its assertions, whose default handler ends the process, and
// offers no call to replace it: this definition takes the place of the library's own (the
// library calls it through its dynamic symbol table). An assertion raised while a file is read is
// the reader's failure on that file: it is thrown, Assimp's read ends with it, and the converter
// reports it. Each program or module linking the converter must export it: this file is an object
// library of its own that korvane_convert passes to every link as an object, so a module that
// keeps its static libraries' symbols inside (--exclude-libs) still exports it.
#include "convert/AssimpAssertion.h"

#include <stdexcept>

namespace Assimp {
__attribute__((visibility("default"))) void aiAssertViolation(const char* expression, const char* file, int line);
}

namespace {
thread_local std::string lastAssertion;
}

void Assimp::aiAssertViolation(const char* expression, const char* file, int line) {
    lastAssertion = std::string("its check ") + (expression ? expression : "?") + " failed (" + (file ? file : "?") +
                    ":" + std::to_string(line) + ")";
    throw std::runtime_error(lastAssertion);
}

namespace convert {

const std::string& LastAssimpAssertion() { return lastAssertion; }
void ClearAssimpAssertion() { lastAssertion.clear(); }

}  // namespace convert
