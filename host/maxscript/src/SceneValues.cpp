// Scene values: nodes by handle, node sets, materials and their slot names, points, and the
// conversion between script values and the host's property values.
#include <cstdio>

#include "ClassRegistry.h"
#include "maxsdk.h"
#include "SceneValues.h"

namespace maxscript {

// Scripts read and change the host scene through small wrapper values that look up host state when
// they are used. Nodes and meshes are held by handle, which is resolved again at each access;
// materials are held by pointer, and points carry their own coordinates. A property read tries the
// built-in names, then asks the host object and converts its answer with fromProperty. A write
// goes the other way through toProperty and setHostProperty, which turns a refused status into a
// script error. Collections hand out items by zero-based index and mark an index past the end with
// an empty reference.
Interface* core() {
    Interface* ip = GetCOREInterface();
    if (!ip) throw RuntimeError("no host interface");
    return ip;
}

// A node argument; undefined (which converts to no node) is an error where a node is needed.
INode* wantNode(Value* v) {
    // A deleted NodeValue throws its own error inside to_node, so the conversion error below is
    // left for values that yield null.
    INode* n = v->to_node();
    if (!n) throw ConversionError(v, "node");
    return n;
}

// ---- Point3
void Point3Value::printTo(std::string& out, bool, int) const {
    auto num = [](float f) {
        std::string s = printed(makeFloat(f).get(), false);
        // Whole coordinates lose their ".0", so "10.0" becomes "10" while "1.5" stays. The size
        // test makes sure at least one character is left.
        if (s.size() > 2 && s.compare(s.size() - 2, 2, ".0") == 0) s.resize(s.size() - 2);
        return s;
    };
    out += "[" + num(p_.x) + "," + num(p_.y) + "," + num(p_.z) + "]";
}
ValueRef Point3Value::getProperty(const std::string& name) {
    if (name == "x") return makeFloat(p_.x);
    if (name == "y") return makeFloat(p_.y);
    if (name == "z") return makeFloat(p_.z);
    return nullptr;
}
bool Point3Value::equals(Value* other) const {
    auto* o = dynamic_cast<Point3Value*>(other);
    return o && o->p_ == p_;
}
// There is no implicit conversion: a number or an array throws, and so does null, because
// dynamic_cast of null yields null.
Point3 toPoint3(Value* v) {
    if (auto* p = dynamic_cast<Point3Value*>(v)) return p->point();
    throw ConversionError(v, "Point3");
}

// ---- conversion between script values and the host's property values
ValueRef fromProperty(const maxsdk::PropertyValue& pv) {
    if (auto* b = std::get_if<bool>(&pv)) return boolValue(*b);
    if (auto* i = std::get_if<int>(&pv)) return makeInt(*i);
    if (auto* f = std::get_if<float>(&pv)) return makeFloat(*f);
    if (auto* s = std::get_if<std::string>(&pv)) return makeString(*s);
    if (auto* p = std::get_if<Point3>(&pv)) return ValueRef(new Point3Value(*p));
    // Host colour channels are scaled by 255 and handed to the script as a point, so (1, 0.5, 0)
    // reads as [255,127.5,0].
    if (auto* c = std::get_if<Color>(&pv)) return ValueRef(new Point3Value(Point3(c->r * 255, c->g * 255, c->b * 255)));
    if (auto* l = std::get_if<std::vector<std::string>>(&pv)) {
        Ref<ArrayValue> a(new ArrayValue);
        for (auto& s : *l) a->append(makeString(s));
        return a;
    }
    // An alternative not handled above, such as the empty monostate, reads as undefined.
    return ValueRef(&undefined);
}

// The alternative is picked from the script type alone, without knowing what the target property
// expects. A mismatch comes to light later, as the status SetProperty returns.
maxsdk::PropertyValue toProperty(Value* v) {
    if (auto* b = dynamic_cast<BoolValue*>(v)) return b->value();
    if (auto* i = dynamic_cast<IntegerValue*>(v)) return i->to_int();
    if (auto* f = dynamic_cast<FloatValue*>(v)) return static_cast<float>(f->value());
    if (auto* s = dynamic_cast<StringValue*>(v)) return s->str();
    if (auto* p = dynamic_cast<Point3Value*>(v)) return p->point();
    if (auto* a = dynamic_cast<ArrayValue*>(v)) {
        std::vector<std::string> l;
        // The host's list type holds strings, so each element is passed as its unquoted printed
        // text: #(1, "a") becomes "1" and "a".
        for (auto& e : a->items()) l.push_back(printed(e.get(), false));
        return l;
    }
    // Undefined and other unsupported values travel as monostate, leaving it to the host object to
    // accept or refuse them.
    return std::monostate{};
}

// Returns normally only on Ok; the other statuses listed become script errors. shownIn is the
// value named in the unknown-property message. It is separate from target because a node's write
// goes to its object, while the user should see the node.
void setHostProperty(Animatable* target, const std::string& name, const ValueRef& v, Value* shownIn) {
    maxsdk::PropertyStatus st = target->SetProperty(name.c_str(), toProperty(v.get()));
    switch (st) {
    case maxsdk::PropertyStatus::Ok: return;
    case maxsdk::PropertyStatus::Unknown:
        throw MAXScriptException("-- Unknown property: \"" + name + "\" in " + describe(shownIn));
    case maxsdk::PropertyStatus::WrongType: throw ConversionError(v.get(), ("the type of " + name).c_str());
    case maxsdk::PropertyStatus::BadValue: throw RuntimeError("Bad value for " + name + ": " + describe(v.get()));
    case maxsdk::PropertyStatus::ReadOnly: throw RuntimeError("Cannot set the read-only property " + name);
    }
}

// ---- nodes
INode* NodeValue::live() const {
    // The handle is looked up on every call and no INode pointer is kept, so a deletion between
    // two script statements is noticed. A missing host interface gives null here instead of an
    // error, which lets printing and class naming work without throwing.
    INode* n = GetCOREInterface() ? GetCOREInterface()->GetINodeByHandle(handle_) : nullptr;
    if (!n || n->IsDeleted()) return nullptr;
    return n;
}
INode* NodeValue::need() const {
    INode* n = live();
    if (!n) throw RuntimeError("Attempt to access deleted scene object");
    return n;
}
INode* NodeValue::to_node() { return need(); }
const char* NodeValue::class_name() const {
    INode* n = live();
    if (!n || !n->GetObjectRef()) return "Node";
    // The name comes from the class of the object the node carries. The returned pointer refers to
    // the registry entry's string, not to a temporary.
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
    // The buffer size bounds the write: very large coordinates would be cut short, not run past
    // the buffer.
    std::snprintf(buf, sizeof buf, " @ [%f,%f,%f]", p.x, p.y, p.z);
    out += buf;
}
bool NodeValue::equals(Value* other) const {
    auto* o = dynamic_cast<NodeValue*>(other);
    // Two wrappers made separately for one node compare equal, since the handle decides and not
    // the wrapper's address.
    return o && o->handle_ == handle_;
}

// Built-in names come first and hide properties of the same name on the object. An empty reference
// means that neither the node nor its object knows the name, which differs from a known property
// whose value is undefined.
ValueRef NodeValue::getProperty(const std::string& name) {
    INode* n = need();
    if (name == "name") return makeString(n->GetName());
    if (name == "parent") {
        INode* p = n->GetParentNode();
        // The scene root is hidden from scripts: a top-level node reports undefined as its parent.
        // Assigning undefined in setProperty is the matching way to unlink.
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
    if (name == "mesh" || name == "numverts" || name == "numfaces") {
        // scratch gives ReadObjectMesh a place to build a mesh, and it lives just long enough to
        // take the counts. For "mesh" the script gets a handle-based value, so nothing refers to
        // scratch afterwards. An object without a mesh falls through to its own properties.
        Mesh scratch;
        if (const Mesh* m = maxsdk::ReadObjectMesh(n->GetObjectRef(), scratch)) {
            if (name == "numverts") return makeInt(m->getNumVerts());
            if (name == "numfaces") return makeInt(m->getNumFaces());
            return ValueRef(new TriMeshValue(n->GetHandle()));
        }
    }
    if (Object* obj = n->GetObjectRef()) {
        maxsdk::PropertyValue pv;
        if (obj->GetProperty(name.c_str(), pv) == maxsdk::PropertyStatus::Ok) return fromProperty(pv);
    }
    return nullptr;
}

bool NodeValue::setProperty(const std::string& name, const ValueRef& v) {
    INode* n = need();
    if (name == "name") {
        auto* s = dynamic_cast<StringValue*>(v.get());
        if (!s) throw ConversionError(v.get(), "String");
        n->SetName(s->str().c_str());
        return true;
    }
    if (name == "parent") {
        if (isUndefined(v.get())) {
            // Unlinking means attaching to the root node. The 1 asks the host to keep the node's
            // world transform, so it does not move.
            core()->GetRootNode()->AttachChild(n, 1);
            return true;
        }
        INode* p = wantNode(v.get());
        // Climb from the new parent to the root before linking. If A holds B and B holds C,
        // linking A under C visits C, B, then A and throws; without this check the hierarchy would
        // become a loop that parent walks never leave.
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
        // Start from the full current matrix and replace only the translation, so rotation and
        // scale survive. Reads and writes both use time 0.
        Matrix3 tm = n->GetNodeTM(0);
        tm.SetTrans(toPoint3(v.get()));
        n->SetNodeTM(0, tm);
        return true;
    }
    Object* obj = n->GetObjectRef();
    // With no object there is nothing to ask, so false reports the name as not handled. Once an
    // object exists, a refusal is thrown by setHostProperty instead.
    if (!obj) return false;
    setHostProperty(obj, name, v, this);
    return true;
}

// ---- meshes
const Mesh& meshOf(Value* v, Mesh& scratch) {
    INode* n = nullptr;
    if (auto* node = dynamic_cast<NodeValue*>(v)) n = node->need();
    else if (auto* tri = dynamic_cast<TriMeshValue*>(v)) {
        n = GetCOREInterface() ? GetCOREInterface()->GetINodeByHandle(tri->handle()) : nullptr;
        if (!n || n->IsDeleted()) throw RuntimeError("Attempt to access deleted scene object");
    }
    const Mesh* m = n ? maxsdk::ReadObjectMesh(n->GetObjectRef(), scratch) : nullptr;
    if (!m) throw ConversionError(v, "Mesh");
    return *m;
}

ValueRef TriMeshValue::getProperty(const std::string& name) {
    // Reject other names before the mesh is fetched, so an unknown property does not cost a mesh
    // build.
    if (name != "numverts" && name != "numfaces") return nullptr;
    Mesh scratch;
    const Mesh& m = meshOf(this, scratch);
    return makeInt(name == "numverts" ? m.getNumVerts() : m.getNumFaces());
}

ValueRef InodeValue::getProperty(const std::string& name) {
    if (name == "handle") return makeInt(handle_);
    return nullptr;
}

// ---- objects and selection
std::size_t NodeSetValue::count() {
    chargeSteps(1);
    // The clamp keeps a negative host count from turning into a huge unsigned number.
    if (selection_) return static_cast<std::size_t>(std::max(0, core()->GetSelNodeCount()));
    return maxsdk::AllNodes().size();
}
ValueRef NodeSetValue::item(std::size_t i) {
    INode* n = nullptr;
    if (selection_) {
        // The selection can change between count and item, so the index is checked against the
        // current size again.
        if (i < static_cast<std::size_t>(std::max(0, core()->GetSelNodeCount())))
            n = core()->GetSelNode(static_cast<int>(i));
    } else {
        auto all = maxsdk::AllNodes();
        // Each indexed access gathers the whole node list, so the charge grows with the scene:
        // 1000 nodes add 62 steps, and fewer than 16 add none.
        chargeSteps(all.size() / 16);
        if (i < all.size()) n = all[i];
    }
    return n ? ValueRef(new NodeValue(n)) : ValueRef();
}
ValueRef NodeSetValue::getProperty(const std::string& name) {
    if (name == "count") return makeInt(static_cast<long long>(count()));
    return nullptr;
}
void NodeSetValue::printTo(std::string& out, bool, int) const { out += selection_ ? "$selection" : "$objects"; }

// ---- materials
ValueRef MaterialValue::getProperty(const std::string& name) {
    if (name == "name") return makeString(mtl_->GetName().data());
    // A material with sub-materials answers with a live view, so assigning to an element reaches
    // the material. Without any, the name goes on to the material's own properties.
    if (name == "names" && mtl_->NumSubMtls() > 0) return ValueRef(new SlotNamesValue(mtl_));
    if (name == "numsubs") return makeInt(mtl_->NumSubMtls());
    maxsdk::PropertyValue pv;
    if (mtl_->GetProperty(name.c_str(), pv) == maxsdk::PropertyStatus::Ok) return fromProperty(pv);
    return nullptr;
}
bool MaterialValue::setProperty(const std::string& name, const ValueRef& v) {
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
std::size_t SlotNamesValue::count() { return static_cast<std::size_t>(std::max(0, mtl_->NumSubMtls())); }
ValueRef SlotNamesValue::item(std::size_t i) {
    // Out-of-range reads yield an empty reference, whereas setItem throws.
    if (i >= count()) return nullptr;
    return makeString(mtl_->GetSubMtlSlotName(static_cast<int>(i)).data());
}
bool SlotNamesValue::setItem(std::size_t i, const ValueRef& v) {
    // Indexes are zero-based here and one-based in scripts, so the message adds 1: i = 4 is
    // reported as 5.
    if (i >= count()) throw RuntimeError("Array index out of bounds: " + std::to_string(i + 1));
    auto* s = dynamic_cast<StringValue*>(v.get());
    if (!s) throw ConversionError(v.get(), "String");
    maxsdk::PropertyValue pv;
    // Names are written as one list: read it all, change one entry, write it all back. False means
    // the material does not offer such a list or refused the new one.
    if (mtl_->GetProperty("names", pv) != maxsdk::PropertyStatus::Ok) return false;
    auto* names = std::get_if<std::vector<std::string>>(&pv);
    if (!names) return false;
    // The host's list may be shorter than the slot count. Resizing makes index i valid and fills
    // new entries with empty strings.
    names->resize(count());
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

std::size_t MaterialLibraryValue::count() {
    MtlBaseLib* lib = core()->GetSceneMtls();
    // A missing library counts as empty, in agreement with item, which then has no valid index.
    return lib ? static_cast<std::size_t>(lib->Count()) : 0;
}
ValueRef MaterialLibraryValue::item(std::size_t i) {
    MtlBaseLib* lib = core()->GetSceneMtls();
    if (!lib || i >= static_cast<std::size_t>(lib->Count())) return nullptr;
    auto* m = dynamic_cast<Mtl*>((*lib)[static_cast<int>(i)]);
    // An entry that is not an Mtl gives undefined, not an empty reference. It is still counted, so
    // later entries keep their index and a loop does not take it for the end.
    return m ? ValueRef(new MaterialValue(m)) : ValueRef(&undefined);
}
ValueRef MaterialLibraryValue::getProperty(const std::string& name) {
    if (name == "count") return makeInt(static_cast<long long>(count()));
    return nullptr;
}

}  // namespace maxscript
