// Text rules of instance keys: ASCII case folding, the split after the last "h"/"H", and the
// counter read as an unbounded decimal so that no key length or counter size can overflow.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace KRV {

// ASCII-only: the host's 8-bit texts carry no locale.
char FoldAscii(char c);
// White space as the C locale's isspace sees it (space, \t, \n, \v, \f, \r), for any char.
constexpr bool IsCSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool EqualsIgnoreCase(std::string_view a, std::string_view b);
// A hash of the text as FoldAscii would give it, eight bytes at a time and without a copy:
// texts equal ignoring case hash alike.
std::uint64_t HashIgnoreCase(std::string_view text);

// A key split after its last "h" or "H". `valid` is false when the key has no such letter.
struct KeySplit {
    bool valid = false;
    std::string_view prefix;   // up to and including the split letter
    std::string_view counter;  // the text after it, as stored
};
KeySplit SplitKey(std::string_view key);

// The counter's value as a decimal digit string without leading zeros, clamped below at "0":
// white space skipped, an optional sign, the digits up to the first non-digit; no digits give 0.
// Negative values come out as "0": they can never beat the running maximum, which starts at 0.
// A view into counterText (or a static "0"), without a copy.
std::string_view CounterDigitsAtLeastZero(std::string_view counterText);

// Ordering of digit strings without leading zeros.
bool DecimalLess(std::string_view a, std::string_view b);
std::string DecimalIncrement(std::string_view digits);
// The same appended to `out`; `digits` must not view `out`.
void AppendDecimalIncrement(std::string_view digits, std::string& out);

}  // namespace KRV
