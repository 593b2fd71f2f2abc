// Scene functions: node classes and constructors, copy, selection, delete, handles, user
// properties, scene files and the `max` commands.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ClassRegistry.h"
#include "HostActions.h"
#include "MaxScriptHost.h"
#include "maxsdk.h"
#include "SceneValues.h"

namespace maxscript {

namespace {

// ---- node construction and copies
bool isNodeProperty(const std::string& name) {
    // The match is exact. A keyword missing from this list is offered to the object first and
    // reaches the node only if the object refuses it.
    return name == "name" || name == "parent" || name == "material" || name == "pos" || name == "position";
}

// The object's own keywords (filename:, length:, ...) are set before the node exists, so that
// what #nodeCreated runs already sees them. Node keywords, and any keyword the object refuses
// (which then fails with the node named in its error), are set on the new node.
std::vector<bool> applyObjectKeywords(Object* obj, const CallArgs& a) {
    // One flag per keyword, in keyword order, because applyNodeKeywords walks both lists in step.
    // For length:5 name:"a" on an object that accepts length, the result is {true, false}.
    std::vector<bool> applied;
    // The name test comes first, so && keeps node keywords from ever reaching SetProperty.
    for (auto& k : a.keywords)
        applied.push_back(!isNodeProperty(k.first) &&
                          obj->SetProperty(k.first.c_str(), toProperty(k.second)) == maxsdk::PropertyStatus::Ok);
    return applied;
}

// Second half of the keyword handling: it sets what applyObjectKeywords left unflagged. The flags
// must come from the same CallArgs, or the positions no longer agree.
void applyNodeKeywords(NodeValue& node, const CallArgs& a, const std::vector<bool>& applied) {
    std::size_t i = 0;
    for (auto& k : a.keywords) {
        // The index advances inside the test, so it moves on for skipped keywords as well.
        if (applied[i++]) continue;
        if (!node.setProperty(k.first, ValueRef(k.second)))
            throw MAXScriptException("-- Unknown property: \"" + k.first + "\" in " + describe(&node));
    }
}

// Making a node is a heavy host action (and the host keeps every node it ever made).
constexpr std::uint64_t kNodeCreationSteps = 1000;

// Makes the object, sets its keywords, makes the node, then sets the remaining keywords. Only
// keyword arguments are accepted; a positional one is an argument count error.
ValueRef constructNode(const maxsdk::ClassEntry& cls, const CallArgs& a) {
    // Charged before the host is asked for anything, so the cost is counted even when creation
    // fails.
    chargeSteps(kNodeCreationSteps);
    if (!a.positional.empty()) throw ArgCountError(cls.name.c_str(), 0, static_cast<int>(a.positional.size()));
    Animatable* made = core()->CreateInstance(cls.superClassId, cls.classId);
    auto* obj = dynamic_cast<Object*>(made);
    // The cast yields null both when no instance was made and when the instance is not an Object,
    // so one test covers both.
    if (!obj) throw RuntimeError("Cannot create an object of class " + cls.name);
    const std::vector<bool> applied = applyObjectKeywords(obj, a);
    INode* n = core()->CreateObjectNode(obj);
    if (!n) throw RuntimeError("Cannot create a node for class " + cls.name);
    // Held in a Ref so that the value is released if a keyword throws below.
    Ref<NodeValue> node(new NodeValue(n));
    applyNodeKeywords(*node, a, applied);
    return node;
}

// Copies one node without its children: a new object of the same class, then the name, user
// properties, material, transform and parent. The material is shared with the original, not
// duplicated.
ValueRef copyNode(INode* original) {
    chargeSteps(kNodeCreationSteps);
    Object* src = original->GetObjectRef();
    Object* obj = nullptr;
    if (src) {
        obj = dynamic_cast<Object*>(core()->CreateInstance(src->SuperClassID(), src->ClassID()));
        if (!obj) throw RuntimeError("Cannot copy " + std::string(original->GetName()));
        // The mesh is carried over apart from the named properties. The new object was made from
        // the ids of src, so its type is not tested again.
        if (auto* mesh = dynamic_cast<TriObject*>(src)) static_cast<TriObject*>(obj)->mesh = mesh->mesh;
        for (const std::string& p : src->PropertyNames()) {
            maxsdk::PropertyValue pv;
            // A property that cannot be read is passed over, and one the new object refuses does
            // not stop the copy.
            if (src->GetProperty(p.c_str(), pv) == maxsdk::PropertyStatus::Ok) obj->SetProperty(p.c_str(), pv);
        }
    } else {
        throw RuntimeError("Cannot copy a node without an object");
    }
    INode* n = core()->CreateObjectNode(obj);
    if (!n) throw RuntimeError("Cannot copy " + std::string(original->GetName()));
    n->SetName(maxsdk::CloneNodeName(original->GetName()).c_str());
    TSTR props;
    original->GetUserPropBuffer(props);
    n->SetUserPropBuffer(props);
    n->SetMtl(original->GetMtl());
    // The transform is set before attaching; the 1 passed to AttachChild keeps the world
    // transform, so the copy stays where the original is instead of being moved by its parent.
    n->SetNodeTM(0, original->GetNodeTM(0));
    INode* parent = original->GetParentNode();
    if (parent && !parent->IsRootNode()) parent->AttachChild(n, 1);
    return ValueRef(new NodeValue(n));
}

// Nodes of a node, a node set or an array of nodes.
std::vector<INode*> nodesOf(Value* v) {
    // The result keeps the order of the collection and any duplicates in it.
    std::vector<INode*> out;
    if (auto* n = dynamic_cast<NodeValue*>(v)) {
        out.push_back(n->need());
        return out;
    }
    auto* o = asObject(v);
    // Strings are kept out of the collection branch, so they reach wantNode below as one value
    // instead of being walked item by item.
    if (o && o->isCollection() && !dynamic_cast<StringValue*>(v)) {
        std::size_t c = o->count();
        for (std::size_t i = 0; i < c; ++i) {
            // item may build a new value for each call, as PathSetValue does, so the Ref keeps it
            // alive for this pass.
            ValueRef e = o->item(i);
            // A node of a set found earlier may have been deleted since: it is no longer there.
            if (auto* nv = dynamic_cast<NodeValue*>(e.get()); nv && !nv->live()) continue;
            // Null and undefined elements are skipped; any other element must satisfy wantNode.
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
    // Integer division: a buffer of 640 characters costs 10 steps, one under 64 costs none.
    chargeSteps(static_cast<std::uint64_t>(buf.Length()) / 64);
}

// A snapshot of the selection that callers can edit freely before passing it to SelectNodes.
std::vector<INode*> currentSelection() {
    std::vector<INode*> sel;
    for (int i = 0; i < core()->GetSelNodeCount(); ++i)
        if (INode* n = core()->GetSelNode(i)) sel.push_back(n);
    return sel;
}

// Demands exactly n positional arguments; keywords are not counted.
void want(const char* fn, const CallArgs& a, std::size_t n) {
    if (a.positional.size() != n) throw ArgCountError(fn, static_cast<int>(n), static_cast<int>(a.positional.size()));
}

// Accepts only a string and converts nothing. The result is a reference, so v must outlive its
// use.
const std::string& wantText(Value* v) {
    auto* s = dynamic_cast<StringValue*>(v);
    if (!s) throw ConversionError(v, "String");
    return s->str();
}

// getUserProp gives numbers and booleans as such, other text as a string.
ValueRef userPropValue(const std::string& text) {
    // Needed because strtoll on empty text also ends at the terminator without an error, which
    // would turn an empty property into 0.
    if (text.empty()) return makeString(text);
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so an old error would
    // otherwise reject a good number.
    errno = 0;
    long long i = std::strtoll(text.c_str(), &end, 10);
    // The character test rejects leading blanks, which strtoll would skip, so " 12" stays a
    // string. An integer too large for long long fails on errno and becomes a float below.
    if (end && *end == '\0' && errno == 0 && text.find_first_not_of("+-0123456789") == std::string::npos)
        return makeInt(i);
    double d = std::strtod(text.c_str(), &end);
    // "1e3" becomes 1000.0, while "inf", "nan" and "0x10", which strtod may accept, stay strings
    // because of their letters.
    if (end && *end == '\0' && text.find_first_not_of("+-0123456789.eE") == std::string::npos) return makeFloat(d);
    if (sameName(text, "true")) return boolValue(true);
    if (sameName(text, "false")) return boolValue(false);
    return makeString(text);
}

// A failed action is not an exception: the script gets false, and the host's message, if there is
// one, goes to the listener. A wrong argument count or a path that is not a string does throw.
ValueRef fileAction(bool (*action)(const std::string&, std::string*), const CallArgs& a, const char* fn) {
    if (a.positional.size() != 1) throw ArgCountError(fn, 1, static_cast<int>(a.positional.size()));
    std::string error;
    bool done = action(wantText(a.positional[0]), &error);
    if (!done && !error.empty()) WriteListener("-- " + error + "\n");
    return boolValue(done);
}

Value* maxCommand(const std::vector<std::string>& words) {
    std::string cmd;
    // Joins the words with single spaces, so {"select", "all"} is compared as "select all".
    for (auto& w : words) cmd += (cmd.empty() ? "" : " ") + w;
    if (cmd == "undo") maxsdk::actions::Undo();
    else if (cmd == "redo") maxsdk::actions::Redo();
    else if (cmd == "select all") maxsdk::actions::SelectNodes(maxsdk::AllNodes());
    else if (cmd == "select none") maxsdk::actions::ClearSelection();
    else if (cmd == "delete") maxsdk::actions::DeleteSelection();
    else throw RuntimeError("Unknown max command: " + cmd);
    return &ok;
}

// Finds a class by name and wraps it in a ClassValue; null means that no class has this name.
Value* dynamicName(const std::string& name) {
    if (const maxsdk::ClassEntry* cls = maxsdk::FindClassByName(name)) {
        // The constructors capture copies of the name and ids, not the registry entry, because
        // they may run long after this lookup.
        std::string clsName = cls->name;
        SClass_ID sid = cls->superClassId;
        Class_ID cid = cls->classId;
        bool creatable = sid == GEOMOBJECT_CLASS_ID || sid == HELPER_CLASS_ID;
        // Stays empty for classes that are neither creatable as nodes nor materials; these still
        // get a ClassValue.
        NativeFunction ctor;
        if (creatable)
            ctor = [sid, cid](const CallArgs& a) -> Value* {
                // Looked up again at call time, since the class may have been unregistered in the
                // meantime.
                const maxsdk::ClassEntry* c = maxsdk::FindClass(sid, cid);
                if (!c) throw RuntimeError("The class is no longer available");
                return constructNode(*c, a).detach();
            };
        else if (sid == MATERIAL_CLASS_ID)
            ctor = [sid, cid, clsName](const CallArgs& a) -> Value* {
                // A material has no node, so it is created here directly and not through
                // constructNode.
                auto* m = dynamic_cast<Mtl*>(core()->CreateInstance(sid, cid));
                if (!m) throw RuntimeError("Cannot create " + clsName);
                if (Value* nm = a.keyword("name")) m->SetName(TSTR(wantText(nm)));
                return new MaterialValue(m);
            };
        return new ClassValue(clsName, ctor);
    }
    return nullptr;
}

void defineScene() {
    // detach hands the result over alive; a plain get would leave a pointer to a value that the
    // temporary Ref then releases.
    SetPathResolver([](const std::string& pattern) { return resolvePathName(pattern).detach(); });
    SetMaxCommandHandler(maxCommand);
    SetNameResolver(dynamicName);
    // The flag picks the set: false for all objects, true for the selection.
    DefineSystemGlobal("objects", [] { return new NodeSetValue(false); });
    DefineSystemGlobal("selection", [] { return new NodeSetValue(true); });
    DefineSystemGlobal("sceneMaterials", [] { return new MaterialLibraryValue; });
    DefineSystemGlobal("rootNode", [] { return new NodeValue(core()->GetRootNode()); });

    // A node is copied in the scene and a string into a new value. An array copy is shallow: it
    // holds the same elements, so nodes in it are not duplicated. Other values are returned as
    // they are.
    DefineFunction("copy", [](const CallArgs& a) -> Value* {
        want("copy", a, 1);
        Value* v = a.positional[0];
        if (auto* n = dynamic_cast<NodeValue*>(v)) return copyNode(n->need()).detach();
        if (auto* arr = dynamic_cast<ArrayValue*>(v)) {
            Ref<ArrayValue> c(new ArrayValue);
            chargeSteps(arr->items().size());
            for (auto& e : arr->items()) c->append(e);
            return c.detach();
        }
        if (auto* s = dynamic_cast<StringValue*>(v)) return new StringValue(s->str());
        return v;
    });
    // Selection changes go through the host's own selection action: one #selectionSetChanged
    // per change, none when the selection stays as it was.
    DefineFunction("select", [](const CallArgs& a) -> Value* {
        want("select", a, 1);
        maxsdk::actions::SelectNodes(nodesOf(a.positional[0]));
        return &ok;
    });
    DefineFunction("selectMore", [](const CallArgs& a) -> Value* {
        want("selectMore", a, 1);
        std::vector<INode*> sel = currentSelection();
        // The search includes nodes just added, so duplicates in the argument are dropped too: {A,
        // B} with {B, C, C} gives {A, B, C}.
        for (INode* n : nodesOf(a.positional[0]))
            if (std::find(sel.begin(), sel.end(), n) == sel.end()) sel.push_back(n);
        maxsdk::actions::SelectNodes(sel);
        return &ok;
    });
    DefineFunction("deselect", [](const CallArgs& a) -> Value* {
        want("deselect", a, 1);
        std::vector<INode*> sel = currentSelection();
        // Nodes are compared by pointer, and one that is not selected has no effect.
        for (INode* n : nodesOf(a.positional[0])) std::erase(sel, n);
        maxsdk::actions::SelectNodes(sel);
        return &ok;
    });
    DefineFunction("clearSelection", [](const CallArgs& a) -> Value* {
        want("clearSelection", a, 0);
        maxsdk::actions::ClearSelection();
        return &ok;
    });
    DefineFunction("delete", [](const CallArgs& a) -> Value* {
        want("delete", a, 1);
        // As the host's own delete: one undo entry that brings the nodes back.
        return makeInt(static_cast<long long>(maxsdk::actions::DeleteNodes(nodesOf(a.positional[0])))).detach();
    });
    // A value that is not a node is an error here, whereas isValidNode answers false for it.
    DefineFunction("isDeleted", [](const CallArgs& a) -> Value* {
        want("isDeleted", a, 1);
        auto* n = dynamic_cast<NodeValue*>(a.positional[0]);
        if (!n) throw ConversionError(a.positional[0], "node");
        return boolValue(n->live() == nullptr).detach();
    });
    DefineFunction("isValidNode", [](const CallArgs& a) -> Value* {
        want("isValidNode", a, 1);
        auto* n = dynamic_cast<NodeValue*>(a.positional[0]);
        return boolValue(n && n->live()).detach();
    });
    DefineFunction("getNodeByName", [](const CallArgs& a) -> Value* {
        want("getNodeByName", a, 1);
        INode* n = core()->GetINodeByName(wantText(a.positional[0]).c_str());
        // The cast gives both branches the common type Value*.
        return n ? static_cast<Value*>(new NodeValue(n)) : &undefined;
    });
    DefineStructFunction("maxOps", "getNodeByHandle", [](const CallArgs& a) -> Value* {
        want("getNodeByHandle", a, 1);
        auto* i = dynamic_cast<IntegerValue*>(a.positional[0]);
        if (!i) throw ConversionError(a.positional[0], "Integer");
        // Checked before the cast, which with a 32-bit ULONG would wrap: 4294967297 would find the
        // node with handle 1.
        if (i->value() < 0 || i->value() > 0xFFFFFFFFLL) return &undefined;
        INode* n = core()->GetINodeByHandle(static_cast<ULONG>(i->value()));
        // A handle can still lead to a deleted node, which is reported as undefined.
        return n && !n->IsDeleted() ? static_cast<Value*>(new NodeValue(n)) : &undefined;
    });
    DefineFunction("getUserProp", [](const CallArgs& a) -> Value* {
        want("getUserProp", a, 2);
        INode* n = wantNode(a.positional[0]);
        chargeUserProps(n);
        TSTR value;
        if (!n->GetUserPropString(TSTR(printed(a.positional[1], false)), value)) return &undefined;
        return userPropValue(value.str()).detach();
    });
    // The value is stored as text and its type is worked out again by getUserProp, so the string
    // "3" reads back as the integer 3.
    DefineFunction("setUserProp", [](const CallArgs& a) -> Value* {
        want("setUserProp", a, 3);
        INode* n = wantNode(a.positional[0]);
        chargeUserProps(n);
        n->SetUserPropString(TSTR(printed(a.positional[1], false)), TSTR(printed(a.positional[2], false)));
        return &ok;
    });
    DefineFunction("getUserPropBuffer", [](const CallArgs& a) -> Value* {
        want("getUserPropBuffer", a, 1);
        TSTR buf;
        wantNode(a.positional[0])->GetUserPropBuffer(buf);
        return new StringValue(buf.str());
    });
    DefineFunction("setUserPropBuffer", [](const CallArgs& a) -> Value* {
        want("setUserPropBuffer", a, 2);
        wantNode(a.positional[0])->SetUserPropBuffer(TSTR(wantText(a.positional[1])));
        return &ok;
    });
    DefineFunction("saveMaxFile",
                   [](const CallArgs& a) { return fileAction(maxsdk::actions::Save, a, "saveMaxFile").detach(); });
    DefineFunction("loadMaxFile",
                   [](const CallArgs& a) { return fileAction(maxsdk::actions::Open, a, "loadMaxFile").detach(); });
    DefineFunction("mergeMaxFile",
                   [](const CallArgs& a) { return fileAction(maxsdk::actions::Merge, a, "mergeMaxFile").detach(); });
    DefineFunction("importFile", [](const CallArgs& a) -> Value* {
        if (a.positional.empty()) throw ArgCountError("importFile", 1, 0);
        // fileAction insists on exactly one argument, so the path alone is passed on and further
        // arguments, such as #noPrompt, are dropped.
        CallArgs first;
        first.positional.push_back(a.positional[0]);
        return fileAction(maxsdk::actions::Import, first, "importFile").detach();
    });
    DefineFunction("resetMaxFile", [](const CallArgs& a) -> Value* {
        // One optional argument is accepted without being looked at.
        if (a.positional.size() > 1) throw ArgCountError("resetMaxFile", 1, static_cast<int>(a.positional.size()));
        maxsdk::actions::Reset();
        return &true_value;
    });
    DefineFunction("point3", [](const CallArgs& a) -> Value* {
        want("point3", a, 3);
        return new Point3Value(Point3(static_cast<float>(numberOf(a.positional[0])),
                                      static_cast<float>(numberOf(a.positional[1])),
                                      static_cast<float>(numberOf(a.positional[2]))));
    });
}

// Constructing this object at static initialization is what passes defineScene on; nothing else
// here refers to it.
FunctionLibrary library(defineScene);

}  // namespace

}  // namespace maxscript
