// Scene bindings: nodes and their properties, path names, objects and selection, node classes,
// user properties, scene files, undo and the `max` commands.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "class_registry.h"
#include "host_actions.h"
#include "interp.h"
#include "maxsdk.h"
#include "scene_values.h"

namespace maxscript {

namespace {

// Gives the host interface or throws, so callers can use the result without a null test. live()
// and resolvePath ask GetCOREInterface themselves instead, because without a host they answer with
// null or undefined rather than an error.
Interface* core() {
    Interface* ip = GetCOREInterface();
    if (!ip) throw RuntimeError("no host interface");
    return ip;
}

}  // namespace

// A node argument; undefined (which converts to no node) is an error where a node is needed.
INode* wantNode(Value* v) {
    // NodeValue::to_node goes through need(), so a wrapper around a deleted node throws there with
    // its own message and does not reach the null test below.
    INode* n = v->to_node();
    if (!n) throw ConversionError(v, "node");
    return n;
}

namespace {

// ---- path names: wildcards over the whole hierarchy, case-insensitively
bool sameChar(char a, char b) {
    // The casts matter: tolower is undefined for negative values other than EOF, and a plain char
    // above 127 can be negative.
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
}

// Compares one pattern character with one name character. kBlankOrUnderscore accepts either form,
// so a single pattern finds both "my box" and "my_box". kWildStar has no case here;
// matchPathPattern must handle it before calling.
bool patternChar(char p, char c) {
    if (p == kWildOne) return true;
    if (p == kBlankOrUnderscore) return c == '_' || c == ' ';
    return sameChar(p, c);
}

}  // namespace

// Greedy match with a single backtrack point. With * standing for kWildStar, "a*b" against "aXbYb"
// first pairs b with index 2, runs out of pattern at Y, goes back to just after the star and
// finally pairs b with index 4. Only the latest star needs remembering, since whatever an earlier
// star could still absorb the later one can absorb too. The worst case costs about the product of
// both lengths, which resolvePath charges for.
bool matchPathPattern(const std::string& pat, const std::string& name) {
    std::size_t t = 0, p = 0, star = std::string::npos, mark = 0;
    while (t < name.size()) {
        if (p < pat.size() && pat[p] != kWildStar && patternChar(pat[p], name[t])) {
            ++p;
            ++t;
        } else if (p < pat.size() && pat[p] == kWildStar) {
            // Remembers where the star stands and which name position it was met at, and starts by
            // letting it absorb nothing. The name index stays put, so a star can match an empty
            // run.
            star = p++;
            mark = t;
        } else if (star != std::string::npos) {
            // On a mismatch the last star takes one more character and the pattern resumes right
            // after it. mark only grows, so the loop ends.
            p = star + 1;
            t = ++mark;
        } else {
            return false;
        }
    }
    while (p < pat.size() && pat[p] == kWildStar) ++p;
    // The name is used up, so whatever pattern is left after the trailing stars would need more
    // characters and means no match. An empty name therefore matches only an empty pattern or one
    // made of stars.
    return p == pat.size();
}

// ---- Point3
void Point3Value::printTo(std::string& out, bool, int) const {
    // Drops a trailing ".0" so whole coordinates print short: text "1.0" becomes "1", while "2.5"
    // stays. The size test keeps a bare ".0" from turning into an empty string.
    auto num = [](float f) {
        std::string s = printed(makeFloat(f).get(), false);
        if (s.size() > 2 && s.compare(s.size() - 2, 2, ".0") == 0) s.resize(s.size() - 2);
        return s;
    };
    out += "[" + num(p_.x) + "," + num(p_.y) + "," + num(p_.z) + "]";
}
ValueRef Point3Value::getProperty(Interp&, const std::string& name) {
    if (name == "x") return makeFloat(p_.x);
    if (name == "y") return makeFloat(p_.y);
    if (name == "z") return makeFloat(p_.z);
    // Null means there is no such property, which callers can tell apart from a property whose
    // value is undefined.
    return nullptr;
}
bool Point3Value::equals(Value* other) const {
    auto* o = dynamic_cast<Point3Value*>(other);
    return o && o->p_ == p_;
}
Point3 toPoint3(Value* v) {
    if (auto* p = dynamic_cast<Point3Value*>(v)) return p->point();
    throw ConversionError(v, "Point3");
}

// ---- conversion between script values and the host's property values
ValueRef fromProperty(const maxsdk::PropertyValue& pv) {
    // Each get_if yields null unless the variant holds exactly that type, so at most one branch
    // applies. An empty variant falls through to undefined at the end.
    if (auto* b = std::get_if<bool>(&pv)) return boolValue(*b);
    if (auto* i = std::get_if<int>(&pv)) return makeInt(*i);
    if (auto* f = std::get_if<float>(&pv)) return makeFloat(*f);
    if (auto* s = std::get_if<std::string>(&pv)) return makeString(*s);
    if (auto* p = std::get_if<Point3>(&pv)) return ValueRef(new Point3Value(*p));
    // Scripts see colours as a Point3 on a 0 to 255 scale while the host keeps fractions: a red of
    // 0.5 comes out as 127.5.
    if (auto* c = std::get_if<Color>(&pv)) return ValueRef(new Point3Value(Point3(c->r * 255, c->g * 255, c->b * 255)));
    if (auto* l = std::get_if<std::vector<std::string>>(&pv)) {
        Ref<ArrayValue> a(new ArrayValue);
        for (auto& s : *l) a->append(makeString(s));
        return a;
    }
    return ValueRef(&undefined);
}

// Picks the variant type from the script value's own type, not from what the property expects; a
// mismatch is left for SetProperty to report as a status. Array elements are turned into their
// printed text, and a value of another type, undefined included, becomes monostate.
maxsdk::PropertyValue toProperty(Value* v) {
    if (auto* b = dynamic_cast<BoolValue*>(v)) return b->value();
    if (auto* i = dynamic_cast<IntegerValue*>(v)) return i->to_int();
    if (auto* f = dynamic_cast<FloatValue*>(v)) return static_cast<float>(f->value());
    if (auto* s = dynamic_cast<StringValue*>(v)) return s->str();
    if (auto* p = dynamic_cast<Point3Value*>(v)) return p->point();
    if (auto* a = dynamic_cast<ArrayValue*>(v)) {
        std::vector<std::string> l;
        for (auto& e : a->items()) l.push_back(printed(e.get(), false));
        return l;
    }
    return std::monostate{};
}

// Turns the host's status into a script error, so returning normally means the value was set.
// shownIn is used only to name the owner in the unknown-property message; the node and material
// setters pass themselves.
void setHostProperty(Animatable* target, const std::string& name, const ValueRef& v, Value* shownIn) {
    maxsdk::PropertyStatus st = target->SetProperty(name.c_str(), toProperty(v.get()));
    switch (st) {
    case maxsdk::PropertyStatus::Ok: return;
    case maxsdk::PropertyStatus::Unknown:
        throw MAXScriptException("-- Unknown property: \"" + name + "\" in " + describe(shownIn));
    case maxsdk::PropertyStatus::WrongType:
        throw ConversionError(v.get(), ("the type of " + name).c_str());
    case maxsdk::PropertyStatus::BadValue:
        throw RuntimeError("Bad value for " + name + ": " + describe(v.get()));
    case maxsdk::PropertyStatus::ReadOnly:
        throw RuntimeError("Cannot set the read-only property " + name);
    }
}

// ---- nodes
INode* NodeValue::live() const {
    // The wrapper keeps a handle, not a pointer, and looks the node up on each use. A script
    // variable can therefore outlive its node: a handle that finds nothing, or a node marked
    // deleted, gives null here instead of a dangling pointer.
    INode* n = GetCOREInterface() ? GetCOREInterface()->GetINodeByHandle(handle_) : nullptr;
    if (!n || n->IsDeleted()) return nullptr;
    return n;
}
// The throwing counterpart of live(). Property access and actions use this one; printing,
// class_name, isDeleted and isValidNode use live() because they must still work on a deleted node.
INode* NodeValue::need() const {
    INode* n = live();
    if (!n) throw RuntimeError("Attempt to access deleted scene object");
    return n;
}
INode* NodeValue::to_node() { return need(); }
const char* NodeValue::class_name() const {
    INode* n = live();
    if (!n || !n->GetObjectRef()) return "Node";
    const maxsdk::ClassEntry* e = maxsdk::FindClassOf(n->GetObjectRef());
    return e ? e->name.c_str() : "Node";
}
void NodeValue::printTo(std::string& out, bool, int) const {
    INode* n = live();
    if (!n) {
        out += "<Deleted scene node>";
        return;
    }
    out += "$";
    out += class_name();
    out += ":";
    out += n->GetName();
    Point3 p = n->GetNodeTM(0).GetTrans();
    char buf[128];
    // A float near the top of its range prints some 46 characters with %f, so three of them can
    // exceed the buffer. snprintf then cuts the text short instead of writing past the end.
    std::snprintf(buf, sizeof buf, " @ [%f,%f,%f]", p.x, p.y, p.z);
    out += buf;
}
bool NodeValue::equals(Value* other) const {
    auto* o = dynamic_cast<NodeValue*>(other);
    // Reading a property such as parent builds a new wrapper each time, so equality has to rest on
    // the handle. Two wrappers of one node stay equal even after it is deleted.
    return o && o->handle_ == handle_;
}

// The built-in names are tested first and hide any object property of the same name; other names
// go to the node's object. The comparisons are exact and the literals lower case, so a name must
// arrive in lower case to reach its branch.
ValueRef NodeValue::getProperty(Interp&, const std::string& name) {
    INode* n = need();
    if (name == "name") return makeString(n->GetName());
    if (name == "parent") {
        INode* p = n->GetParentNode();
        // The root node is not shown as a parent: a top-level node reports undefined, the same
        // value the setter takes to unlink a node.
        return p && !p->IsRootNode() ? ValueRef(new NodeValue(p)) : ValueRef(&undefined);
    }
    if (name == "children") {
        Ref<ArrayValue> a(new ArrayValue);
        for (int i = 0; i < n->NumberOfChildren(); ++i)
            if (INode* c = n->GetChildNode(i)) a->append(ValueRef(new NodeValue(c)));
        return a;
    }
    if (name == "inode") return ValueRef(new InodeValue(n->GetHandle()));
    if (name == "handle") return makeInt(n->GetHandle());
    if (name == "material") return n->GetMtl() ? ValueRef(new MaterialValue(n->GetMtl())) : ValueRef(&undefined);
    if (name == "pos" || name == "position") return ValueRef(new Point3Value(n->GetNodeTM(0).GetTrans()));
    if (name == "isselected") return boolValue(n->Selected() != 0);
    if (Object* obj = n->GetObjectRef()) {
        maxsdk::PropertyValue pv;
        if (obj->GetProperty(name.c_str(), pv) == maxsdk::PropertyStatus::Ok) return fromProperty(pv);
    }
    return nullptr;
}

// Returns false only when the node has no object to take an unknown name, which applyNodeKeywords
// turns into an error. Other failures throw from here or from setHostProperty.
bool NodeValue::setProperty(Interp&, const std::string& name, const ValueRef& v) {
    INode* n = need();
    if (name == "name") {
        auto* s = dynamic_cast<StringValue*>(v.get());
        if (!s) throw ConversionError(v.get(), "String");
        n->SetName(s->str().c_str());
        return true;
    }
    if (name == "parent") {
        if (isUndefined(v.get())) {
            // Unlinking means attaching to the root node, since a node without a parent still has
            // to hang in the scene tree.
            core()->GetRootNode()->AttachChild(n, 1);
            return true;
        }
        INode* p = wantNode(v.get());
        // Walks from the new parent up to the root, starting with the parent itself. If B is a
        // child of A, setting A's parent to B goes B, then A, and throws; linking them would close
        // a loop that walks like this one would never leave.
        for (INode* a = p; a; a = a->GetParentNode())
            if (a == n) throw RuntimeError("Cannot link a node to itself or to its own child");
        p->AttachChild(n, 1);
        return true;
    }
    if (name == "material") {
        if (isUndefined(v.get())) {
            n->SetMtl(nullptr);
            return true;
        }
        auto* m = dynamic_cast<MaterialValue*>(v.get());
        if (!m) throw ConversionError(v.get(), "Material");
        n->SetMtl(m->mtl());
        return true;
    }
    if (name == "pos" || name == "position") {
        // Reads the whole matrix and replaces only its translation, so rotation and scale survive
        // a move. Both calls use time 0, the same time the getter reads.
        Matrix3 tm = n->GetNodeTM(0);
        tm.SetTrans(toPoint3(v.get()));
        n->SetNodeTM(0, tm);
        return true;
    }
    Object* obj = n->GetObjectRef();
    if (!obj) return false;
    setHostProperty(obj, name, v, this);
    return true;
}

ValueRef InodeValue::getProperty(Interp&, const std::string& name) {
    if (name == "handle") return makeInt(handle_);
    return nullptr;
}

// ---- objects and selection
std::size_t NodeSetValue::count(Interp&) {
    chargeSteps(1);
    // The set holds no nodes, only a flag, so the count reflects the scene at this moment and can
    // change between two calls. max guards the cast, as a negative count would become a huge
    // size_t.
    if (selection_) return static_cast<std::size_t>(std::max(0, core()->GetSelNodeCount()));
    return maxsdk::AllNodes().size();
}
// The index counts from 0, and past the end the result is null, not undefined.
ValueRef NodeSetValue::item(Interp&, std::size_t i) {
    INode* n = nullptr;
    if (selection_) {
        if (i < static_cast<std::size_t>(std::max(0, core()->GetSelNodeCount()))) n = core()->GetSelNode(static_cast<int>(i));
    } else {
        auto all = maxsdk::AllNodes();
        // AllNodes builds the full list again for each item, so the charge grows with the scene.
        // Walking 1600 nodes by index costs 100 steps per item, 160000 in all, besides the
        // counting.
        chargeSteps(all.size() / 16);
        if (i < all.size()) n = all[i];
    }
    return n ? ValueRef(new NodeValue(n)) : ValueRef();
}
ValueRef NodeSetValue::getProperty(Interp& in, const std::string& name) {
    if (name == "count") return makeInt(static_cast<long long>(count(in)));
    return nullptr;
}
void NodeSetValue::printTo(std::string& out, bool, int) const { out += selection_ ? "$selection" : "$objects"; }

// ---- materials
ValueRef MaterialValue::getProperty(Interp&, const std::string& name) {
    if (name == "name") return makeString(mtl_->GetName().data());
    // Only a material with sub-materials gets the writable slot view. Otherwise the name goes on
    // to the material's own property lookup below.
    if (name == "names" && mtl_->NumSubMtls() > 0) return ValueRef(new SlotNamesValue(mtl_));
    if (name == "numsubs") return makeInt(mtl_->NumSubMtls());
    maxsdk::PropertyValue pv;
    if (mtl_->GetProperty(name.c_str(), pv) == maxsdk::PropertyStatus::Ok) return fromProperty(pv);
    return nullptr;
}
bool MaterialValue::setProperty(Interp&, const std::string& name, const ValueRef& v) {
    if (name == "name") {
        auto* s = dynamic_cast<StringValue*>(v.get());
        if (!s) throw ConversionError(v.get(), "String");
        mtl_->SetName(TSTR(s->str()));
        return true;
    }
    setHostProperty(mtl_, name, v, this);
    return true;
}
const char* MaterialValue::class_name() const {
    const maxsdk::ClassEntry* e = maxsdk::FindClassOf(mtl_);
    return e ? e->name.c_str() : "Material";
}
void MaterialValue::printTo(std::string& out, bool, int) const {
    out += mtl_->GetName().data();
    out += ":";
    out += class_name();
}

// Slot names read and written through the material, so `m.names[2] = "x"` renames slot 2.
std::size_t SlotNamesValue::count(Interp&) { return static_cast<std::size_t>(std::max(0, mtl_->NumSubMtls())); }
ValueRef SlotNamesValue::item(Interp& in, std::size_t i) {
    if (i >= count(in)) return nullptr;
    return makeString(mtl_->GetSubMtlSlotName(static_cast<int>(i)).data());
}
// The host takes slot names as one list, so a rename reads the list, changes one entry and writes
// it all back. False means the material has no such list or refused the new one.
bool SlotNamesValue::setItem(Interp& in, std::size_t i, const ValueRef& v) {
    // Reading past the end gives null, but writing there throws. The message adds 1 because
    // scripts count slots from 1.
    if (i >= count(in)) throw RuntimeError("Array index out of bounds: " + std::to_string(i + 1));
    auto* s = dynamic_cast<StringValue*>(v.get());
    if (!s) throw ConversionError(v.get(), "String");
    maxsdk::PropertyValue pv;
    if (mtl_->GetProperty("names", pv) != maxsdk::PropertyStatus::Ok) return false;
    auto* names = std::get_if<std::vector<std::string>>(&pv);
    if (!names) return false;
    // The stored list can be shorter than the number of slots. With 3 slots and 1 stored name it
    // is padded with empty names to 3, so index i, already checked against count, is valid below.
    names->resize(count(in));
    (*names)[i] = s->str();
    return mtl_->SetProperty("names", pv) == maxsdk::PropertyStatus::Ok;
}
void SlotNamesValue::printTo(std::string& out, bool, int) const {
    out += "#(";
    for (int i = 0; i < mtl_->NumSubMtls(); ++i) {
        if (i) out += ", ";
        out += "\"";
        out += mtl_->GetSubMtlSlotName(i).data();
        out += "\"";
    }
    out += ")";
}

std::size_t MaterialLibraryValue::count(Interp&) {
    MtlBaseLib* lib = core()->GetSceneMtls();
    return lib ? static_cast<std::size_t>(lib->Count()) : 0;
}
ValueRef MaterialLibraryValue::item(Interp&, std::size_t i) {
    MtlBaseLib* lib = core()->GetSceneMtls();
    if (!lib || i >= static_cast<std::size_t>(lib->Count())) return nullptr;
    auto* m = dynamic_cast<Mtl*>((*lib)[static_cast<int>(i)]);
    // An entry that is not a Mtl becomes undefined instead of being skipped, so indexes stay in
    // line with count. Null is kept for an index past the end.
    return m ? ValueRef(new MaterialValue(m)) : ValueRef(&undefined);
}
ValueRef MaterialLibraryValue::getProperty(Interp& in, const std::string& name) {
    if (name == "count") return makeInt(static_cast<long long>(count(in)));
    return nullptr;
}

namespace {

// ---- node construction and copies
void applyNodeKeywords(Interp& in, NodeValue& node, const CallArgs& a) {
    // Goes through the same setter as a script assignment, in the order given, so pos, parent and
    // material work as keywords beside the object's own parameters.
    for (auto& k : a.keywords)
        if (!node.setProperty(in, k.first, ValueRef(k.second)))
            throw MAXScriptException("-- Unknown property: \"" + k.first + "\" in " + describe(&node));
}

// Making a node is a heavy host action (and the host keeps every node it ever made).
constexpr std::uint64_t kNodeCreationSteps = 1000;

// The steps are charged before the host does any work, so a script that runs out of budget stops
// without another node being made. Constructors take keywords only; a positional argument is an
// error.
ValueRef constructNode(Interp& in, const maxsdk::ClassEntry& cls, const CallArgs& a) {
    chargeSteps(kNodeCreationSteps);
    if (!a.positional.empty()) throw ArgCountError(cls.name.c_str(), 0, static_cast<int>(a.positional.size()));
    Animatable* made = core()->CreateInstance(cls.superClassId, cls.classId);
    // Covers two failures at once: the cast gives null both when CreateInstance returned nothing
    // and when it made something other than an Object.
    auto* obj = dynamic_cast<Object*>(made);
    if (!obj) throw RuntimeError("Cannot create an object of class " + cls.name);
    INode* n = core()->CreateObjectNode(obj);
    if (!n) throw RuntimeError("Cannot create a node for class " + cls.name);
    Ref<NodeValue> node(new NodeValue(n));
    applyNodeKeywords(in, *node, a);
    return node;
}

// Builds a new object of the same class, fills it and gives it a node of its own. User properties,
// transform and parent carry over and the material is shared, not cloned. Children are not copied,
// and the original's name is not passed on.
ValueRef copyNode(Interp&, INode* original) {
    chargeSteps(kNodeCreationSteps);
    Object* src = original->GetObjectRef();
    Object* obj = nullptr;
    if (src) {
        obj = dynamic_cast<Object*>(core()->CreateInstance(src->SuperClassID(), src->ClassID()));
        if (!obj) throw RuntimeError("Cannot copy " + std::string(original->GetName()));
        // Mesh data is copied here separately from the named properties handled by the loop below.
        // The static_cast relies on the new object having the same class ids as the source.
        if (auto* mesh = dynamic_cast<TriObject*>(src)) static_cast<TriObject*>(obj)->mesh = mesh->mesh;
        for (const std::string& p : src->PropertyNames()) {
            maxsdk::PropertyValue pv;
            // The result of SetProperty is ignored on purpose of the loop: a property that can be
            // read but not set does not stop the copy.
            if (src->GetProperty(p.c_str(), pv) == maxsdk::PropertyStatus::Ok) obj->SetProperty(p.c_str(), pv);
        }
    } else {
        throw RuntimeError("Cannot copy a node without an object");
    }
    INode* n = core()->CreateObjectNode(obj);
    if (!n) throw RuntimeError("Cannot copy " + std::string(original->GetName()));
    TSTR props;
    original->GetUserPropBuffer(props);
    n->SetUserPropBuffer(props);
    n->SetMtl(original->GetMtl());
    // The transform is set before the copy is attached to a parent. Attaching with 1 asks the host
    // to keep the world position, so the copy ends up where the original stands.
    n->SetNodeTM(0, original->GetNodeTM(0));
    INode* parent = original->GetParentNode();
    if (parent && !parent->IsRootNode()) parent->AttachChild(n, 1);
    return ValueRef(new NodeValue(n));
}

// Nodes of a node, a node set or an array of nodes.
std::vector<INode*> nodesOf(Interp& in, Value* v) {
    // Nodes are gathered into a plain vector before the caller acts. Deleting or selecting while
    // walking the live selection would shift the indexes underfoot.
    std::vector<INode*> out;
    if (auto* n = dynamic_cast<NodeValue*>(v)) {
        out.push_back(n->need());
        return out;
    }
    auto* o = asObject(v);
    // Strings are kept out of the collection branch, so they reach wantNode below and fail as one
    // value instead of being walked character by character.
    if (o && o->isCollection() && !dynamic_cast<StringValue*>(v)) {
        std::size_t c = o->count(in);
        for (std::size_t i = 0; i < c; ++i) {
            ValueRef e = o->item(in, i);
            // Undefined entries inside a collection are skipped, while undefined as the whole
            // argument is an error through wantNode at the end.
            if (e && !isUndefined(e.get())) out.push_back(wantNode(e.get()));
        }
        return out;
    }
    out.push_back(wantNode(v));
    return out;
}

// Reading or writing one property walks the node's whole buffer.
void chargeUserProps(INode* n) {
    TSTR buf;
    n->GetUserPropBuffer(buf);
    chargeSteps(static_cast<std::uint64_t>(buf.Length()) / 64);
}

// Takes a snapshot, because SelectNodes replaces the whole selection: selectMore and deselect edit
// this list and hand it back.
std::vector<INode*> currentSelection() {
    std::vector<INode*> sel;
    for (int i = 0; i < core()->GetSelNodeCount(); ++i)
        if (INode* n = core()->GetSelNode(i)) sel.push_back(n);
    return sel;
}

void want(const char* fn, const CallArgs& a, std::size_t n) {
    if (a.positional.size() != n) throw ArgCountError(fn, static_cast<int>(n), static_cast<int>(a.positional.size()));
}

// The reference points into the script value itself, so it must not be kept longer than that
// value.
const std::string& wantText(Value* v) {
    auto* s = dynamic_cast<StringValue*>(v);
    if (!s) throw ConversionError(v, "String");
    return s->str();
}

// getUserProp gives numbers and booleans as such, other text as a string.
ValueRef userPropValue(const std::string& text) {
    // Without this test an empty text would count as the integer 0: strtoll stops at once on the
    // terminator with errno still 0, and no disallowed character is found.
    if (text.empty()) return makeString(text);
    char* end = nullptr;
    // strtoll sets errno on overflow but never clears it, so it has to be zeroed first.
    // "99999999999999999999" then fails the integer test and is read as a float.
    errno = 0;
    long long i = std::strtoll(text.c_str(), &end, 10);
    if (end && *end == '\0' && errno == 0 && text.find_first_not_of("+-0123456789") == std::string::npos) return makeInt(i);
    double d = std::strtod(text.c_str(), &end);
    // The character list rejects forms strtod would accept, such as "inf", "nan", "0x10" or
    // leading blanks, and these stay strings. "1e5" passes and gives 100000.0.
    if (end && *end == '\0' && text.find_first_not_of("+-0123456789.eE") == std::string::npos) return makeFloat(d);
    if (sameName(text, "true")) return boolValue(true);
    if (sameName(text, "false")) return boolValue(false);
    return makeString(text);
}

// Shared by the file functions, with the host action passed as a pointer. A failed action prints
// its message and returns false to the script; only a wrong argument count or type throws.
ValueRef fileAction(Interp& in, bool (*action)(const std::string&, std::string*), const CallArgs& a, const char* fn) {
    if (a.positional.size() != 1) throw ArgCountError(fn, 1, static_cast<int>(a.positional.size()));
    std::string error;
    bool done = action(wantText(a.positional[0]), &error);
    if (!done && !error.empty()) in.write("-- " + error + "\n");
    return boolValue(done);
}

// Joins the words with single spaces and compares the result exactly, so "select" and "all" become
// "select all". The results of Undo and Redo are not looked at: with nothing to undo the command
// still gives ok.
ValueRef maxCommand(Interp&, const std::vector<std::string>& words) {
    std::string cmd;
    for (auto& w : words) cmd += (cmd.empty() ? "" : " ") + w;
    if (cmd == "undo") maxsdk::actions::Undo();
    else if (cmd == "redo") maxsdk::actions::Redo();
    else if (cmd == "select all") maxsdk::actions::SelectNodes(maxsdk::AllNodes());
    else if (cmd == "select none") maxsdk::actions::ClearSelection();
    else if (cmd == "delete") maxsdk::actions::DeleteSelection();
    else throw RuntimeError("Unknown max command: " + cmd);
    return ValueRef(&ok);
}

// With an empty pattern, one selected node gives that node, while none or several give the live
// selection set. Otherwise the first match in AllNodes order wins, and no match gives undefined,
// not an error.
ValueRef resolvePath(Interp&, const std::string& pattern) {
    Interface* ip = GetCOREInterface();
    if (!ip) return ValueRef(&undefined);
    if (pattern.empty()) {
        // $ alone: the one selected node, or the selection
        if (ip->GetSelNodeCount() == 1) return ValueRef(new NodeValue(ip->GetSelNode(0)));
        return ValueRef(new NodeSetValue(true));
    }
    for (INode* n : maxsdk::AllNodes()) {
        std::size_t len = std::strlen(n->GetName());
        // The charge follows the cost of matching. A short name costs 1 step; 512 characters
        // against a 32-character pattern cost 1 + 8 + 2 * 2 = 13. The last term is for the
        // backtracking, which grows with both lengths.
        chargeSteps(1 + len / 64 + len / 256 * (pattern.size() / 16));
        if (matchPathPattern(pattern, n->GetName())) return ValueRef(new NodeValue(n));
    }
    return ValueRef(&undefined);
}

// Looks a name up in the class registry and wraps the entry as a callable class. A class that is
// neither geometry, helper nor material still resolves, but with an empty constructor. Null means
// the name is not known here.
ValueRef dynamicName(Interp& in, const std::string& name) {
    if (const maxsdk::ClassEntry* cls = maxsdk::FindClassByName(name)) {
        // The name and ids are copied out because the script may keep the class value after the
        // registry entry is gone.
        std::string clsName = cls->name;
        SClass_ID sid = cls->superClassId;
        Class_ID cid = cls->classId;
        bool creatable = sid == GEOMOBJECT_CLASS_ID || sid == HELPER_CLASS_ID;
        NativeFunction ctor;
        if (creatable)
            ctor = [&in, sid, cid](const CallArgs& a) -> Value* {
                // Looked up again by id on each call, since the class can be unregistered between
                // naming it and calling it.
                const maxsdk::ClassEntry* c = maxsdk::FindClass(sid, cid);
                if (!c) throw RuntimeError("The class is no longer available");
                return constructNode(in, *c, a).detach();
            };
        else if (sid == MATERIAL_CLASS_ID)
            ctor = [sid, cid, clsName](const CallArgs& a) -> Value* {
                // A material is created and wrapped on its own; no node is made, and nothing is
                // charged for one.
                auto* m = dynamic_cast<Mtl*>(core()->CreateInstance(sid, cid));
                if (!m) throw RuntimeError("Cannot create " + clsName);
                if (Value* nm = a.keyword("name")) m->SetName(TSTR(wantText(nm)));
                return new MaterialValue(m);
            };
        return ValueRef(new ClassValue(clsName, ctor));
    }
    // Whether the renderer is enabled is checked when the name is looked up, so while it is off
    // the name does not resolve here.
    if (name == "dovraymeshexport" && maxsdk::vray::IsEnabled())
        return ValueRef(new NativeFunctionValue("doVRayMeshExport", [](const CallArgs& a) -> Value* {
            want("doVRayMeshExport", a, 0);
            std::string message;
            return boolValue(doVRayMeshExport(&message)).detach();
        }));
    return nullptr;
}

// Connects the helpers above to one interpreter. Several lambdas capture it by reference, so it
// must outlive the functions registered on it. The globals build a fresh wrapper on each read, and
// the wrappers in turn query the scene when used.
void registerScene(Interp& in) {
    in.resolvePath = resolvePath;
    in.maxCommand = maxCommand;
    in.dynamicLookup = dynamicName;
    in.defineSystemGlobal("objects", {[](Interp&) { return ValueRef(new NodeSetValue(false)); }, nullptr});
    in.defineSystemGlobal("selection", {[](Interp&) { return ValueRef(new NodeSetValue(true)); }, nullptr});
    in.defineSystemGlobal("sceneMaterials", {[](Interp&) { return ValueRef(new MaterialLibraryValue); }, nullptr});
    in.defineSystemGlobal("rootNode", {[](Interp&) { return ValueRef(new NodeValue(core()->GetRootNode())); }, nullptr});

    in.defineNative("copy", [&in](const CallArgs& a) -> Value* {
        want("copy", a, 1);
        Value* v = a.positional[0];
        // detach passes the raw pointer on to the caller; the temporary reference would otherwise
        // end with this statement.
        if (auto* n = dynamic_cast<NodeValue*>(v)) return copyNode(in, n->need()).detach();
        if (auto* arr = dynamic_cast<ArrayValue*>(v)) {
            Ref<ArrayValue> c(new ArrayValue);
            chargeSteps(arr->items().size());
            // A shallow copy: the new array holds the same element values, so nodes listed in it
            // are not duplicated.
            for (auto& e : arr->items()) c->append(e);
            return c.detach();
        }
        if (auto* s = dynamic_cast<StringValue*>(v)) return new StringValue(s->str());
        // Other types have no copy branch, and the same value comes back.
        return v;
    });
    // Selection changes go through the host's own selection action: one #selectionSetChanged
    // per change, none when the selection stays as it was.
    in.defineNative("select", [&in](const CallArgs& a) -> Value* {
        want("select", a, 1);
        maxsdk::actions::SelectNodes(nodesOf(in, a.positional[0]));
        return &ok;
    });
    in.defineNative("selectMore", [&in](const CallArgs& a) -> Value* {
        want("selectMore", a, 1);
        std::vector<INode*> sel = currentSelection();
        // The existing selection stays in front and new nodes follow once each, even if the
        // argument repeats them.
        for (INode* n : nodesOf(in, a.positional[0]))
            if (std::find(sel.begin(), sel.end(), n) == sel.end()) sel.push_back(n);
        maxsdk::actions::SelectNodes(sel);
        return &ok;
    });
    in.defineNative("deselect", [&in](const CallArgs& a) -> Value* {
        want("deselect", a, 1);
        std::vector<INode*> sel = currentSelection();
        // Erasing a node that is not selected changes nothing, so such nodes are ignored without
        // an error.
        for (INode* n : nodesOf(in, a.positional[0])) std::erase(sel, n);
        maxsdk::actions::SelectNodes(sel);
        return &ok;
    });
    in.defineNative("clearSelection", [](const CallArgs& a) -> Value* {
        want("clearSelection", a, 0);
        maxsdk::actions::ClearSelection();
        return &ok;
    });
    in.defineNative("delete", [&in](const CallArgs& a) -> Value* {
        want("delete", a, 1);
        auto nodes = nodesOf(in, a.positional[0]);
        for (INode* n : nodes) core()->DeleteNode(n, TRUE, FALSE);
        return makeInt(static_cast<long long>(nodes.size())).detach();
    });
    in.defineNative("isDeleted", [](const CallArgs& a) -> Value* {
        want("isDeleted", a, 1);
        auto* n = dynamic_cast<NodeValue*>(a.positional[0]);
        if (!n) throw ConversionError(a.positional[0], "node");
        // Uses live() because need() would throw for exactly the deleted nodes this function is
        // asked about.
        return boolValue(n->live() == nullptr).detach();
    });
    in.defineNative("isValidNode", [](const CallArgs& a) -> Value* {
        want("isValidNode", a, 1);
        auto* n = dynamic_cast<NodeValue*>(a.positional[0]);
        // Any value is accepted: undefined or a number fails the cast and gives false, where
        // isDeleted would throw.
        return boolValue(n && n->live()).detach();
    });
    in.defineNative("getNodeByName", [](const CallArgs& a) -> Value* {
        want("getNodeByName", a, 1);
        // The text goes to the host as it is, without the wildcard matching that $ names get.
        INode* n = core()->GetINodeByName(wantText(a.positional[0]).c_str());
        return n ? static_cast<Value*>(new NodeValue(n)) : &undefined;
    });
    in.defineStructNative("maxOps", "getNodeByHandle", [](const CallArgs& a) -> Value* {
        want("getNodeByHandle", a, 1);
        auto* i = dynamic_cast<IntegerValue*>(a.positional[0]);
        if (!i) throw ConversionError(a.positional[0], "Integer");
        // Checked before the cast: where ULONG has 32 bits, as on Windows, 4294967296 would wrap
        // to 0 and could find the wrong node. An out-of-range handle is treated like one that
        // finds nothing.
        if (i->value() < 0 || i->value() > 0xFFFFFFFFLL) return &undefined;
        INode* n = core()->GetINodeByHandle(static_cast<ULONG>(i->value()));
        return n && !n->IsDeleted() ? static_cast<Value*>(new NodeValue(n)) : &undefined;
    });
    in.defineNative("getUserProp", [](const CallArgs& a) -> Value* {
        want("getUserProp", a, 2);
        INode* n = wantNode(a.positional[0]);
        chargeUserProps(n);
        TSTR value;
        // A missing key gives undefined, so scripts can tell it from a key stored with empty text.
        // The key is printed first and need not be a string.
        if (!n->GetUserPropString(TSTR(printed(a.positional[1], false)), value)) return &undefined;
        return userPropValue(value.str()).detach();
    });
    in.defineNative("setUserProp", [](const CallArgs& a) -> Value* {
        want("setUserProp", a, 3);
        INode* n = wantNode(a.positional[0]);
        chargeUserProps(n);
        // Values are stored as text only, and getUserProp infers the type on reading: both the
        // integer 12 and the string "12" come back as the integer 12.
        n->SetUserPropString(TSTR(printed(a.positional[1], false)), TSTR(printed(a.positional[2], false)));
        return &ok;
    });
    in.defineNative("getUserPropBuffer", [](const CallArgs& a) -> Value* {
        want("getUserPropBuffer", a, 1);
        TSTR buf;
        wantNode(a.positional[0])->GetUserPropBuffer(buf);
        return new StringValue(buf.str());
    });
    in.defineNative("setUserPropBuffer", [](const CallArgs& a) -> Value* {
        want("setUserPropBuffer", a, 2);
        // Replaces the whole buffer, so keys absent from the new text are gone. Unlike
        // setUserProp, it insists on a string.
        wantNode(a.positional[0])->SetUserPropBuffer(TSTR(wantText(a.positional[1])));
        return &ok;
    });
    in.defineNative("saveMaxFile", [&in](const CallArgs& a) { return fileAction(in, maxsdk::actions::Save, a, "saveMaxFile").detach(); });
    in.defineNative("loadMaxFile", [&in](const CallArgs& a) { return fileAction(in, maxsdk::actions::Open, a, "loadMaxFile").detach(); });
    in.defineNative("mergeMaxFile", [&in](const CallArgs& a) { return fileAction(in, maxsdk::actions::Merge, a, "mergeMaxFile").detach(); });
    in.defineNative("importFile", [&in](const CallArgs& a) -> Value* {
        if (a.positional.empty()) throw ArgCountError("importFile", 1, 0);
        CallArgs first;
        // Scripts may pass further arguments, but fileAction demands exactly one, so only the file
        // name is handed on.
        first.positional.push_back(a.positional[0]);
        return fileAction(in, maxsdk::actions::Import, first, "importFile").detach();
    });
    in.defineNative("resetMaxFile", [](const CallArgs& a) -> Value* {
        // One optional argument is accepted and not read; the reset happens either way.
        if (a.positional.size() > 1) throw ArgCountError("resetMaxFile", 1, static_cast<int>(a.positional.size()));
        maxsdk::actions::Reset();
        return &true_value;
    });
    in.defineNative("point3", [](const CallArgs& a) -> Value* {
        want("point3", a, 3);
        return new Point3Value(Point3(static_cast<float>(numberOf(a.positional[0])), static_cast<float>(numberOf(a.positional[1])),
                                      static_cast<float>(numberOf(a.positional[2]))));
    });
}

// Hands registerScene over when this file's globals are initialised; nothing else here calls it.
RegisterBindings registration(registerScene);

}  // namespace

}  // namespace maxscript
