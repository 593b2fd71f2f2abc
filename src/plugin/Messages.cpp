// Messages: ShowMessage and ShowStreamMessage over MessageBoxA.
#include "plugin/Messages.h"

namespace KRV {

void ShowMessage(const char* text) { MessageBoxA(nullptr, text ? text : "", "Korvane Message", MB_OK); }
void ShowMessage(const std::string& text) { ShowMessage(text.c_str()); }
void ShowMessage(const TSTR& text) { ShowMessage(text.data()); }
void ShowStreamMessage(const std::ostringstream& text) { ShowMessage(text.str()); }

}  // namespace KRV
