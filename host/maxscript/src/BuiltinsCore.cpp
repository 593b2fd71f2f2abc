// Core functions: print, format, classOf, execute, arrays and strings, MessageBox.
#ifdef _WIN32
// maxsdk defines MessageBoxA itself (the UI-automation layer records it or forwards it to
// user32); the system header's import declaration is renamed so the call binds to that one.
#define MessageBoxA korvane_system_MessageBoxA
#include <windows.h>
#undef MessageBoxA
extern "C" int WINAPI MessageBoxA(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType);
#else
#include <windows.h>
#endif

#include "MaxScriptHost.h"
#include "Values.h"

namespace maxscript {

namespace {

void wantArgs(const char* fn, const CallArgs& a, std::size_t n) {
    if (a.positional.size() != n) throw ArgCountError(fn, static_cast<int>(n), static_cast<int>(a.positional.size()));
}

StringValue& wantString(Value* v) {
    auto* s = dynamic_cast<StringValue*>(v);
    if (!s) throw ConversionError(v, "String");
    return *s;
}

ArrayValue& wantArray(Value* v) {
    auto* a = dynamic_cast<ArrayValue*>(v);
    if (!a) throw ConversionError(v, "Array");
    return *a;
}

// The to: of format and print: a string stream (the listener when not given).
StringStreamValue& wantStream(Value* v) {
    auto* s = dynamic_cast<StringStreamValue*>(v);
    if (!s) throw ConversionError(v, "StringStream");
    return *s;
}

// "%" takes the next argument in its format form; "\%" in the literal already became "%".
Value* format(const CallArgs& a) {
    if (a.positional.empty()) throw ArgCountError("format", 1, 0);
    const std::string& f = wantString(a.positional[0]).str();
    std::string out;
    std::size_t next = 1;
    for (char c : f) {
        if (c == '%' && next < a.positional.size()) {
            out += printed(a.positional[next++], false);
        } else {
            out += c;
        }
        if (out.size() > maxStringBytes()) throw RuntimeError("format: text too long");
    }
    if (Value* to = a.keyword("to")) {
        wantStream(to).append(out);
        return &ok;
    }
    WriteListener(out);
    return &ok;
}

Value* print(const CallArgs& a) {
    wantArgs("print", a, 1);
    std::string out = printed(a.positional[0], true);
    out += "\n";
    if (Value* to = a.keyword("to")) wantStream(to).append(out);
    else WriteListener(out);
    return a.positional[0];
}

Value* classOf(const CallArgs& a) {
    wantArgs("classOf", a, 1);
    Value* v = a.positional[0];
    if (auto* st = dynamic_cast<StructInstanceValue*>(v)) return &st->structDef();
    if (auto* c = dynamic_cast<ClassValue*>(v)) {
        (void)c;
        return new ClassValue("MAXClass");
    }
    return new ClassValue(v->class_name());
}

Value* messageBox(const CallArgs& a) {
    wantArgs("messageBox", a, 1);
    std::string text = printed(a.positional[0], false);
    std::string title = "MAXScript";
    if (Value* t = a.keyword("title")) title = printed(t, false);
    MessageBoxA(nullptr, text.c_str(), title.c_str(), MB_OK);
    return &ok;
}

Value* append(const CallArgs& a) {
    wantArgs("append", a, 2);
    if (auto* s = dynamic_cast<StringValue*>(a.positional[0])) {
        // Strings are values here: append gives the joined string.
        std::string joined = s->str() + wantString(a.positional[1]).str();
        return makeString(std::move(joined)).detach();
    }
    wantArray(a.positional[0]).append(ValueRef(a.positional[1]));
    return a.positional[0];
}

Value* deleteItem(const CallArgs& a) {
    wantArgs("deleteItem", a, 2);
    auto& arr = wantArray(a.positional[0]);
    int i = a.positional[1]->to_int();
    auto& items = arr.items();
    if (i < 1 || static_cast<std::size_t>(i) > items.size())
        throw RuntimeError("deleteItem: index out of range: " + std::to_string(i));
    chargeSteps(items.size() / 4);
    ValueRef gone = items[static_cast<std::size_t>(i - 1)];
    items.erase(items.begin() + (i - 1));
    refundBytes(sizeof(ValueRef));
    return a.positional[0];
}

Value* findItem(const CallArgs& a) {
    wantArgs("findItem", a, 2);
    auto& items = wantArray(a.positional[0]).items();
    chargeSteps(items.size() / 4);
    for (std::size_t i = 0; i < items.size(); ++i) {
        Value* v = items[i].get();
        bool eq = v == a.positional[1];
        if (!eq)
            if (auto* o = asObject(v)) eq = o->equals(a.positional[1]);
        if (eq) return makeInt(static_cast<long long>(i + 1)).detach();
    }
    return makeInt(0).detach();
}

Value* execute(const CallArgs& a) {
    wantArgs("execute", a, 1);
    return Evaluate(wantString(a.positional[0]).str());
}

Value* substring(const CallArgs& a) {
    wantArgs("substring", a, 3);
    const std::string& s = wantString(a.positional[0]).str();
    long long start = a.positional[1]->to_int();
    long long len = a.positional[2]->to_int();
    if (start < 1) start = 1;
    std::size_t from = static_cast<std::size_t>(start - 1);
    if (from >= s.size()) return makeString("").detach();
    std::size_t n = len < 0 ? std::string::npos : static_cast<std::size_t>(len);
    return makeString(s.substr(from, n)).detach();
}

Value* caseOf(const CallArgs& a, const char* fn, bool up) {
    wantArgs(fn, a, 1);
    std::string s = wantString(a.positional[0]).str();
    for (char& c : s)
        c = static_cast<char>(up ? std::toupper(static_cast<unsigned char>(c))
                                 : std::tolower(static_cast<unsigned char>(c)));
    return makeString(std::move(s)).detach();
}

bool wildMatch(const std::string& text, const std::string& pat, bool ignoreCase) {
    // Iterative '*' matching with one back-tracking point: linear in practice, never exponential.
    std::size_t t = 0, p = 0, star = std::string::npos, mark = 0;
    auto same = [&](char a, char b) {
        return ignoreCase ? std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b))
                          : a == b;
    };
    while (t < text.size()) {
        if (p < pat.size() && pat[p] == '\\' && p + 1 < pat.size() && same(pat[p + 1], text[t])) {
            p += 2;
            ++t;
        } else if (p < pat.size() && (pat[p] == '?' || (pat[p] != '*' && pat[p] != '\\' && same(pat[p], text[t])))) {
            ++p;
            ++t;
        } else if (p < pat.size() && pat[p] == '*') {
            star = p++;
            mark = t;
        } else if (star != std::string::npos) {
            p = star + 1;
            t = ++mark;
        } else {
            return false;
        }
    }
    while (p < pat.size() && pat[p] == '*') ++p;
    return p == pat.size();
}

