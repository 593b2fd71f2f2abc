// JSON parsing for the tests through nlohmann's strict parser (RFC 8259: no NaN, no comments, no
// trailing text), into the tests' own Value tree, numbers keeping their literal text.
#include "JsonCheck.h"

#include <nlohmann/json.hpp>

namespace testjson {
namespace {

// Builds Values as the parser reports them, so that numbers keep the text they were written as.
class Builder : public nlohmann::json_sax<nlohmann::json> {
public:
    Value root;

    bool null() override { return Add(Value{}); }
    bool boolean(bool b) override {
        Value v;
        v.kind = Value::Bool;
        v.boolean = b;
        return Add(std::move(v));
    }
    bool number_integer(number_integer_t n) override { return Number(std::to_string(n)); }
    bool number_unsigned(number_unsigned_t n) override { return Number(std::to_string(n)); }
    bool number_float(number_float_t, const string_t& text) override { return Number(text); }
    bool string(string_t& s) override {
        Value v;
        v.kind = Value::String;
        v.text = s;
        return Add(std::move(v));
    }
    bool binary(binary_t&) override { return false; }
    bool start_object(std::size_t) override { return Open(Value::Object); }
    bool key(string_t& name) override {
        stack.back()->names.push_back(name);
        return true;
    }
    bool end_object() override { return Close(); }
    bool start_array(std::size_t) override { return Open(Value::Array); }
    bool end_array() override { return Close(); }
    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& e) override {
        error = std::string(e.what()) + " (byte " + std::to_string(position) + ")";
        return false;
    }

    std::string error;

private:
    bool Number(const std::string& text) {
        Value v;
        v.kind = Value::Number;
        v.text = text;
        return Add(std::move(v));
    }
    // Places a finished value in its parent (or as the root) and returns where it now lives.
    Value* Place(Value&& v) {
        if (stack.empty()) {
            root = std::move(v);
            return &root;
        }
        Value* parent = stack.back();
        if (parent->kind == Value::Array) {
            parent->items.push_back(std::move(v));
            return &parent->items.back();
        }
        parent->members.push_back(std::move(v));
        return &parent->members.back();
    }
    bool Add(Value&& v) {
        Place(std::move(v));
        return true;
    }
    bool Open(Value::Kind kind) {
        Value v;
        v.kind = kind;
        stack.push_back(Place(std::move(v)));
        return true;
    }
    bool Close() {
        stack.pop_back();
        return true;
    }
    // Open containers, innermost last. A child is added only to the innermost, so the addresses
    // of the outer ones do not move while it is open.
    std::vector<Value*> stack;
};

}  // namespace

bool Parse(const std::string& text, Value* out, std::string* error) {
    Builder builder;
    if (!nlohmann::json::sax_parse(text, &builder)) {
        if (error) *error = builder.error.empty() ? "not JSON" : builder.error;
        return false;
    }
    *out = std::move(builder.root);
    return true;
}

}  // namespace testjson
