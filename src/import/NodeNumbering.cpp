// NodeNumbering: the highest number behind a base name among node names, and the next one.
#include "import/NodeNumbering.h"

#include "registry/KeyText.h"

namespace KRV {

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
