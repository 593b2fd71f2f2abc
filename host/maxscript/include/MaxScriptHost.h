// The embedding interface of the MAXScript interpreter: for the host program and for tests.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "maxscript.h"

namespace maxscript {

// Arguments of a call to a function defined from C++: positional values and keyword values
// (keyword names lower-case, without the colon). The values live for the duration of the call.
struct CallArgs {
    std::vector<Value*> positional;
    std::vector<std::pair<std::string, Value*>> keywords;
    // The keyword's value, or null when it was not given (names compare case-insensitively).
    Value* keyword(std::string_view name) const;
};

// A function defined from C++. Returns a value as a primitive body does (new, argument or global).
using NativeFunction = std::function<Value*(const CallArgs&)>;

// Creates the interpreter if needed and installs it as the host's script engine
// (maxsdk::SetScriptEngine). Idempotent; the interpreter also installs itself when the host
// library loads.
void Start();
// Drops every global variable, function, macro script and callback of the running session and
// the menus kept in memory; primitives and functions defined from C++ stay.
void Reset();

// Runs the text to its end. False when an uncaught error ended it; the error is on the listener.
bool RunString(std::string_view text);
// Runs a script file; a file that cannot be read is an error on the listener.
bool RunFile(const std::string& path);
// Runs one listener entry and prints its value as the listener does.
bool RunListenerLine(std::string_view text);
// The message of the last uncaught error ("-- ..."), empty when the last run succeeded.
const std::string& LastError();

// Where listener output goes: a stream, or a callback; null restores standard output.
void SetOutput(std::ostream* out);
void SetOutputSink(std::function<void(std::string_view)> sink);

// Global functions and struct members ("host.queueOpenFile") defined from C++.
void DefineFunction(const std::string& name, NativeFunction fn);
void DefineStructFunction(const std::string& structName, const std::string& fnName, NativeFunction fn);

// A global value defined from C++ (a class, a constant); like the functions it survives Reset().
void DefineValue(const std::string& name, Value* v);

// A read-only global computed at each read (objects, selection); get returns a value as a
// function defined from C++ does.
void DefineSystemGlobal(const std::string& name, std::function<Value*()> get);

// What the language leaves to the host, each answer a value as a function defined from C++
// returns it: the value of a path name ($Box001, $Tree/*, $ alone: the pattern empty); the value
// of a name nothing else defines (lower-case; null: none, so it reads as undefined); and the
// `max <words>` statements.
void SetPathResolver(std::function<Value*(const std::string& pattern)> resolve);
void SetNameResolver(std::function<Value*(const std::string& lowerName)> resolve);
void SetMaxCommandHandler(std::function<Value*(const std::vector<std::string>& words)> run);

// A `macroscript` definition as the host receives it: the macro's name, its keywords in the
// order written (names lower-case), and its body as a function without arguments. A keyword's
// text (its value in the form format writes) is evaluated when asked for, while the handler
// runs, so a keyword the host does not take is never evaluated.
struct MacroDefinition {
    std::string name;
    std::vector<std::string> keywordNames;
    std::function<std::string(std::size_t index)> keywordText;
    Value* body;
};
// Takes the definitions; its answer is the statement's value. Without one a definition is a
// runtime error.
void SetMacroHandler(std::function<Value*(const MacroDefinition&)> define);
// Calls fn inside the running script, as the script's own call would: its errors propagate.
Value* CallFunction(Value* fn, const CallArgs& args);

// A library of functions defined from C++: its define function runs once, when the interpreter
// is made (at once when it already is), and defines them with the two calls above. Construct
// one at namespace scope; it may be constructed before the interpreter exists.
struct FunctionLibrary {
    explicit FunctionLibrary(void (*define)());
};
// Runs at every Reset(), after the session's variables are gone: for a library's own state.
void OnReset(std::function<void()> fn);
// Writes on the listener, counted against the running script's step budget as its output is.
void WriteListener(std::string_view text);
// Calls fn without arguments as a run of its own, as the host runs an event's callback: an
// uncaught error ends that run and is printed on the listener; false then.
bool RunFunction(Value* fn, const std::string& shownName);
// Evaluates text inside the running script (MAXScript's execute) and returns its value, taken
// over as a function's result; its errors propagate to that script.
Value* Evaluate(std::string_view text);
// The message of the error the last `catch` took (getCurrentException), empty before any.
const std::string& CaughtError();

// Bounds of one run, so that untrusted text cannot hang or exhaust the process: evaluation steps
// per top-level run (0: no bound), call depth and the size of strings and arrays.
void SetStepBudget(std::uint64_t steps);
void SetMaxCallDepth(int depth);
void SetMaxStringBytes(std::size_t bytes);
void SetMaxArrayItems(std::size_t items);
// All strings and arrays alive together (default 512 MB).
void SetMaxScriptMemory(std::size_t bytes);

// The user's interrupt, as Esc in the real listener: the running script stops at its next
// step with "** interrupted **" (not catchable by try) and the next script or listener entry
// runs. Async-signal-safe and callable from any thread; an interrupt while no script runs is
// dropped when the next one starts.
void RequestInterrupt() noexcept;
// True while an interrupt waits for a script step to take it (async-signal-safe).
bool InterruptPending() noexcept;

// The per-user file in which menuMan keeps registered menu contexts and the items added to the
// viewport quad menus across launches. Default: "maxhost-menus.ini" in the parent folder of the
// host's start-up scripts folder (GetDir(16)). Empty: keep nothing on disk.
void SetMenuSettingsFile(const std::string& path);
void UseDefaultMenuSettingsFile();
std::string MenuSettingsFile();

// Titles of the items of menu `menuIndex` (from 1) of the viewport quad menu `quadName`
// ("nonePressed"); a separator reads "-".
std::vector<std::string> QuadMenuItems(const std::string& quadName, int menuIndex);

// Values for functions defined from C++ (the interpreter takes them over when returned).
Value* MakeString(std::string_view text);
Value* MakeInteger(long long n);
Value* MakeBool(bool b);
Value* MakeName(std::string_view name);
Value* MakeArray(const std::vector<Value*>& items);
// The items of an array value, in order (the array keeps them alive); false when v is no array.
bool ArrayItems(Value* v, std::vector<Value*>* items);
Value* MakeNode(INode* node);
// The value as `print` writes it (strings quoted) and as `format` writes it (no quotes).
std::string PrintForm(Value* v);
std::string FormatForm(Value* v);

}  // namespace maxscript
