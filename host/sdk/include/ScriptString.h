// MAXScript string literals written by the host: the scene listing, the UI listing, scene files.
#pragma once

#include <string>
#include <string_view>

namespace maxsdk::scriptstring {

// text as a MAXScript string literal that MAXScript reads back byte for byte and that never
// breaks a line: `\` `"` CR LF TAB escaped, other control bytes as \xHH. MAXScript's \x takes
// every hex digit that follows, so a hex digit right after such an escape is escaped too.
std::string Quote(std::string_view text);

// Reads a literal Quote wrote at the start of s (escapes \\ \" \r \n \t \xHH only); on success
// s is left after the closing quote. False (s unchanged) when there is no string or it is
// malformed.
bool Unquote(std::string_view& s, std::string& out);

// The value of a hex digit (either case), -1 for any other character.
int HexDigitValue(char c);

}  // namespace maxsdk::scriptstring
