// Assimp's assertions as failures of the read that raised them.
#pragma once

#include <string>

namespace convert {

// The last assertion Assimp raised on this thread, as a reason ("its check EXPR failed
// (FILE:LINE)"); empty when none was raised since the last ClearAssimpAssertion.
const std::string& LastAssimpAssertion();
void ClearAssimpAssertion();

}  // namespace convert
