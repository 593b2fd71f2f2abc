// Values: the basic kinds (numbers, strings, names, arrays, structs), their printed forms, the
// singletons and the memory bound.
#include "Values.h"

#include <algorithm>
#include <set>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "Ast.h"

// ---- the plug-in side of Value
Value::~Value() = default;
const char* Value::to_string() { throw ConversionError(this, "String"); }
INode* Value::to_node() { throw ConversionError(this, "node"); }
int Value::to_int() { throw ConversionError(this, "Integer"); }
float Value::to_float() { throw ConversionError(this, "Float"); }
bool Value::to_bool() { throw ConversionError(this, "Boolean"); }

namespace maxscript {

namespace {

Value* immortal(Value* v) {
    v->make_immortal();
    return v;
}

std::size_t g_bytes = 0;
std::size_t g_limit = std::size_t(512) << 20;
std::size_t g_maxString = std::size_t(64) << 20;
std::size_t g_maxArray = std::size_t(4) << 20;
ArrayValue* g_arrays = nullptr;

// Values released while an array is being destroyed wait here, so that freeing a deeply nested
// array does not recurse once per level.
std::vector<Value*>& pendingReleases() {
    static auto* v = new std::vector<Value*>;
    return *v;
}
bool g_draining = false;

}  // namespace

namespace {
std::uint64_t g_steps = 0;
std::uint64_t g_budget = 0;
}  // namespace

namespace {
// Set from a signal handler or another thread (the console's control handler): lock-free, so
// setting it is async-signal-safe.
std::atomic<bool> g_interrupt{false};
static_assert(std::atomic<bool>::is_always_lock_free);
}  // namespace

void requestInterrupt() noexcept { g_interrupt.store(true, std::memory_order_relaxed); }
bool interruptPending() noexcept { return g_interrupt.load(std::memory_order_relaxed); }
void clearInterrupt() noexcept { g_interrupt.store(false, std::memory_order_relaxed); }

void chargeSteps(std::uint64_t steps) {
    if (g_interrupt.load(std::memory_order_relaxed)) {
        clearInterrupt();
        throw ScriptInterrupt();
    }
    if (steps == 0) return;
    g_steps += steps;
    if (g_budget && g_steps > g_budget) throw ScriptAbort("-- Runtime error: script step limit exceeded");
}
void setStepBudgetLimit(std::uint64_t budget) { g_budget = budget; }
void restartSteps() { g_steps = 0; }

void chargeBytes(std::size_t bytes) {
    if (bytes > g_limit || g_bytes > g_limit - bytes)
        throw RuntimeError("Out of script memory (strings and arrays are bounded)");
    g_bytes += bytes;
}
void refundBytes(std::size_t bytes) noexcept { g_bytes -= bytes < g_bytes ? bytes : g_bytes; }
void setMemoryLimit(std::size_t bytes) { g_limit = bytes; }
std::size_t maxStringBytes() { return g_maxString; }
void setMaxStringBytes(std::size_t n) { g_maxString = n; }
void setMaxArrayItems(std::size_t n) { g_maxArray = n; }

// ---- ScriptValue defaults
ValueRef ScriptValue::getProperty(const std::string&) { return nullptr; }
bool ScriptValue::setProperty(const std::string&, const ValueRef&) { return false; }
ValueRef ScriptValue::call(const CallArgs&) { throw TypeError("Call needs function or class, got: " + describe(this)); }
void ScriptValue::printTo(std::string& out, bool, int) const {
    out += "<";
    out += class_name();
    out += ">";
}

// ---- numbers
int IntegerValue::to_int() {
    if (v_ < INT32_MIN || v_ > INT32_MAX) throw ConversionError(this, "Integer");
    return static_cast<int>(v_);
}
bool IntegerValue::equals(Value* other) const {
    if (auto* i = dynamic_cast<IntegerValue*>(other)) return i->v_ == v_;
    if (auto* f = dynamic_cast<FloatValue*>(other)) return f->value() == static_cast<double>(v_);
    return false;
}
int FloatValue::to_int() {
    if (!(v_ >= INT32_MIN && v_ <= INT32_MAX)) throw ConversionError(this, "Integer");
    return static_cast<int>(v_);
}
bool FloatValue::equals(Value* other) const {
    if (auto* f = dynamic_cast<FloatValue*>(other)) return f->v_ == v_;
    if (auto* i = dynamic_cast<IntegerValue*>(other)) return static_cast<double>(i->value()) == v_;
    return false;
}
void FloatValue::printTo(std::string& out, bool, int) const {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.6g", v_);
    std::string s = buf;
    if (std::isfinite(v_) && s.find_first_of(".en") == std::string::npos) s += ".0";
    out += s;
}

// ---- strings and names
StringValue::StringValue(std::string s) : s_(std::move(s)) {
    if (s_.size() > g_maxString) throw RuntimeError("String too long (" + std::to_string(s_.size()) + " bytes)");
    chargeBytes(s_.size() + 32);
    chargeSteps(s_.size() / 64);
}
StringValue::~StringValue() { refundBytes(s_.size() + 32); }
ValueRef StringValue::getProperty(const std::string& name) {
    if (name == "count") return makeInt(static_cast<long long>(s_.size()));
    return nullptr;
}
ValueRef StringValue::item(std::size_t i) {
    if (i >= s_.size()) return nullptr;
    return makeString(std::string(1, s_[i]));
}
void StringValue::printTo(std::string& out, bool quoted, int) const {
    if (quoted) out += '"';
    out += s_;
    if (quoted) out += '"';
}
bool StringValue::equals(Value* other) const {
    auto* s = dynamic_cast<StringValue*>(other);
    return s && s->s_ == s_;  // string comparison is case-sensitive, as in MAXScript
}
StringStreamValue::StringStreamValue(std::string s) : s_(std::move(s)) {
    if (s_.size() > g_maxString) throw RuntimeError("String too long (" + std::to_string(s_.size()) + " bytes)");
    chargeBytes(s_.size() + 32);
}
StringStreamValue::~StringStreamValue() { refundBytes(s_.size() + 32); }
void StringStreamValue::append(std::string_view text) {
    if (text.size() > g_maxString - std::min(g_maxString, s_.size()))
        throw RuntimeError("String too long (" + std::to_string(s_.size() + text.size()) + " bytes)");
    chargeBytes(text.size());
    s_.append(text);
}
void StringStreamValue::printTo(std::string& out, bool quoted, int) const {
    if (!quoted) {
        out += s_;
        return;
    }
    out += "StringStream:\"";
    out += s_;
    out += '"';
}

void NameValue::printTo(std::string& out, bool quoted, int) const {
    if (quoted) out += '#';
    out += s_;
}
bool NameValue::equals(Value* other) const {
    auto* n = dynamic_cast<NameValue*>(other);
    return n && sameName(n->s_, s_);
}

// ---- arrays
ArrayValue::ArrayValue() {
    next_ = g_arrays;
    if (g_arrays) g_arrays->prev_ = this;
    g_arrays = this;
}
ArrayValue::~ArrayValue() {
    if (prev_) prev_->next_ = next_;
    else g_arrays = next_;
    if (next_) next_->prev_ = prev_;
    refundBytes(items_.size() * sizeof(ValueRef));
    auto& pending = pendingReleases();
    for (auto& v : items_)
        if (v) pending.push_back(v.steal());
    items_.clear();
    if (g_draining) return;
    g_draining = true;
    while (!pending.empty()) {
        Value* v = pending.back();
        pending.pop_back();
        v->release();
    }
    g_draining = false;
}
void ArrayValue::append(const ValueRef& v) {
    if (items_.size() >= g_maxArray)
        throw RuntimeError("Array too large (" + std::to_string(items_.size()) + " items)");
    chargeBytes(sizeof(ValueRef));
    items_.push_back(v);
}
bool ArrayValue::setItem(std::size_t i, const ValueRef& v) {
    if (i >= g_maxArray) throw RuntimeError("Array index too large: " + std::to_string(i + 1));
    if (i >= items_.size()) {
        chargeSteps(i + 1 - items_.size());
        chargeBytes((i + 1 - items_.size()) * sizeof(ValueRef));
        items_.resize(i + 1, ValueRef(&undefined));
    }
    items_[i] = v;
    return true;
}
void ArrayValue::clear() {
    std::vector<ValueRef> old;
    old.swap(items_);
    refundBytes(old.size() * sizeof(ValueRef));
    auto& pending = pendingReleases();
    for (auto& v : old)
        if (v) pending.push_back(v.steal());
    if (g_draining) return;
    g_draining = true;
    while (!pending.empty()) {
        Value* v = pending.back();
        pending.pop_back();
        v->release();
    }
    g_draining = false;
}
void ArrayValue::clearAll() {
    // Hold every live array first, so that clearing one (which may free others) leaves the
    // list walk intact; one pass over the arrays.
    std::vector<Ref<ArrayValue>> all;
    for (ArrayValue* a = g_arrays; a; a = a->next_) all.emplace_back(a);
    for (auto& a : all) a->clear();
}
ValueRef ArrayValue::getProperty(const std::string& name) {
    if (name == "count") return makeInt(static_cast<long long>(items_.size()));
    return nullptr;
}
void ArrayValue::printTo(std::string& out, bool, int depth) const {
    if (depth > 32 || out.size() > g_maxString) {
        out += "...";
        return;
    }
    out += "#(";
    bool first = true;
    for (const auto& v : items_) {
        if (!first) out += ", ";
        first = false;
        if (out.size() > g_maxString) {
            out += "...";
            break;
        }
        chargeSteps(1);
        if (auto* o = asObject(v.get())) o->printTo(out, true, depth + 1);
        else out += "<primitive>";
    }
    out += ")";
}

// ---- functions and structs
namespace {
std::set<FunctionValue*>& capturingFunctions() {
    static auto* s = new std::set<FunctionValue*>;
    return *s;
}
}  // namespace

FunctionValue::FunctionValue(std::shared_ptr<const Node> def, std::shared_ptr<const void> owner,
                             std::shared_ptr<const Captures> captures, ValueRef self)
    : def_(std::move(def)), owner_(std::move(owner)), captures_(std::move(captures)), self_(std::move(self)) {
    if (captures_ || self_) capturingFunctions().insert(this);
}

FunctionValue::~FunctionValue() { capturingFunctions().erase(this); }

void FunctionValue::clearAllCaptures() {
    // Dropping captures frees values, which may free other functions: work on a kept copy.
    std::vector<Ref<FunctionValue>> keep(capturingFunctions().begin(), capturingFunctions().end());
    std::vector<std::shared_ptr<const Captures>> dropped;
    std::vector<ValueRef> selves;
    for (auto& f : keep) {
        dropped.push_back(std::move(f->captures_));
        selves.push_back(std::move(f->self_));
        f->captures_.reset();
    }
    // The captured cells themselves may hold functions whose captures point back: empty them.
    for (auto& c : dropped)
        if (c)
            for (auto& cell : *c) cell.second->v = ValueRef(&undefined);
}

void FunctionValue::printTo(std::string& out, bool, int) const { out += def_->name + "()"; }

ValueRef NativeFunctionValue::call(const CallArgs& args) {
    Value* r = fn_(args);
    return r ? ValueRef(r) : ValueRef(&ok);
}

ValueRef ClassValue::call(const CallArgs& args) {
    if (!construct_) return ScriptValue::call(args);
    Value* r = construct_(args);
    return r ? ValueRef(r) : ValueRef(&undefined);
}
bool ClassValue::equals(Value* other) const {
    auto* c = dynamic_cast<ClassValue*>(other);
    return c && sameName(c->name_, name_);
}

ValueRef StructValue::getProperty(const std::string& name) {
    for (auto& m : members_)
        if (m.first == name) return m.second;
    return nullptr;
}
void StructValue::define(const std::string& name, const ValueRef& v) {
    std::string key = lower(name);
    for (auto& m : members_)
        if (m.first == key) {
            m.second = v;
            return;
        }
    members_.emplace_back(key, v);
}

// ---- helpers
std::string lower(std::string_view s) {
    std::string r(s);
    for (char& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return r;
}
bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}
ScriptValue* asObject(Value* v) { return dynamic_cast<ScriptValue*>(v); }
std::string printed(Value* v, bool quoted) {
    std::string out;
    if (auto* o = asObject(v)) o->printTo(out, quoted, 0);
    else if (auto* p = dynamic_cast<Primitive*>(v)) out = std::string(p->name()) + "()";
    return out;
}
std::string describe(Value* v) {
    std::string s = printed(v, true);
    if (s.size() > 200) s = s.substr(0, 200) + "...";
    return s;
}
ValueRef makeInt(long long n) { return ValueRef(new IntegerValue(n)); }
ValueRef makeFloat(double d) { return ValueRef(new FloatValue(d)); }
ValueRef makeString(std::string s) { return ValueRef(new StringValue(std::move(s))); }
ValueRef makeName(std::string s) { return ValueRef(new NameValue(std::move(s))); }
ValueRef boolValue(bool b) { return ValueRef(b ? &true_value : &false_value); }
bool isUndefined(Value* v) { return v == &undefined; }
Value& unsupplied() {
    static Value* v = immortal(new UnsuppliedValue);
    return *v;
}
bool isNumber(Value* v) { return dynamic_cast<IntegerValue*>(v) || dynamic_cast<FloatValue*>(v); }
double numberOf(Value* v) {
    if (auto* i = dynamic_cast<IntegerValue*>(v)) return static_cast<double>(i->value());
    if (auto* f = dynamic_cast<FloatValue*>(v)) return f->value();
    throw ConversionError(v, "Float");
}

}  // namespace maxscript

Value& ok = *maxscript::immortal(new maxscript::OkValue);
Value& undefined = *maxscript::immortal(new maxscript::UndefinedValue);
Value& true_value = *maxscript::immortal(new maxscript::BoolValue(true));
Value& false_value = *maxscript::immortal(new maxscript::BoolValue(false));
