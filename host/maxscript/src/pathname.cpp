// Path names: $name and $'name' matched against the scene's node names.
#include <cctype>
#include <cstring>

#include "interp.h"
#include "lexer.h"
#include "maxsdk.h"
#include "scene_values.h"

namespace maxscript {

namespace {

// ---- path names: wildcards over the whole hierarchy, case-insensitively
bool sameChar(char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
}

bool patternChar(char p, char c) {
    if (p == kWildOne) return true;
    if (p == kBlankOrUnderscore) return c == '_' || c == ' ';
    return sameChar(p, c);
}

}  // namespace

bool matchPathPattern(const std::string& pat, const std::string& name) {
    std::size_t t = 0, p = 0, star = std::string::npos, mark = 0;
    while (t < name.size()) {
        if (p < pat.size() && pat[p] != kWildStar && patternChar(pat[p], name[t])) {
            ++p;
            ++t;
        } else if (p < pat.size() && pat[p] == kWildStar) {
            star = p++;
            mark = t;
        } else if (star != std::string::npos) {
            p = star + 1;
            t = ++mark;
        } else {
            return false;
        }
    }
    while (p < pat.size() && pat[p] == kWildStar) ++p;
    return p == pat.size();
}

// The first node in scene order whose name matches; $ alone is the selection (or its one node).
ValueRef resolvePathName(Interp&, const std::string& pattern) {
    Interface* ip = GetCOREInterface();
    if (!ip) return ValueRef(&undefined);
    if (pattern.empty()) {
        // $ alone: the one selected node, or the selection
        if (ip->GetSelNodeCount() == 1) return ValueRef(new NodeValue(ip->GetSelNode(0)));
        return ValueRef(new NodeSetValue(true));
    }
    for (INode* n : maxsdk::AllNodes()) {
        std::size_t len = std::strlen(n->GetName());
        chargeSteps(1 + len / 64 + len / 256 * (pattern.size() / 16));
        if (matchPathPattern(pattern, n->GetName())) return ValueRef(new NodeValue(n));
    }
    return ValueRef(&undefined);
}

}  // namespace maxscript
