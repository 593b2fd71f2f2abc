// A strict JSON parser for checking vrmesh's output: rejects anything RFC 8259 does not allow.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace testjson {

struct Value {
    enum Kind { Null, Bool, Number, String, Array, Object } kind = Null;
    bool boolean = false;
    std::string text;  // the number's literal text, or the decoded string
    std::vector<Value> items;
    std::vector<std::string> names;  // object member names, in order
    std::vector<Value> members;      // the matching values

    // The member of that name; fails the calling test (and returns a null value) when absent.
    const Value& operator[](const std::string& name) const;
    const Value& operator[](std::size_t index) const;
    bool Has(const std::string& name) const;
    double AsDouble() const;
    unsigned long long AsUnsigned() const;
    long long AsSigned() const;
};

// Parses the whole text; on failure returns false and says where in `error`.
bool Parse(const std::string& text, Value* out, std::string* error);

}  // namespace testjson
