// Macro scripts: definitions by category and name, and macros.run.
#include "macros.h"

#include <map>

#include "interp.h"

namespace maxscript {

namespace {

struct Macro {
    std::string category, name, buttonText, tooltip;
    std::shared_ptr<const Node> body;  // aliases the parsed text it came from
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

std::string textOf(Interp& in, const Node& n) {
    ValueRef v = evalNode(in, n);
    return printed(v.get(), false);
}

ValueRef define(Interp& in, const Node& def, const std::shared_ptr<const void>& owner) {
    Macro m;
    m.name = def.name;
    for (auto& k : def.keys) {
        if (k.first == "category") m.category = textOf(in, *k.second);
        else if (k.first == "buttontext") m.buttonText = textOf(in, *k.second);
        else if (k.first == "tooltip") m.tooltip = textOf(in, *k.second);
    }
    m.body = std::shared_ptr<const Node>(owner, def.kids[0].get());
    auto key = std::make_pair(lower(m.category), lower(m.name));
    auto& all = macros();
    auto it = all.byKey.find(key);
    m.id = it != all.byKey.end() ? it->second.id : all.nextId++;
    long long id = m.id;
    all.byKey[key] = std::move(m);
    return makeInt(id);
}

Value* run(Interp& in, const CallArgs& a) {
    if (a.positional.size() != 2) throw ArgCountError("macros.run", 2, static_cast<int>(a.positional.size()));
    std::string category = printed(a.positional[0], false), name = printed(a.positional[1], false);
    auto it = macros().byKey.find({lower(category), lower(name)});
    if (it == macros().byKey.end())
        throw RuntimeError("macros.run: no macro script \"" + name + "\" in category \"" + category + "\"");
    std::shared_ptr<const Node> body = it->second.body;  // the macro may redefine itself
    in.callBody(*body, body, name);
    return &true_value;
}

void registerMacros(Interp& in) {
    in.defineMacro = define;
    in.defineStructNative("macros", "run", [&in](const CallArgs& a) { return run(in, a); });
    in.onReset.push_back([](Interp&) { macros().byKey.clear(); });
}

RegisterBindings registration(registerMacros);

}  // namespace

const std::string* macroButtonText(const std::string& category, const std::string& name) {
    auto it = macros().byKey.find({lower(category), lower(name)});
    return it == macros().byKey.end() ? nullptr : &it->second.buttonText;
}

bool macroExists(const std::string& category, const std::string& name) {
    return macroButtonText(category, name) != nullptr;
}

}  // namespace maxscript
