// Engine: the embedding interface and the interpreter as the host's script engine.
#include <fstream>
#include <iostream>
#include <sstream>

#include "Callbacks.h"
#include "interface.h"
#include "Interp.h"
#include "MaxScriptHost.h"
#include "Menus.h"
#include "SceneValues.h"
#include "ScriptBridge.h"

// Forwards the embedding calls to the interpreter and installs that interpreter as the host's
// script engine. Most entry points go through started(), which returns the interpreter and fills
// in the interface pointer if it is still null, so a caller need not call Start() first. Callbacks
// supplied by the embedder are stored as lambdas that wrap the raw Value* they return in a
// ValueRef. In the other direction, results are detached from their ValueRef before they are
// handed out as raw pointers.
Interface* MAXScript_interface = nullptr;

namespace maxscript {

namespace {

// The lookup is repeated on each call while the pointer is null, so a null result at library load
// does not stick.
Interp& started() {
    Interp& in = interp();
    if (!MAXScript_interface) MAXScript_interface = GetCOREInterface();
    return in;
}

class Engine final : public maxsdk::ScriptEngine {
public:
    bool ExecuteString(const char* text) override { return started().run(text ? text : ""); }
    void BroadcastEvent(const char* eventName) override {
        if (eventName) broadcastEvent(eventName);
    }
};

// Allocated once and never deleted, so the pointer given to the host stays valid even while static
// objects are destroyed at exit.
Engine& engine() {
    static auto* e = new Engine;
    return *e;
}

// Installs the engine when the host library loads, so that the host's script calls reach it.
struct Install {
    // An engine that is already set is left in place here, whereas Start() replaces it
    // unconditionally.
    Install() {
        if (!maxsdk::GetScriptEngine()) maxsdk::SetScriptEngine(&engine());
        if (!MAXScript_interface) MAXScript_interface = GetCOREInterface();
    }
} install;

}  // namespace

void Start() {
    started();
    maxsdk::SetScriptEngine(&engine());
}

void Reset() { started().resetSession(); }

bool RunString(std::string_view text) { return started().run(text); }

// A file that cannot be opened is reported through the interpreter's output and gives false
// without running anything.
bool RunFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    if (!f) {
        Interp& in = started();
        in.write("-- Runtime error: cannot open script file: " + path + "\n");
        return false;
    }
    std::ostringstream text;
    text << f.rdbuf();
    std::string script = text.str();
    // Comparing a script shorter than three bytes is fine: the range is cut to its length and the
    // result is simply unequal.
    if (script.compare(0, 3, "\xEF\xBB\xBF") == 0) script.erase(0, 3);  // a UTF-8 mark from an editor
    return started().run(script);
}

bool RunListenerLine(std::string_view text) { return started().runListener(text); }

const std::string& LastError() { return started().lastError(); }

// The sink keeps only the pointer, so the stream must outlive its use here; passing null drops the
// sink. Each write is flushed at once.
void SetOutput(std::ostream* out) {
    if (!out) {
        started().setSink(nullptr);
        return;
    }
    started().setSink([out](std::string_view s) {
        out->write(s.data(), static_cast<std::streamsize>(s.size()));
        out->flush();
    });
}

void SetOutputSink(std::function<void(std::string_view)> sink) { started().setSink(std::move(sink)); }

void DefineFunction(const std::string& name, NativeFunction fn) { started().defineNative(name, std::move(fn)); }

void DefineStructFunction(const std::string& structName, const std::string& fnName, NativeFunction fn) {
    started().defineStructNative(structName, fnName, std::move(fn));
}

// Callbacks are appended, so a second call adds to the first instead of replacing it.
void OnReset(std::function<void()> fn) {
    started().onReset.push_back([fn = std::move(fn)](Interp&) { fn(); });
}

void DefineValue(const std::string& name, Value* v) { started().defineBuiltin(name, ValueRef(v)); }

void DefineSystemGlobal(const std::string& name, std::function<Value*()> get) {
    started().defineSystemGlobal(name, {[get = std::move(get)](Interp&) { return ValueRef(get()); }, nullptr});
}

// Replaces any earlier resolver. The evaluator calls it for each Path node, and without one such a
// node gives undefined.
void SetPathResolver(std::function<Value*(const std::string& pattern)> resolve) {
    started().resolvePath = [resolve = std::move(resolve)](Interp&, const std::string& p) {
        return ValueRef(resolve(p));
    };
}

void SetNameResolver(std::function<Value*(const std::string& lowerName)> resolve) {
    started().dynamicLookup = [resolve = std::move(resolve)](Interp&, const std::string& n) {
        return ValueRef(resolve(n));
    };
}

void SetMaxCommandHandler(std::function<Value*(const std::vector<std::string>& words)> run) {
    started().maxCommand = [run = std::move(run)](Interp&, const std::vector<std::string>& w) {
        return ValueRef(run(w));
    };
}

