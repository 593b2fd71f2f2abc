// The one-line form in which maxhost reports a message box on standard error.
#pragma once

#include <string>

namespace maxhost {

// "[title] text": every line break of title and text (CR LF, LF or a lone CR) becomes the two
// characters '\' 'n', so one message box is always exactly one line. A null title is shown
// as "Error", the caption Windows gives a message box without one; a null text as empty.
std::string FormatMessageBoxLine(const char* title, const char* text);

}  // namespace maxhost
