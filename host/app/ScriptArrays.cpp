// Arrays for host functions, built by the interpreter from array literal text.
//
// maxscript::MakeArray frees the array it builds before returning it (its own reference is
// dropped after the hand-over), so it cannot be used. Instead the array is written as a literal,
// the interpreter evaluates it into a call of host.keepResult, which holds on to it, and the
// host function hands that value on as its result.
#include "ScriptArrays.h"

#include "ScenePrinter.h"

#include "maxscript_host.h"

namespace maxhost {
namespace {

Value* g_kept = nullptr;  // the last array given to host.keepResult, with one reference held

Value* FromLiteral(const std::string& items) {
    if (g_kept) g_kept->release();
    g_kept = nullptr;
    if (!maxscript::RunString("host.keepResult #(" + items + ")") || !g_kept)
        throw RuntimeError("cannot build the result array: " + maxscript::LastError());
    Value* v = g_kept;
    g_kept = nullptr;
    v->disown();  // the reference goes to the caller of the host function
    return v;
}

}  // namespace

void DefineArrayHelper() {
    maxscript::DefineStructFunction("host", "keepResult", [](const maxscript::CallArgs& args) -> Value* {
        if (args.positional.size() != 1) throw ArgCountError("host.keepResult", 1, static_cast<int>(args.positional.size()));
        Value* v = args.positional[0];
        v->retain();
        if (g_kept) g_kept->release();
        g_kept = v;
        return &ok;
    });
}

Value* StringArray(const std::vector<std::string>& items) {
    std::string text;
    for (const std::string& s : items) {
        if (!text.empty()) text += ", ";
        text += QuotedName(s);  // a MAXScript string literal
    }
    return FromLiteral(text);
}

Value* IntegerArray(const std::vector<int>& items) {
    std::string text;
    for (int i : items) {
        if (!text.empty()) text += ", ";
        text += std::to_string(i);
    }
    return FromLiteral(text);
}

}  // namespace maxhost