namespace {

// A macro's body as a value: run in a frame of its own, as a function without parameters.
class MacroBodyValue final : public ScriptValue {
public:
    MacroBodyValue(std::shared_ptr<const Node> body, std::string name)
        : body_(std::move(body)), name_(std::move(name)) {}
    const char* class_name() const override { return "MAXScriptFunction"; }
    bool isCallable() const override { return true; }
    // Arguments are ignored. The local pointer serves as both body and owner, so the tree outlives
    // the run even if this value is destroyed meanwhile.
    ValueRef call(const CallArgs&) override {
        std::shared_ptr<const Node> body = body_;  // the macro may redefine itself
        return interp().callBody(*body, body, name_);
    }
    void printTo(std::string& out, bool, int) const override { out += name_ + "()"; }

private:
    std::shared_ptr<const Node> body_;  // aliases the parsed text it came from
    std::string name_;
};

}  // namespace

// The handler gets a definition that is only partly its own. keywordText refers to the node by
// reference and evaluates the keyword's expression each time it is called, so it belongs inside
// the define call. body is a raw pointer held by a local Ref, so a handler that stores it must
// take its own reference.
void SetMacroHandler(std::function<Value*(const MacroDefinition&)> define) {
    started().defineMacro = [define = std::move(define)](Interp& in, const Node& def,
                                                         const std::shared_ptr<const void>& owner) {
        MacroDefinition m;
        m.name = def.name;
        for (const auto& k : def.keys) m.keywordNames.push_back(k.first);
        m.keywordText = [&in, &def](std::size_t i) {
            return printed(evalNode(in, *def.keys.at(i).second).get(), false);
        };
        // The aliasing constructor points at the body node but shares ownership with the whole
        // parsed text.
        Ref<MacroBodyValue> body(new MacroBodyValue(std::shared_ptr<const Node>(owner, def.kids[0].get()), def.name));
        m.body = body.get();
        return ValueRef(define(m));
    };
}

// keep holds the function for the length of the call, which might otherwise release it.
Value* CallFunction(Value* fn, const CallArgs& args) {
    ValueRef keep(fn);
    return started().callValue(fn, args, "").detach();
}

void WriteListener(std::string_view text) { started().write(text); }

Value* Evaluate(std::string_view text) { return started().evaluate(text).detach(); }

const std::string& CaughtError() { return started().lastCaught; }

bool RunFunction(Value* fn, const std::string& shownName) {
    Interp& in = started();
    ValueRef keep(fn);  // the call may drop the last other reference
    return in.runGuarded([&] { in.callValue(fn, CallArgs{}, shownName); });
}

void RequestInterrupt() noexcept { requestInterrupt(); }
bool InterruptPending() noexcept { return interruptPending(); }
void SetStepBudget(std::uint64_t steps) { started().setStepBudget(steps); }
// Depths below one are raised to one, so 0 and -5 both allow a single level.
void SetMaxCallDepth(int depth) { started().setMaxCallDepth(depth < 1 ? 1 : depth); }
void SetMaxStringBytes(std::size_t bytes) { setMaxStringBytes(bytes); }
void SetMaxArrayItems(std::size_t items) { setMaxArrayItems(items); }
void SetMaxScriptMemory(std::size_t bytes) { setMemoryLimit(bytes); }

void SetMenuSettingsFile(const std::string& path) { setMenuFile(path); }
void UseDefaultMenuSettingsFile() { useDefaultMenuFile(); }
std::string MenuSettingsFile() { return menuFile(); }
std::vector<std::string> QuadMenuItems(const std::string& quadName, int menuIndex) {
    return quadMenuTitles(quadName, menuIndex);
}

Value* MakeString(std::string_view text) { return new StringValue(std::string(text)); }
Value* MakeInteger(long long n) { return new IntegerValue(n); }
Value* MakeBool(bool b) { return b ? &true_value : &false_value; }
Value* MakeName(std::string_view name) { return new NameValue(std::string(name)); }
// Null entries become undefined, and the Ref frees the half-built array if an append throws.
Value* MakeArray(const std::vector<Value*>& items) {
    Ref<ArrayValue> a(new ArrayValue);
    for (Value* v : items) a->append(ValueRef(v ? v : &undefined));
    return a.detach();
}
// The pointers written to items are borrowed from the array and last only as long as it holds
// them. When v is not an array, items is left untouched.
bool ArrayItems(Value* v, std::vector<Value*>* items) {
    auto* array = dynamic_cast<ArrayValue*>(v);
    if (!array) return false;
    items->clear();
    for (const ValueRef& item : array->items()) items->push_back(item ? item.get() : &undefined);
    return true;
}
Value* MakeNode(INode* node) { return node ? static_cast<Value*>(new NodeValue(node)) : &undefined; }
std::string PrintForm(Value* v) { return printed(v, true); }
std::string FormatForm(Value* v) { return printed(v, false); }

}  // namespace maxscript
