// Every user message of the plug-in: a modal box without owner, titled "Korvane Message",
// with a single OK button; the answer is not used.
#pragma once

#include <sstream>
#include <string>

#include "gateway/HostServices.h"

namespace KRV {

void ShowMessage(const char* text);
void ShowMessage(const std::string& text);
void ShowMessage(const TSTR& text);
void ShowStreamMessage(const std::ostringstream& text);

}  // namespace KRV
