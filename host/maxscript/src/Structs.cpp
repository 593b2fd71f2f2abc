// Structs: the definition as a constructor, and instances whose member functions see the
// instance's members as variables.
#include <set>

#include "Interp.h"

namespace maxscript {

namespace {

// A struct definition is called like a function to build an instance, which holds one member per
// definition key, in the same order. Data members store values, while member functions stay as
// pointers into the definition's syntax tree and are bound to the instance when read. Every
// instance is listed in this set from construction to destruction, so clearAll can empty them all
// and break reference cycles. The set is allocated once and never deleted, so instances destroyed
// during program exit can still remove themselves.
std::set<StructInstanceValue*>& liveInstances() {
    static auto* s = new std::set<StructInstanceValue*>;
    return *s;
}

// A null node is a data member declared without a default, so it counts as data.
bool isMethod(const Node* member) { return member && member->kind == NodeKind::FnDef; }

}  // namespace

// owner keeps alive the storage that the definition's raw node pointers refer to; methods and
// default expressions are handed it as well.
StructDefValue::StructDefValue(std::shared_ptr<const Node> def, std::shared_ptr<const void> owner,
                               std::shared_ptr<const Captures> captures)
    : def_(std::move(def)), owner_(std::move(owner)), captures_(std::move(captures)) {}

const std::string& StructDefValue::name() const { return def_->name; }

void StructDefValue::printTo(std::string& out, bool, int) const {
    out += "#Struct:" + def_->name + "(";
    bool first = true;
    for (const auto& m : def_->keys) {
        out += first ? "" : ", ";
        first = false;
        out += m.first + (isMethod(m.second.get()) ? ":<fn>" : ":<data>");
    }
    out += ")";
}

ValueRef StructDefValue::call(const CallArgs& args) {
    const Node& d = *def_;
    std::size_t dataCount = 0;
    for (const auto& m : d.keys)
        if (!isMethod(m.second.get())) ++dataCount;
    // Member functions take no positional argument: with two data members and one function, a
    // third positional value is an error. Both argument checks run before an instance exists.
    if (args.positional.size() > dataCount)
        throw ArgCountError(d.name.c_str(), static_cast<int>(dataCount), static_cast<int>(args.positional.size()));
    for (const auto& k : args.keywords) {
        bool known = false;
        for (const auto& m : d.keys) known = known || (m.first == lower(k.first) && !isMethod(m.second.get()));
        if (!known) throw MAXScriptException("-- Unknown property: \"" + lower(k.first) + "\" in " + describe(this));
    }
    Ref<StructInstanceValue> inst(new StructInstanceValue(Ref<StructDefValue>(this)));
    // In member order, so a default sees the members before it.
    std::size_t positional = 0;
    for (std::size_t i = 0; i < d.keys.size(); ++i) {
        const Node* member = d.keys[i].second.get();
        // members_ was filled from the same keys, so index i matches. It does not grow after
        // construction, so this reference stays valid while a default expression runs.
        auto& slot = inst->members_[i];
        if (isMethod(member)) continue;
        // Positional values win over keywords: for data members a and b, the call 1 a:5 b:2 gives
        // a = 1 and b = 2. A member given neither way runs its default, or stays undefined if it
        // has none.
        if (positional < args.positional.size()) {
            slot.value = ValueRef(args.positional[positional++]);
        } else if (Value* given = args.keyword(slot.name)) {
            slot.value = ValueRef(given);
        } else if (member) {
            slot.value = interp().callBodyIn(*member, owner_, captures_, inst, d.name);
        }
    }
    return inst;
}

StructInstanceValue::StructInstanceValue(Ref<StructDefValue> def) : def_(std::move(def)) {
    chargeBytes(sizeof(Member) * def_->def().keys.size() + 32);
    for (const auto& m : def_->def().keys) {
        Member member;
        member.name = m.first;
        member.value = ValueRef(&undefined);
        if (isMethod(m.second.get())) member.fn = m.second.get();
        members_.push_back(std::move(member));
    }
    // Registered last, so a constructor that throws earlier leaves no dangling pointer in the set.
    liveInstances().insert(this);
}

StructInstanceValue::~StructInstanceValue() {
    liveInstances().erase(this);
    // Must use the same formula as the constructor's charge, or the byte account drifts. def_ is
    // still valid here because members are destroyed after this body.
    refundBytes(sizeof(Member) * def_->def().keys.size() + 32);
}

void StructInstanceValue::clearAll() {
    // Values freed on the way may free other instances: take a copy, and only live ones.
    std::set<StructInstanceValue*> all = liveInstances();
    std::vector<Ref<StructInstanceValue>> keep(all.begin(), all.end());
    // An instance that refers to itself through a member would never reach a zero count;
    // overwriting the values lets go of such links. The references in keep hold every instance
    // until the loop ends.
    for (auto& i : keep)
        for (auto& m : i->members_) m.value = ValueRef(&undefined);
}

const char* StructInstanceValue::class_name() const { return def_->name().c_str(); }

ValueRef* StructInstanceValue::dataMember(const std::string& name) {
    for (auto& m : members_)
        if (!m.fn && m.name == name) return &m.value;
    return nullptr;
}

ValueRef StructInstanceValue::method(const std::string& name) {
    for (auto& m : members_)
        if (m.fn && m.name == name)
            return ValueRef(new FunctionValue(std::shared_ptr<const Node>(def_->owner(), m.fn), def_->owner(),
                                              def_->captures(), ValueRef(this)));
    return nullptr;
}

ValueRef StructInstanceValue::getProperty(const std::string& name) {
    if (ValueRef* v = dataMember(name)) return *v;
    return method(name);
}

bool StructInstanceValue::setProperty(const std::string& name, const ValueRef& v) {
    for (auto& m : members_)
        if (m.name == name) {
            m.value = v;
            m.fn = nullptr;  // a member function overwritten is data from now on
            return true;
        }
    return false;
}

void StructInstanceValue::printTo(std::string& out, bool, int depth) const {
    out += "(" + def_->name();
    for (const auto& m : members_) {
        if (m.fn) continue;
        out += " " + m.name + ":";
        // The depth limit ends the recursion when instances contain each other, and the size limit
        // stops wide structures from growing without bound.
        if (depth > 32 || out.size() > maxStringBytes()) {
            out += "...";
            continue;
        }
        if (auto* o = asObject(m.value.get())) o->printTo(out, true, depth + 1);
        else out += printed(m.value.get(), true);
    }
    out += ")";
}

}  // namespace maxscript
