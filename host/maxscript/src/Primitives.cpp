// Primitives: the registry of C++ functions that plug-ins add as MAXScript globals.
#include <map>
#include <string>

#include "Values.h"

namespace maxscript {

namespace {

// Never destroyed: plug-ins may unregister during static destruction at exit.
std::map<std::string, Primitive*>& registry() {
    static auto* r = new std::map<std::string, Primitive*>;
    return *r;
}

}  // namespace

Primitive* findPrimitive(const std::string& lowerName) {
    auto& r = registry();
    auto it = r.find(lowerName);
    return it == r.end() ? nullptr : it->second;
}

}  // namespace maxscript

Primitive::Primitive(const char* name, PrimitiveBody body, int flags)
    : name_(name ? name : ""), body_(body), flags_(flags) {
    make_immortal();
    // A later primitive of the same name replaces the earlier one, as a later definition would.
    maxscript::registry()[maxscript::lower(name_)] = this;
}

Primitive::~Primitive() {
    auto& r = maxscript::registry();
    auto it = r.find(maxscript::lower(name_));
    if (it != r.end() && it->second == this) r.erase(it);
}
