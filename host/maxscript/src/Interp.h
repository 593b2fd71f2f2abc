// Interp: the interpreter state (variables, scopes, bounds, listener) and the evaluator.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Ast.h"
#include "Parser.h"
#include "Values.h"

namespace maxscript {

// Control transfers of return, exit and continue (not errors; `try` lets them pass).
struct ReturnSignal {
    ValueRef value;
};
struct ExitSignal {};
struct ContinueSignal {};

class Interp;

// A system global read (and maybe written) through functions: objects, selection, ...
struct SystemGlobal {
    std::function<ValueRef(Interp&)> get;
    std::function<void(Interp&, const ValueRef&)> set;  // empty: read-only
};

class Interp {
public:
    Interp();
    ~Interp();

    // Runs a whole text at top level; uncaught errors are printed and give false.
    bool run(std::string_view text);
    // Runs one listener entry and prints its value.
    bool runListener(std::string_view text);
    // Evaluates a text and returns its value; errors propagate (used by `execute`).
    ValueRef evaluate(std::string_view text);
    // Runs a text as a callback or macro body: like run, the error printed, false on error.
    bool runGuarded(const std::function<void()>& body);
    void resetSession();

    // ---- output
    void write(std::string_view text);
    void writeUncharged(std::string_view text);
    void setSink(std::function<void(std::string_view)> sink) { sink_ = std::move(sink); }
    const std::string& lastError() const { return lastError_; }

    // ---- names
    ValueRef lookup(const std::string& lowerName);
    void assignVar(const std::string& lowerName, const ValueRef& v);
    void setGlobal(const std::string& lowerName, const ValueRef& v);
    void defineBuiltin(const std::string& name, const ValueRef& v);  // survives resets
    void defineSystemGlobal(const std::string& name, SystemGlobal g);
    StructValue& builtinStruct(const std::string& name);
    void defineNative(const std::string& name, NativeFunction fn);
    void defineStructNative(const std::string& structName, const std::string& fnName, NativeFunction fn);

    // ---- calls
    ValueRef callValue(Value* fn, const CallArgs& args, const std::string& shownName);
    ValueRef callFunction(FunctionValue& fn, const CallArgs& args);
    ValueRef callPrimitive(Primitive& p, const CallArgs& args);
    // Runs a body (a macro's) in a frame of its own, as a function without parameters.
    ValueRef callBody(const Node& body, const std::shared_ptr<const void>& owner, const std::string& name);
    // The same with captured variables and a struct instance in sight (a member's default).
    ValueRef callBodyIn(const Node& body, const std::shared_ptr<const void>& owner,
                        const std::shared_ptr<const Captures>& captures, const ValueRef& self, const std::string& name);
    // The variables a definition made here captures: the locals in sight in this frame and what
    // this frame itself captured. Null at the top level of a run (only globals are in sight).
    std::shared_ptr<const Captures> captureHere();
    const ValueRef& currentSelf() const { return frames_.back().self; }

    // ---- bounds
    void setStepBudget(std::uint64_t steps) { setStepBudgetLimit(steps); }
    void setMaxCallDepth(int d) { maxCallDepth_ = d; }
    void step() { chargeSteps(1); }

    // ---- hooks filled by the host bindings
    std::function<ValueRef(Interp&, const std::string& pattern)> resolvePath;
    // Names the host knows beyond the fixed ones (classes of the registry, V-Ray's functions).
    std::function<ValueRef(Interp&, const std::string& lowerName)> dynamicLookup;
    std::function<ValueRef(Interp&, const Node& def, const std::shared_ptr<const void>& owner)> defineMacro;
    std::function<ValueRef(Interp&, const std::vector<std::string>& words)> maxCommand;
    std::vector<std::function<void(Interp&)>> onReset;  // run by resetSession

    std::string lastCaught;  // message of the error the last catch took

private:
    friend struct Eval;
    // Deques: frames and scopes are pushed while code holds references to the ones below.
    struct Scope {
        std::vector<std::pair<std::string, CellRef>> vars;
    };
    // A call's frame: its scopes, what its function captured, and the struct instance of a
    // member function (its members read and written as variables). A run's frame has no scope
    // at its top level, where names are global.
    struct Frame {
        std::deque<Scope> scopes;
        std::shared_ptr<const Captures> captures;
        ValueRef self;
    };
    static ValueRef* findInFrame(Frame& f, const std::string& name);

    ValueRef* findLocal(const std::string& name);
    void declareLocal(const std::string& name, const ValueRef& v);
    // Makes the local that assigning a new name here would make, before the definition that
    // gets the name captures what is in sight: a local function's body then sees itself.
    void declareForDefinition(const std::string& name);
    bool runTop(std::string_view text, bool listener);
    void report(const std::string& message);

    std::map<std::string, ValueRef> globals_;
    std::map<std::string, ValueRef> builtins_;
    std::map<std::string, SystemGlobal> systemGlobals_;
    std::deque<Frame> frames_;
    std::shared_ptr<const void> owner_;  // the parsed text now running (keeps function bodies alive)
    std::function<void(std::string_view)> sink_;
    std::string lastError_;
    int runDepth_ = 0;
    int evalDepth_ = 0;
    int callDepth_ = 0;
    int maxCallDepth_ = 200;
};

ValueRef evalNode(Interp& in, const Node& n);

// The one interpreter of the process, made on first use.
Interp& interp();

// Host bindings install their functions through registrars run when the interpreter is made.
using Registrar = void (*)(Interp&);
struct RegisterBindings {
    explicit RegisterBindings(Registrar r);
};

}  // namespace maxscript
