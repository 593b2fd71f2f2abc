// Macro scripts: definitions by category and name, and macros.run.
#include "Macros.h"

#include <map>

#include "MaxScriptHost.h"
#include "Values.h"

namespace maxscript {

namespace {

struct Macro {
    std::string category, name, buttonText, tooltip;
    ValueRef body;
    long long id = 0;
};

struct Macros {
    std::map<std::pair<std::string, std::string>, Macro> byKey;  // (category, name), lower-case
    long long nextId = 1;
};

Macros& macros() {
    static auto* m = new Macros;
    return *m;
}

Value* define(const MacroDefinition& def) {
    Macro m;
    m.name = def.name;
    for (std::size_t i = 0; i < def.keywordNames.size(); ++i) {
        const std::string& k = def.keywordNames[i];
        if (k == "category") m.category = def.keywordText(i);
        else if (k == "buttontext") m.buttonText = def.keywordText(i);
        else if (k == "tooltip") m.tooltip = def.keywordText(i);
    }
    m.body = ValueRef(def.body);
    auto key = std::make_pair(lower(m.category), lower(m.name));
    auto& all = macros();
    auto it = all.byKey.find(key);
    m.id = it != all.byKey.end() ? it->second.id : all.nextId++;
    long long id = m.id;
    all.byKey[key] = std::move(m);
    return makeInt(id).detach();
}

Value* run(const CallArgs& a) {
    if (a.positional.size() != 2) throw ArgCountError("macros.run", 2, static_cast<int>(a.positional.size()));
    std::string category = printed(a.positional[0], false), name = printed(a.positional[1], false);
    auto it = macros().byKey.find({lower(category), lower(name)});
    if (it == macros().byKey.end())
        throw RuntimeError("macros.run: no macro script \"" + name + "\" in category \"" + category + "\"");
    ValueRef body = it->second.body;  // the macro may redefine itself
    CallFunction(body.get(), CallArgs{});
    return &true_value;
}

void defineMacros() {
    SetMacroHandler(define);
    DefineStructFunction("macros", "run", run);
    OnReset([] { macros().byKey.clear(); });
}

FunctionLibrary library(defineMacros);

}  // namespace

const std::string* macroButtonText(const std::string& category, const std::string& name) {
    auto it = macros().byKey.find({lower(category), lower(name)});
    return it == macros().byKey.end() ? nullptr : &it->second.buttonText;
}

}  // namespace maxscript
