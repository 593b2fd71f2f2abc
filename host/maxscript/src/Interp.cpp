// Interp: scopes and variables, calls, top-level runs, error reporting and the listener.
#include "Interp.h"

#include <cstdio>
#include <iostream>

#include "maxexception.h"

namespace maxscript {

namespace {

// Keeps the interpreter's variables and runs scripts against them. Text enters through runTop or
// evaluate, is parsed, and its statements go one by one to evalNode; names are resolved by lookup
// and assignVar, calls by callValue. Runs and script calls push a Frame on frames_ and point
// owner_ at the parsed text being executed, then put both back when they end. Bindings registered
// by static objects wait in two lists until the first call of interp() runs them.
constexpr int kMaxNestedRuns = 24;

// Made on first use and never destroyed, so static objects in other source files can register
// whatever order they are initialized in.
std::vector<Registrar>& registrars() {
    static auto* r = new std::vector<Registrar>;
    return *r;
}

std::vector<void (*)()>& libraries() {
    static auto* l = new std::vector<void (*)()>;
    return *l;
}

// Set once the bindings ran: a library defining its functions reaches the interpreter again.
bool g_bound = false;

}  // namespace

RegisterBindings::RegisterBindings(Registrar r) { registrars().push_back(r); }

FunctionLibrary::FunctionLibrary(void (*define)()) {
    // A library constructed after the first interp() call defines its functions at once, because
    // the list is walked only that one time.
    if (g_bound) define();
    else libraries().push_back(define);
}

Interp& interp() {
    static Interp* in = new Interp;
    if (!g_bound) {
        // Set before the loops: a define() that calls interp() would otherwise start the binding
        // again and recurse, and a library constructed meanwhile would grow the list being walked.
        g_bound = true;
        for (Registrar r : registrars()) r(*in);
        for (auto define : libraries()) define();
    }
    return *in;
}

Interp::Interp() {
    // The bottom frame has no scope, so names assigned here are global, and frames_.back() is
    // valid even when no script runs.
    frames_.emplace_back();
    defineBuiltin("true", ValueRef(&true_value));
    defineBuiltin("false", ValueRef(&false_value));
    defineBuiltin("undefined", ValueRef(&undefined));
    defineBuiltin("ok", ValueRef(&ok));
    defineBuiltin("unsupplied", ValueRef(&unsupplied()));
}

Interp::~Interp() = default;

// ---- output
void Interp::write(std::string_view text) {
    // One step per full 64 bytes: 130 bytes cost 2 steps, 63 cost none. Charging comes first, so a
    // spent budget stops the text before it is printed.
    chargeSteps(text.size() / 64);
    writeUncharged(text);
}

void Interp::writeUncharged(std::string_view text) {
    if (sink_) {
        sink_(text);
    } else {
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fflush(stdout);
    }
}

// Not charged: reporting the end of a run must not itself end in a spent budget or interrupt.
void Interp::report(const std::string& message) {
    lastError_ = message;
    writeUncharged(message);
    writeUncharged("\n");
}

// ---- names
// A frame's own variables: its scopes nearest first, then its instance's members, then what its
// function captured.
ValueRef* Interp::findInFrame(Frame& f, const std::string& name) {
    // The result points at the live value, not a copy, so assignVar can write through it and
    // functions sharing the cell see the change.
    for (auto s = f.scopes.rbegin(); s != f.scopes.rend(); ++s)
        for (auto& v : s->vars)
            if (v.first == name) return &v.second->v;
    if (f.self)
        if (ValueRef* m = static_cast<StructInstanceValue*>(f.self.get())->dataMember(name)) return m;
    if (f.captures)
        for (auto& c : *f.captures)
            if (c.first == name) return &c.second->v;
    return nullptr;
}

ValueRef* Interp::findLocal(const std::string& name) { return findInFrame(frames_.back(), name); }

void Interp::declareLocal(const std::string& name, const ValueRef& v) {
    auto& scopes = frames_.back().scopes;
    if (scopes.empty()) {
        setGlobal(name, v);
        return;
    }
    // Declaring a name again in the same scope reuses its cell, so functions that already captured
    // it see the new value.
    for (auto& x : scopes.back().vars)
        if (x.first == name) {
            x.second->v = v;
            return;
        }
    scopes.back().vars.emplace_back(name, std::make_shared<VarCell>(VarCell{v}));
}

std::shared_ptr<const Captures> Interp::captureHere() {
    Frame& f = frames_.back();
    // Null stands for "only globals in sight", as at the top level of a run.
    if (f.scopes.empty() && !f.captures) return nullptr;
    auto c = std::make_shared<Captures>();
    // Nearest scope first, then this frame's own captures: findInFrame takes the first match, so
    // an inner variable must come before an outer one of the same name. The cells are shared, not
    // copied, so later assignments show on both sides.
    for (auto s = f.scopes.rbegin(); s != f.scopes.rend(); ++s)
        for (auto v = s->vars.rbegin(); v != s->vars.rend(); ++v) c->push_back(*v);
    if (f.captures) c->insert(c->end(), f.captures->begin(), f.captures->end());
    // Capturing costs a step per variable, so definitions made in a loop with many locals in sight
    // count against the budget.
    chargeSteps(c->size());
    return c;
}

// Scoping is lexical: a function sees its own locals, its instance's members and what it captured
// where it was made, then the globals; never the locals of its caller.
ValueRef Interp::lookup(const std::string& name) {
    if (ValueRef* v = findLocal(name)) return *v;
    // A member function calls its instance's other member functions by name.
    if (const ValueRef& self = frames_.back().self)
        if (ValueRef m = static_cast<StructInstanceValue*>(self.get())->method(name)) return m;
    // Globals come before builtins and primitives, so a script can replace a built-in function
    // under its own name; the builtin itself stays in builtins_ and shows again once resetSession
    // clears globals_.
    auto g = globals_.find(name);
    if (g != globals_.end()) return g->second;
    auto s = systemGlobals_.find(name);
    if (s != systemGlobals_.end()) return s->second.get(*this);
    auto b = builtins_.find(name);
    if (b != builtins_.end()) return b->second;
    // The value holds the primitive's name, not its address, so a script may keep it after the
    // plug-in behind it is gone; PrimitiveRefValue::call looks the name up again.
    if (Primitive* p = findPrimitive(name)) return ValueRef(new PrimitiveRefValue(p->name()));
    if (dynamicLookup)
        if (ValueRef v = dynamicLookup(*this, name)) return v;
    // An unknown name reads as undefined and is no error.
    return ValueRef(&undefined);
}

// An assignment changes the nearest variable of that name; a new name is local to the block
// it is first assigned in, and global at top level.
void Interp::assignVar(const std::string& name, const ValueRef& v) {
    // This covers captured variables and instance members too, since findLocal searches them.
    if (ValueRef* local = findLocal(name)) {
        *local = v;
        return;
    }
    auto s = systemGlobals_.find(name);
    if (s != systemGlobals_.end()) {
        if (!s->second.set) throw RuntimeError("Cannot assign to the system global " + name);
        s->second.set(*this, v);
        return;
    }
    // With x already global, a function's x = 2 changes the global, while its y = 3 makes a local
    // y if no y exists yet.
    if (globals_.count(name) || frames_.back().scopes.empty()) {
        setGlobal(name, v);
        return;
    }
    declareLocal(name, v);
}

void Interp::declareForDefinition(const std::string& name) {
    // These tests mirror the path by which assignVar reaches declareLocal. Keep the two in step,
    // or the definition would capture one variable and be stored in another.
    if (findLocal(name) || systemGlobals_.count(name) || globals_.count(name) || frames_.back().scopes.empty()) return;
    declareLocal(name, ValueRef(&undefined));
}

void Interp::setGlobal(const std::string& name, const ValueRef& v) {
    // Only these five names are protected; a global may hide the other builtins. The comparison is
    // exact, so the name must already be in lower case.
    if (builtins_.count(name) &&
        (name == "true" || name == "false" || name == "undefined" || name == "ok" || name == "unsupplied"))
        throw RuntimeError("Cannot assign to the constant " + name);
    globals_[name] = v;
}

// Names are lowered on entry because lookup searches for the name exactly as it is given, and
// expects it in lower case.
void Interp::defineBuiltin(const std::string& name, const ValueRef& v) { builtins_[lower(name)] = v; }
void Interp::defineSystemGlobal(const std::string& name, SystemGlobal g) { systemGlobals_[lower(name)] = std::move(g); }

// Finds or creates the struct, so separate bindings can add functions to the same one. The
// reference stays good as long as builtins_ keeps that entry.
StructValue& Interp::builtinStruct(const std::string& name) {
    std::string key = lower(name);
    auto b = builtins_.find(key);
    if (b != builtins_.end())
        if (auto* s = dynamic_cast<StructValue*>(b->second.get())) return *s;
    auto* s = new StructValue(name);
    builtins_[key] = ValueRef(s);
    return *s;
}

void Interp::defineNative(const std::string& name, NativeFunction fn) {
    defineBuiltin(name, ValueRef(new NativeFunctionValue(name, std::move(fn))));
}

void Interp::defineStructNative(const std::string& structName, const std::string& fnName, NativeFunction fn) {
    builtinStruct(structName).define(fnName, ValueRef(new NativeFunctionValue(fnName, std::move(fn))));
}

// ---- calls
namespace {

// Host and plug-in code may throw anything; inside the script every failure is a MAXScript error.
template <class F>
ValueRef guardedNative(std::string_view name, F&& f) {
    // The signals and script exceptions are rethrown first because the catch-all at the end would
    // turn a return or an abort passing through host code into an ordinary error, which a script's
    // try could then take.
    try {
        return f();
    } catch (MAXScriptException&) {
        throw;
    } catch (ScriptAbort&) {
        throw;
    } catch (ReturnSignal&) {
        throw;
    } catch (ExitSignal&) {
        throw;
    } catch (ContinueSignal&) {
        throw;
    } catch (MAXException& e) {
        throw RuntimeError(std::string(e.message.data()));
    } catch (std::bad_alloc&) {
        throw RuntimeError("Out of memory in " + std::string(name));
    } catch (std::exception& e) {
        throw RuntimeError(std::string(e.what()));
    } catch (...) {
        throw RuntimeError("Unknown exception in " + std::string(name));
    }
}

}  // namespace

ValueRef Interp::callValue(Value* fn, const CallArgs& args, const std::string& shownName) {
    if (auto* p = dynamic_cast<Primitive*>(fn)) return callPrimitive(*p, args);
    auto* o = asObject(fn);
    // Script functions skip guardedNative: callFunction deals with stray signals itself.
    if (auto* f = dynamic_cast<FunctionValue*>(o)) return callFunction(*f, args);
    if (o && o->isCallable()) {
        // The name only shows in an error: a plain string_view, no copy on every call.
        std::string_view name = shownName.empty() ? std::string_view(o->class_name()) : std::string_view(shownName);
        return guardedNative(name, [&] { return o->call(args); });
    }
    throw TypeError("Call needs function or class, got: " + describe(fn));
}

ValueRef Interp::callPrimitive(Primitive& p, const CallArgs& args) {
    // apply gets a copy of the list, so a primitive that writes to its argument array leaves the
    // caller's arguments alone.
    std::vector<Value*> list(args.positional);
    return guardedNative(p.name(), [&] {
        Value* r = p.apply(list.data(), static_cast<int>(list.size()));
        // A primitive may return null; scripts see undefined instead.
        return r ? ValueRef(r) : ValueRef(&undefined);
    });
}

ValueRef Interp::callFunction(FunctionValue& fn, const CallArgs& args) {
    const Node& def = fn.def();
    if (args.positional.size() != def.params.size())
        throw ArgCountError(def.name.c_str(), static_cast<int>(def.params.size()),
                            static_cast<int>(args.positional.size()));
    // Checked before anything is pushed, so deep recursion ends in a script error while the C++
    // stack still has room.
    if (callDepth_ >= maxCallDepth_) throw RuntimeError("stack overflow");
    // The body may assign something else to the function's own name and drop the last reference to
    // it; this one keeps the object until the call ends.
    Ref<FunctionValue> keep(&fn);
    struct FrameGuard {
        Interp& in;
        std::shared_ptr<const void> savedOwner;
        // The owner is moved out here and moved back by the destructor, which also runs when the
        // body throws.
        FrameGuard(Interp& i, std::shared_ptr<const void> owner) : in(i), savedOwner(std::move(i.owner_)) {
            in.owner_ = std::move(owner);
            in.frames_.emplace_back();
            in.frames_.back().scopes.emplace_back();
            ++in.callDepth_;
        }
        ~FrameGuard() {
            --in.callDepth_;
            in.frames_.pop_back();
            in.owner_ = std::move(savedOwner);
        }
    } guard(*this, fn.owner());
    frames_.back().captures = fn.captures();
    frames_.back().self = fn.self();
    // Held while defaults are evaluated, which can push more frames and scopes. That works because
    // both are deques; a vector could move its elements.
    Scope& params = frames_.back().scopes.back();
    for (std::size_t i = 0; i < def.params.size(); ++i)
        params.vars.emplace_back(lower(def.params[i]),
                                 std::make_shared<VarCell>(VarCell{ValueRef(args.positional[i])}));
    for (auto& k : def.keys) {
        Value* given = args.keyword(k.first);
        // Defaults run in the new frame from left to right, so each sees the parameters and the
        // earlier keywords. With a b:(a*2) c:(b+1), the call f 3 gives b = 6 and c = 7. A keyword
        // with neither value nor default becomes unsupplied.
        ValueRef v = given ? ValueRef(given) : k.second ? evalNode(*this, *k.second) : ValueRef(&unsupplied());
        params.vars.emplace_back(
            k.first, std::make_shared<VarCell>(VarCell{v}));  // after the default ran: it may have added locals
    }
    try {
        return evalNode(*this, *def.kids[0]);
    } catch (ReturnSignal& r) {
        return r.value;
    } catch (ExitSignal&) {
        // Stopped at the call boundary, or an exit in a function would end a loop of its caller.
        throw RuntimeError("exit outside of a loop in " + def.name);
    } catch (ContinueSignal&) {
        throw RuntimeError("continue outside of a loop in " + def.name);
    }
}

ValueRef Interp::callBody(const Node& body, const std::shared_ptr<const void>& owner, const std::string& name) {
    // No captures and no instance: the body sees its own locals and the globals.
    return callBodyIn(body, owner, nullptr, ValueRef(), name);
}

ValueRef Interp::callBodyIn(const Node& body, const std::shared_ptr<const void>& owner,
                            const std::shared_ptr<const Captures>& captures, const ValueRef& self,
                            const std::string& name) {
    if (callDepth_ >= maxCallDepth_) throw RuntimeError("stack overflow");
    // Copied, not moved: owner may refer to owner_ itself, which a move would empty before the
    // next line reads it.
    auto savedOwner = owner_;
    owner_ = owner;
    frames_.emplace_back();
    frames_.back().scopes.emplace_back();
    frames_.back().captures = captures;
    frames_.back().self = self;
    ++callDepth_;
    struct Restore {
        Interp& in;
        std::shared_ptr<const void> owner;
        ~Restore() {
            --in.callDepth_;
            in.frames_.pop_back();
            in.owner_ = owner;
        }
    } restore{*this, savedOwner};
    try {
        return evalNode(*this, body);
    } catch (ReturnSignal& r) {
        return r.value;
    } catch (ExitSignal&) {
        throw RuntimeError("exit outside of a loop in " + name);
    } catch (ContinueSignal&) {
        throw RuntimeError("continue outside of a loop in " + name);
    }
}

// ---- top-level runs
bool Interp::runGuarded(const std::function<void()>& body) {
    // Reported rather than thrown, since callers expect false for a failed run; evaluate throws at
    // the same limit.
    if (runDepth_ >= kMaxNestedRuns) {
        report("-- Runtime error: scripts nested too deeply");
        return false;
    }
    bool outer = runDepth_ == 0;
    if (outer) {
        // Only the outermost run gets a fresh budget. Nested runs draw on the same one, so a
        // callback cannot renew it.
        restartSteps();
        clearInterrupt();  // an interrupt while no script ran is for no script
    }
    ++runDepth_;
    // A nested run starts at top level: its own frame, the caller's locals out of sight.
    frames_.emplace_back();
    auto savedOwner = owner_;
    bool good = true;
    bool interrupted = false;
    std::string message;
    // A return, exit or continue that gets this far ends the run early but counts as success: good
    // stays true and nothing is printed.
    try {
        body();
    } catch (MAXScriptException& e) {
        good = false;
        message = e.what();
    } catch (ScriptInterrupt& e) {
        good = false;
        message = e.what();
        interrupted = !outer;
    } catch (ScriptAbort& e) {
        good = false;
        message = e.what();
    } catch (MAXException& e) {
        good = false;
        message = "-- Runtime error: " + std::string(e.message.data());
    } catch (ReturnSignal&) {
    } catch (ExitSignal&) {
    } catch (ContinueSignal&) {
    } catch (std::bad_alloc&) {
        good = false;
        message = "-- Runtime error: out of memory";
    } catch (std::exception& e) {
        good = false;
        message = "-- Runtime error: " + std::string(e.what());
    }
    // Frames, owner and depth are put back before report, so a sink that calls the interpreter
    // finds the state the run started from.
    owner_ = savedOwner;
    frames_.pop_back();
    --runDepth_;
    if (outer) restartSteps();  // what C++ does between runs is not charged to a script
    if (good) {
        // A nested success leaves the last error alone. An outermost success clears it, even if a
        // nested run reported one meanwhile.
        if (outer) lastError_.clear();
    } else {
        report(message);
    }
    // A nested run (a callback, a plug-in's statement) returns to C++ code that goes on: the
    // interrupt stays owed, so the run the user meant stops at its next step too.
    if (interrupted) requestInterrupt();
    return good;
}

bool Interp::runTop(std::string_view text, bool listener) {
    return runGuarded([&] {
        // Parsed inside the guarded body so that a syntax error is reported like a runtime error.
        auto prog = parseProgram(text);
        owner_ = prog;
        // The result of a text without statements.
        ValueRef last(&ok);
        for (auto& stmt : prog->root->kids) last = evalNode(*this, *stmt);
        if (listener) {
            // Printed while the run is still guarded and charged, so a huge value can exhaust the
            // budget like any other output.
            write(printed(last.get(), true));
            write("\n");
        }
    });
}

bool Interp::run(std::string_view text) { return runTop(text, false); }
bool Interp::runListener(std::string_view text) { return runTop(text, true); }

ValueRef Interp::evaluate(std::string_view text) {
    if (runDepth_ >= kMaxNestedRuns) throw RuntimeError("scripts nested too deeply");
    // Parsed before any state changes, so a syntax error leaves nothing to undo.
    auto prog = parseProgram(text);
    auto savedOwner = owner_;
    owner_ = prog;
    // A frame without scopes: the text sees and makes globals, not the locals of the code that
    // called it.
    frames_.emplace_back();
    // Counts as a run, so a runGuarded started from this text is nested and does not restart the
    // step budget.
    ++runDepth_;
    struct Restore {
        Interp& in;
        std::shared_ptr<const void> owner;
        ~Restore() {
            --in.runDepth_;
            in.frames_.pop_back();
            in.owner_ = owner;
        }
    } restore{*this, savedOwner};
    ValueRef last(&ok);
    try {
        for (auto& stmt : prog->root->kids) last = evalNode(*this, *stmt);
    } catch (ReturnSignal& r) {
        last = r.value;
    }
    return last;
}

void Interp::resetSession() {
    // Builtins and system globals stay; only what scripts made is dropped.
    globals_.clear();
    for (auto& f : onReset) f(*this);
    lastCaught.clear();
    lastError_.clear();
    ArrayValue::clearAll();
    StructInstanceValue::clearAll();
    // A local function can capture the very cell that holds it, a cycle that reference counting
    // alone never frees, so captures are cleared explicitly.
    FunctionValue::clearAllCaptures();
}

Value* CallArgs::keyword(std::string_view name) const {
    // The first match wins if a keyword is given twice. Null means not given, which callFunction
    // takes as the cue to use the default.
    for (auto& k : keywords)
        if (sameName(k.first, name)) return k.second;
    return nullptr;
}

}  // namespace maxscript

namespace maxscript {
// C++ code that calls the value directly gets the same argument check and depth limit as a script
// call.
ValueRef FunctionValue::call(const CallArgs& args) { return interp().callFunction(*this, args); }

bool PrimitiveRefValue::equals(Value* other) const {
    auto* p = dynamic_cast<PrimitiveRefValue*>(other);
    // lookup makes a new object each time, so two references to one primitive can only be matched
    // by name.
    return p && sameName(p->name_, name_);
}

ValueRef PrimitiveRefValue::call(const CallArgs& args) {
    Primitive* p = findPrimitive(lower(name_));
    if (!p) throw RuntimeError("The function " + name_ + " is no longer defined (its plug-in was unloaded)");
    return interp().callPrimitive(*p, args);
}
}  // namespace maxscript