Value* matchPattern(const CallArgs& a) {
    wantArgs("matchPattern", a, 1);
    Value* pat = a.keyword("pattern");
    if (!pat) throw RuntimeError("matchPattern needs pattern:");
    bool ignoreCase = true;
    if (Value* ic = a.keyword("ignoreCase")) ignoreCase = ic->to_bool();
    const std::string& text = wantString(a.positional[0]).str();
    const std::string& pattern = wantString(pat).str();
    chargeSteps(1 + text.size() / 64 + text.size() / 256 * (pattern.size() / 16));  // its worst case
    return boolValue(wildMatch(text, pattern, ignoreCase)).detach();
}

void defineCore() {
    DefineFunction("print", print);
    DefineFunction("format", format);
    DefineFunction("classOf", classOf);
    DefineFunction("messageBox", messageBox);
    DefineFunction("append", append);
    DefineFunction("deleteItem", deleteItem);
    DefineFunction("findItem", findItem);
    DefineFunction("execute", execute);
    DefineFunction("substring", substring);
    DefineFunction("toLower", [](const CallArgs& a) { return caseOf(a, "toLower", false); });
    DefineFunction("toUpper", [](const CallArgs& a) { return caseOf(a, "toUpper", true); });
    DefineFunction("matchPattern", matchPattern);
    DefineFunction("getCurrentException", [](const CallArgs& a) {
        wantArgs("getCurrentException", a, 0);
        return makeString(CaughtError()).detach();
    });
    for (const char* cls : {"String", "Integer", "Float", "Name", "Array", "BooleanClass", "UndefinedClass", "OkClass",
                            "MAXScriptFunction", "Primitive", "MAXClass"})
        DefineValue(cls, new ClassValue(cls));
    // The class is its constructor: stringStream "initial text".
    DefineValue("StringStream", new ClassValue("StringStream", [](const CallArgs& a) -> Value* {
                    wantArgs("StringStream", a, 1);
                    return new StringStreamValue(wantString(a.positional[0]).str());
                }));
}

FunctionLibrary library(defineCore);

}  // namespace

}  // namespace maxscript
