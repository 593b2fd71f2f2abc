// Path names: $name and $'name' matched against the scene's node names.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <unordered_set>

#include "Lexer.h"
#include "maxsdk.h"
#include "SceneValues.h"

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

namespace {

void charge(const std::string& pattern, INode* n) {
    std::size_t len = std::strlen(n->GetName());
    chargeSteps(1 + len / 64 + len / 256 * (pattern.size() / 16));
}

// The path as written, for the printed form of its node set.
std::string shownPath(const std::string& pattern) {
    std::string out = "$";
    for (char c : pattern) {
        switch (c) {
        case kWildStar: out += '*'; break;
        case kWildOne: out += '?'; break;
        case kBlankOrUnderscore: out += '_'; break;
        case kLevelSeparator: out += '/'; break;
        case kAnyLevels: out += "..."; break;
        default: out += c; break;
        }
    }
    return out;
}

// The nodes below n, depth first. A node already seen below another start was walked with all
// that lies below it, so each node is visited once however the starts nest.
void addDescendants(INode* n, std::vector<INode*>& out, std::unordered_set<INode*>& seen) {
    std::vector<INode*> pending;
    for (int i = n->NumberOfChildren(); i-- > 0;) pending.push_back(n->GetChildNode(i));
    while (!pending.empty()) {
        INode* c = pending.back();
        pending.pop_back();
        chargeSteps(1);
        if (!seen.insert(c).second) continue;
        out.push_back(c);
        for (int i = c->NumberOfChildren(); i-- > 0;) pending.push_back(c->GetChildNode(i));
    }
}

// $a/b/c: a among the top-level nodes, b among a's children, ...; "..." stands for any number of
// levels, so $a/.../c is c anywhere below a and $a/... every node below a.
ValueRef resolveHierarchy(const std::string& pattern) {
    std::vector<std::string> levels;
    std::size_t from = 0;
    for (;;) {
        std::size_t at = pattern.find(kLevelSeparator, from);
        levels.push_back(pattern.substr(from, at == std::string::npos ? std::string::npos : at - from));
        if (at == std::string::npos) break;
        from = at + 1;
    }
    std::vector<INode*> current{GetCOREInterface()->GetRootNode()};
    bool anyDepth = false;
    bool many = pattern.find_first_of(std::string{kWildStar, kWildOne, kAnyLevels}) != std::string::npos;
    for (std::size_t k = 0; k < levels.size(); ++k) {
        const std::string& level = levels[k];
        if (level.size() == 1 && level[0] == kAnyLevels) {
            anyDepth = true;
            if (k + 1 < levels.size()) continue;
        }
        std::vector<INode*> candidates;
        std::unordered_set<INode*> seen;
        for (INode* n : current) {
            if (anyDepth) {
                addDescendants(n, candidates, seen);
            } else {
                for (int i = 0; i < n->NumberOfChildren(); ++i) candidates.push_back(n->GetChildNode(i));
            }
        }
        std::vector<INode*> next;
        std::unordered_set<INode*> taken;
        const bool all = level.size() == 1 && level[0] == kAnyLevels;
        for (INode* c : candidates) {
            charge(level, c);
            if ((all || matchPathPattern(level, c->GetName())) && taken.insert(c).second) next.push_back(c);
        }
        current = std::move(next);
        anyDepth = false;
    }
    if (!many) return current.empty() ? ValueRef(&undefined) : ValueRef(new NodeValue(current.front()));
    std::vector<ULONG> handles;
    for (INode* n : current) handles.push_back(n->GetHandle());
    return ValueRef(new PathSetValue(shownPath(pattern), std::move(handles)));
}

}  // namespace

ValueRef PathSetValue::item(std::size_t i) {
    if (i >= handles_.size()) return nullptr;
    return ValueRef(NodeValue::ofHandle(handles_[i]));
}

ValueRef PathSetValue::getProperty(const std::string& name) {
    if (name == "count") return makeInt(static_cast<long long>(handles_.size()));
    return nullptr;
}

// The first node in scene order whose name matches; $ alone is the selection (or its one node).
ValueRef resolvePathName(const std::string& pattern) {
    Interface* ip = GetCOREInterface();
    if (!ip) return ValueRef(&undefined);
    if (pattern.find(kLevelSeparator) != std::string::npos || pattern == std::string(1, kAnyLevels))
        return resolveHierarchy(pattern);
    if (pattern.empty()) {
        // $ alone: the one selected node, or the selection
        if (ip->GetSelNodeCount() == 1) return ValueRef(new NodeValue(ip->GetSelNode(0)));
        return ValueRef(new NodeSetValue(true));
    }
    for (INode* n : maxsdk::AllNodes()) {
        charge(pattern, n);
        if (matchPathPattern(pattern, n->GetName())) return ValueRef(new NodeValue(n));
    }
    return ValueRef(&undefined);
}

}  // namespace maxscript
