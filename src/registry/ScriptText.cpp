// ScriptText: string literals escaped by MAXScript's rules, and nodes named by handle.
#include "registry/ScriptText.h"

namespace KRV {

std::string MaxScriptStringLiteral(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    for (const char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default: out += c; break;
        }
    }
    out += '"';
    return out;
}

std::string NodeByHandleExpression(std::uint64_t handle) {
    return "(maxOps.getNodeByHandle " + std::to_string(handle) + ")";
}

}  // namespace KRV
