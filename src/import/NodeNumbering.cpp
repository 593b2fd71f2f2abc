#include "import/NodeNumbering.h"

#include <algorithm>
#include <climits>

namespace KRV {

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

}  // namespace

int ReadLeadingInt(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // Accumulate in 64 bits and clamp once past the int range, so long digit runs stay defined.
    std::int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > std::int64_t{INT_MAX} + 1)
            value = std::int64_t{INT_MAX} + 1;
    }
    if (negative)
        value = -value;
    return static_cast<int>(std::clamp<std::int64_t>(value, INT_MIN, INT_MAX));
}

std::int64_t HighestNodeNumber(std::string_view baseName, const std::vector<std::string>& names)
{
    std::int64_t highest = 0;
    for (const std::string& name : names) {
        if (name.find(baseName) == std::string::npos)
            continue;
        // The base occurs in the name, so the name is at least as long as the base.
        highest = std::max<std::int64_t>(highest, ReadLeadingInt(std::string_view(name).substr(baseName.size())));
    }
    return highest;
}

std::string NextUniqueNodeName(std::string_view baseName, const std::vector<std::string>& names)
{
    return std::string(baseName) + std::to_string(HighestNodeNumber(baseName, names) + 1);
}

}  // namespace KRV
