// Callbacks: callbacks.addScript / removeScripts / show and the broadcast of host events.
#include "Callbacks.h"

#include "MaxScriptHost.h"
#include "Values.h"

namespace maxscript {

namespace {

struct Entry {
    std::string event;   // lower-case, no '#'
    std::string id;      // lower-case, empty when none
    std::string script;  // text, or
    ValueRef function;   // a function value
    unsigned long long serial = 0;
};

struct Registry {
    std::vector<Entry> entries;
    unsigned long long nextSerial = 1;
};

Registry& registry() {
    static auto* r = new Registry;
    return *r;
}

std::string nameArg(Value* v, const char* what) {
    if (auto* n = dynamic_cast<NameValue*>(v)) return lower(n->str());
    if (auto* s = dynamic_cast<StringValue*>(v)) return lower(s->str());
    throw RuntimeError(std::string("callbacks: ") + what + " must be a name, got: " + describe(v));
}

Value* addScript(const CallArgs& a) {
    if (a.positional.size() != 2) throw ArgCountError("addScript", 2, static_cast<int>(a.positional.size()));
    Entry e;
    e.event = nameArg(a.positional[0], "the event");
    Value* body = a.positional[1];
    if (auto* s = dynamic_cast<StringValue*>(body)) {
        e.script = s->str();
    } else if (auto* o = asObject(body); (o && o->isCallable()) || dynamic_cast<Primitive*>(body)) {
        e.function = ValueRef(body);
    } else {
        throw RuntimeError("callbacks.addScript needs a script string or a function, got: " + describe(body));
    }
    if (Value* id = a.keyword("id")) e.id = nameArg(id, "id:");
    auto& r = registry();
    e.serial = r.nextSerial++;
    r.entries.push_back(std::move(e));
    return &ok;
}

// removeScripts [event] [id:name]: both given, only that event's scripts of the id; no
// argument at all removes every script.
Value* removeScripts(const CallArgs& a) {
    if (a.positional.size() > 1) throw ArgCountError("removeScripts", 1, static_cast<int>(a.positional.size()));
    std::string event = a.positional.empty() ? "" : nameArg(a.positional[0], "the event");
    std::string id;
    if (Value* v = a.keyword("id")) id = nameArg(v, "id:");
    auto& es = registry().entries;
    std::erase_if(es,
                  [&](const Entry& e) { return (event.empty() || e.event == event) && (id.empty() || e.id == id); });
    return &ok;
}

Value* show(const CallArgs&) {
    std::string out;
    for (const auto& e : registry().entries) {
        out += "#" + e.event + ": ";
        out += e.function ? printed(e.function.get(), false) : "\"" + e.script + "\"";
        if (!e.id.empty()) out += " id:#" + e.id;
        out += "\n";
    }
    WriteListener(out);
    return &ok;
}

void defineCallbacks() {
    DefineStructFunction("callbacks", "addScript", addScript);
    DefineStructFunction("callbacks", "removeScripts", removeScripts);
    DefineStructFunction("callbacks", "show", show);
    OnReset([] { registry().entries.clear(); });
}

FunctionLibrary library(defineCallbacks);

}  // namespace

void broadcastEvent(const std::string& eventName) {
    std::string event = lower(eventName);
    // A script may add or remove callbacks: run what was registered when the event came, skipping
    // entries removed meanwhile.
    std::vector<Entry> due;
    for (const auto& e : registry().entries)
        if (e.event == event) due.push_back(e);
    for (const auto& e : due) {
        bool live = false;
        for (const auto& x : registry().entries)
            if (x.serial == e.serial) live = true;
        if (!live) continue;
        if (e.function) RunFunction(e.function.get(), "callback");
        else RunString(e.script);
    }
}

std::vector<std::string> registeredCallbacks() {
    std::vector<std::string> out;
    for (const auto& e : registry().entries) out.push_back(e.event + " " + e.id);
    return out;
}

}  // namespace maxscript
