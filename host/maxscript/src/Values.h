// Values: the MAXScript value kinds of the interpreter and the operations every kind offers.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "MaxScriptHost.h"
#include "Ref.h"

namespace maxscript {

struct Node;

// What the interpreter asks of a value beyond the plug-in conversions. Defaults say "no such
// operation"; the evaluator turns a null answer into MAXScript's error for it.
class ScriptValue : public Value {
public:
    // Property read; null when the value has no such property (name is lower-case).
    virtual ValueRef getProperty(const std::string& name);
    // Property write; false when the value has no such property.
    virtual bool setProperty(const std::string& name, const ValueRef& v);
    // Collections: element count, element i (from 0), element write.
    virtual bool isCollection() const { return false; }
    virtual std::size_t count() { return 0; }
    virtual ValueRef item(std::size_t i) { return nullptr; }
    virtual bool setItem(std::size_t i, const ValueRef& v) { return false; }
    // Calls: functions, classes (constructors) and struct members.
    virtual bool isCallable() const { return false; }
    virtual ValueRef call(const CallArgs& args);
    // Printed forms: as `print` writes it and as `format` writes it.
    virtual void printTo(std::string& out, bool quoted, int depth) const;
    // Equality for ==; the default compares identity.
    virtual bool equals(Value* other) const { return other == this; }
};

class UndefinedValue final : public ScriptValue {
public:
    const char* class_name() const override { return "UndefinedClass"; }
    void printTo(std::string& out, bool, int) const override { out += "undefined"; }
};

class OkValue final : public ScriptValue {
public:
    const char* class_name() const override { return "OkClass"; }
    void printTo(std::string& out, bool, int) const override { out += "OK"; }
};

class UnsuppliedValue final : public ScriptValue {
public:
    const char* class_name() const override { return "UnsuppliedClass"; }
    void printTo(std::string& out, bool, int) const override { out += "unsupplied"; }
};

class BoolValue final : public ScriptValue {
public:
    explicit BoolValue(bool b) : b_(b) {}
    const char* class_name() const override { return "BooleanClass"; }
    bool to_bool() override { return b_; }
    void printTo(std::string& out, bool, int) const override { out += b_ ? "true" : "false"; }
    bool value() const { return b_; }

private:
    bool b_;
};

class IntegerValue final : public ScriptValue {
public:
    explicit IntegerValue(long long v) : v_(v) {}
    const char* class_name() const override { return "Integer"; }
    int to_int() override;
    float to_float() override { return static_cast<float>(v_); }
    void printTo(std::string& out, bool, int) const override { out += std::to_string(v_); }
    bool equals(Value* other) const override;
    long long value() const { return v_; }

private:
    long long v_;
};

class FloatValue final : public ScriptValue {
public:
    explicit FloatValue(double v) : v_(v) {}
    const char* class_name() const override { return "Float"; }
    int to_int() override;
    float to_float() override { return static_cast<float>(v_); }
    void printTo(std::string& out, bool, int) const override;
    bool equals(Value* other) const override;
    double value() const { return v_; }

private:
    double v_;
};

// Strings count their bytes against the interpreter's memory bound.
class StringValue final : public ScriptValue {
public:
    explicit StringValue(std::string s);
    ~StringValue() override;
    const char* class_name() const override { return "String"; }
    const char* to_string() override { return s_.c_str(); }
    ValueRef getProperty(const std::string& name) override;
    bool isCollection() const override { return true; }
    std::size_t count() override { return s_.size(); }
    ValueRef item(std::size_t i) override;
    void printTo(std::string& out, bool quoted, int) const override;
    bool equals(Value* other) const override;
    const std::string& str() const { return s_; }

private:
    std::string s_;
};

// A string stream: what format and print write to with to:. Its bytes count against the
// memory bound and its size against the string bound, as a string's do.
class StringStreamValue final : public ScriptValue {
public:
    explicit StringStreamValue(std::string s);
    ~StringStreamValue() override;
    const char* class_name() const override { return "StringStream"; }
    void printTo(std::string& out, bool quoted, int) const override;
    void append(std::string_view text);
    const std::string& str() const { return s_; }

private:
    std::string s_;
};

class NameValue final : public ScriptValue {
public:
    explicit NameValue(std::string s) : s_(std::move(s)) {}
    const char* class_name() const override { return "Name"; }
    const char* to_string() override { return s_.c_str(); }
    void printTo(std::string& out, bool quoted, int) const override;
    bool equals(Value* other) const override;  // case-insensitive
    const std::string& str() const { return s_; }

private:
    std::string s_;
};

// Arrays are kept on a list of live arrays so that Reset can break reference cycles.
class ArrayValue final : public ScriptValue {
public:
    ArrayValue();
    ~ArrayValue() override;
    const char* class_name() const override { return "Array"; }
    ValueRef getProperty(const std::string& name) override;
    bool isCollection() const override { return true; }
    std::size_t count() override { return items_.size(); }
    ValueRef item(std::size_t i) override { return i < items_.size() ? items_[i] : nullptr; }
    bool setItem(std::size_t i, const ValueRef& v) override;
    void printTo(std::string& out, bool quoted, int depth) const override;
    void append(const ValueRef& v);
    std::vector<ValueRef>& items() { return items_; }
    void clear();
    static void clearAll();  // empties every live array

private:
    std::vector<ValueRef> items_;
    ArrayValue* prev_ = nullptr;
    ArrayValue* next_ = nullptr;
};

// A local variable's storage, shared by its block and every function that captured it, so a
// function made in a block still reads and writes the block's variables after the block ended.
struct VarCell {
    ValueRef v;
};
using CellRef = std::shared_ptr<VarCell>;
// The variables a definition saw where it was made, nearest first.
using Captures = std::vector<std::pair<std::string, CellRef>>;

class StructInstanceValue;

// A function written in MAXScript: its definition, the locals it captured, and for a struct's
// member function the instance whose members it reads and writes.
class FunctionValue final : public ScriptValue {
public:
    FunctionValue(std::shared_ptr<const Node> def, std::shared_ptr<const void> owner,
                  std::shared_ptr<const Captures> captures = nullptr, ValueRef self = ValueRef());
    ~FunctionValue() override;
    const char* class_name() const override { return "MAXScriptFunction"; }
    bool isCallable() const override { return true; }
    ValueRef call(const CallArgs& args) override;
    void printTo(std::string& out, bool, int) const override;
    const Node& def() const { return *def_; }
    const std::shared_ptr<const void>& owner() const { return owner_; }
    const std::shared_ptr<const Captures>& captures() const { return captures_; }
    const ValueRef& self() const { return self_; }
    // A function kept in a variable it captured is a cycle: Reset breaks every such cycle by
    // dropping what the live functions captured.
    static void clearAllCaptures();

private:
    std::shared_ptr<const Node> def_;
    std::shared_ptr<const void> owner_;  // keeps the syntax tree the definition lives in
    std::shared_ptr<const Captures> captures_;
    ValueRef self_;
};

// struct Name (member, member = default, fn f = ...): a constructor. Positional arguments fill
// the data members in order, keywords by name; the rest take their defaults (or undefined).
class StructDefValue final : public ScriptValue {
public:
    StructDefValue(std::shared_ptr<const Node> def, std::shared_ptr<const void> owner,
                   std::shared_ptr<const Captures> captures);
    const char* class_name() const override { return "StructDef"; }
    bool isCallable() const override { return true; }
    ValueRef call(const CallArgs& args) override;
    void printTo(std::string& out, bool, int) const override;
    const Node& def() const { return *def_; }
    const std::string& name() const;
    const std::shared_ptr<const void>& owner() const { return owner_; }
    const std::shared_ptr<const Captures>& captures() const { return captures_; }

private:
    std::shared_ptr<const Node> def_;
    std::shared_ptr<const void> owner_;
    std::shared_ptr<const Captures> captures_;
};

// An instance of a struct. Member functions are made bound to the instance when read, so the
// instance holds no reference to itself through them. Live instances are listed so that Reset
// can break cycles made through data members.
class StructInstanceValue final : public ScriptValue {
public:
    explicit StructInstanceValue(Ref<StructDefValue> def);
    ~StructInstanceValue() override;
    const char* class_name() const override;
    ValueRef getProperty(const std::string& name) override;
    bool setProperty(const std::string& name, const ValueRef& v) override;
    void printTo(std::string& out, bool quoted, int depth) const override;
    StructDefValue& structDef() const { return *def_; }
    // The data member's storage (null for none and for a member function).
    ValueRef* dataMember(const std::string& lowerName);
    // A member function bound to this instance, or null.
    ValueRef method(const std::string& lowerName);
    static void clearAll();

private:
    struct Member {
        std::string name;
        ValueRef value;
        const Node* fn = nullptr;  // a member function not overwritten by data
    };
    friend class StructDefValue;
    Ref<StructDefValue> def_;
    std::vector<Member> members_;
};

// A function with a C++ body defined by the host.
class NativeFunctionValue final : public ScriptValue {
public:
    NativeFunctionValue(std::string name, NativeFunction fn) : name_(std::move(name)), fn_(std::move(fn)) {}
    const char* class_name() const override { return "Primitive"; }
    bool isCallable() const override { return true; }
    ValueRef call(const CallArgs& args) override;
    void printTo(std::string& out, bool, int) const override { out += name_ + "()"; }
    const std::string& name() const { return name_; }

private:
    std::string name_;
    NativeFunction fn_;
};

// A plug-in's primitive as scripts hold it: by name, found again at each call, so that a value
// kept in a variable or a callback never outlives the module that defined the function.
class PrimitiveRefValue final : public ScriptValue {
public:
    explicit PrimitiveRefValue(std::string name) : name_(std::move(name)) {}
    const char* class_name() const override { return "Primitive"; }
    bool isCallable() const override { return true; }
    ValueRef call(const CallArgs& args) override;
    void printTo(std::string& out, bool, int) const override { out += name_ + "()"; }
    bool equals(Value* other) const override;

private:
    std::string name_;
};

// A named group of functions and values: callbacks, menuMan, maxOps, macros, host...
class StructValue final : public ScriptValue {
public:
    explicit StructValue(std::string name) : name_(std::move(name)) {}
    const char* class_name() const override { return "StructDef"; }
    ValueRef getProperty(const std::string& name) override;
    void printTo(std::string& out, bool, int) const override { out += name_; }
    void define(const std::string& name, const ValueRef& v);
    void clear() { members_.clear(); }

private:
    std::string name_;
    std::vector<std::pair<std::string, ValueRef>> members_;
};

// A class as a value: what classOf gives; node classes construct when called.
class ClassValue final : public ScriptValue {
public:
    ClassValue(std::string name, NativeFunction construct = nullptr)
        : name_(std::move(name)), construct_(std::move(construct)) {}
    const char* class_name() const override { return "MAXClass"; }
    bool isCallable() const override { return static_cast<bool>(construct_); }
    ValueRef call(const CallArgs& args) override;
    void printTo(std::string& out, bool, int) const override { out += name_; }
    bool equals(Value* other) const override;
    const std::string& name() const { return name_; }

private:
    std::string name_;
    NativeFunction construct_;
};

// Helpers shared by the evaluator and the built-in functions.
std::string lower(std::string_view s);
bool sameName(std::string_view a, std::string_view b);
std::string printed(Value* v, bool quoted);
ValueRef makeInt(long long n);
ValueRef makeFloat(double d);
ValueRef makeString(std::string s);
ValueRef makeName(std::string s);
ValueRef boolValue(bool b);
ScriptValue* asObject(Value* v);  // every value but a Primitive is an ScriptValue
bool isUndefined(Value* v);
Value& unsupplied();
bool isNumber(Value* v);
double numberOf(Value* v);
std::string describe(Value* v);  // a short printed form for error messages

// The primitive registered under a lower-case name, or null.
Primitive* findPrimitive(const std::string& lowerName);

// Ends the whole run: not a MAXScript error, so `try` does not catch it.
class ScriptAbort : public std::exception {
public:
    explicit ScriptAbort(std::string m) : m_(std::move(m)) {}
    const char* what() const noexcept override { return m_.c_str(); }

private:
    std::string m_;
};

// The user interrupted the run: ends it as a spent budget does, with MAXScript's own message.
class ScriptInterrupt : public ScriptAbort {
public:
    ScriptInterrupt() : ScriptAbort("** interrupted **") {}
};

// Work of one run, counted in evaluation steps: code that copies or walks data in bulk charges
// for it so that the step budget bounds time too. Throws when the budget is spent.
void chargeSteps(std::uint64_t steps);
void setStepBudgetLimit(std::uint64_t budget);  // 0: no bound
void restartSteps();
// The user's interrupt (Esc in the real listener, SIGINT in maxhost): the next step of the
// running script ends the whole top-level run with ScriptInterrupt.
void requestInterrupt() noexcept;
bool interruptPending() noexcept;
void clearInterrupt() noexcept;

// Memory bound of strings and arrays, counted over every live value.
void chargeBytes(std::size_t bytes);
void refundBytes(std::size_t bytes) noexcept;
void setMemoryLimit(std::size_t bytes);
std::size_t maxStringBytes();
void setMaxStringBytes(std::size_t n);
void setMaxArrayItems(std::size_t n);

}  // namespace maxscript
