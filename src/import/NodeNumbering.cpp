// NodeNumbering: the highest number behind a base name among node names, and the next one.
#include "import/NodeNumbering.h"

#include "registry/KeyText.h"

#include <algorithm>
#include <climits>

namespace KRV {

int ReadLeadingInt(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && IsCSpace(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // Accumulate in 64 bits and clamp once past the int range, so long digit runs stay defined.
    std::int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > std::int64_t{INT_MAX} + 1) value = std::int64_t{INT_MAX} + 1;
    }
    if (negative) value = -value;
    return static_cast<int>(std::clamp<std::int64_t>(value, INT_MIN, INT_MAX));
}

std::string HighestNodeNumber(std::string_view baseName, const std::vector<std::string>& names) {
    std::string_view highest = "0";
    for (const std::string& name : names) {
        if (name.find(baseName) == std::string::npos) continue;
        // The base occurs in the name, so the name is at least as long as the base. Negative
        // numbers read as 0, which never beats the running maximum.
        const std::string_view digits = CounterDigitsAtLeastZero(std::string_view(name).substr(baseName.size()));
        if (DecimalLess(highest, digits)) highest = digits;
    }
    return std::string(highest);
}

std::string NextUniqueNodeName(std::string_view baseName, const std::vector<std::string>& names) {
    std::string name(baseName);
    AppendDecimalIncrement(HighestNodeNumber(baseName, names), name);
    return name;
}

}  // namespace KRV
