// MAXScript as plug-ins see it: values and their conversions, ok/undefined, primitives, errors.
#pragma once

#include <exception>
#include <string>

class Interface;
class INode;

// Base of every MAXScript value. The interpreter counts references to the values it holds;
// ok, undefined, true, false and primitives are never freed. A body may return a value it made
// with new (the interpreter takes it over), one of its arguments, or one of the globals below.
class Value {
public:
    Value() = default;
    Value(const Value&) = delete;
    Value& operator=(const Value&) = delete;
    virtual ~Value();

    // MAXScript's class name of the value: "String", "Integer", "UndefinedClass", "Box", ...
    virtual const char* class_name() const = 0;

    // Conversions throw ConversionError for a value of the wrong kind.
    virtual const char* to_string();
    virtual INode* to_node();
    virtual int to_int();
    virtual float to_float();
    virtual bool to_bool();

    // Reference counting used by the interpreter (a value made immortal is never freed).
    void retain() {
        if (!immortal_) ++refs_;
    }
    void release() {
        if (!immortal_ && --refs_ <= 0) delete this;
    }
    // Drops a reference without freeing: the value goes to a new owner (a body's result).
    void disown() {
        if (!immortal_) --refs_;
    }
    void make_immortal() { immortal_ = true; }
    bool is_immortal() const { return immortal_; }
    int ref_count() const { return refs_; }

private:
    int refs_ = 0;
    bool immortal_ = false;
};

extern Value& ok;
extern Value& undefined;
extern Value& true_value;
extern Value& false_value;

// The host interface that script primitives use; set when the interpreter starts.
extern Interface* MAXScript_interface;

// Every MAXScript error: what() is the text the listener prints, "-- " included.
class MAXScriptException : public std::exception {
public:
    explicit MAXScriptException(std::string message) : message_(std::move(message)) {}
    const char* what() const noexcept override { return message_.c_str(); }
    const std::string& message() const { return message_; }

private:
    std::string message_;
};

// "-- Argument count error: <fn> wanted <wanted>, got <got>"
class ArgCountError : public MAXScriptException {
public:
    ArgCountError(const char* fn, int wanted, int got);
};

// "-- Unable to convert: <value> to type: <type>"
class ConversionError : public MAXScriptException {
public:
    ConversionError(Value* value, const char* type);
};

// "-- Type error: <text>"
class TypeError : public MAXScriptException {
public:
    explicit TypeError(const std::string& text);
};

// "-- Runtime error: <text>": the error a plug-in raises for anything else.
class RuntimeError : public MAXScriptException {
public:
    explicit RuntimeError(const std::string& text);
};

[[noreturn]] void throw_runtime_error(const char* text);

using PrimitiveBody = Value* (*)(Value** arg_list, int count);

// A global MAXScript function with a C++ body. Constructing one registers its name (at any
// time, also before the interpreter starts); destroying it removes the name again.
class Primitive : public Value {
public:
    Primitive(const char* name, PrimitiveBody body, int flags = 0);
    ~Primitive() override;

    const char* class_name() const override { return "Primitive"; }
    const char* name() const { return name_.c_str(); }
    int flags() const { return flags_; }
    Value* apply(Value** arg_list, int count) const { return body_(arg_list, count); }

private:
    std::string name_;
    PrimitiveBody body_;
    int flags_;
};
