// host.* : the user's hands in scenarios -- dialogs answered, controls clicked, lists picked,
// host actions run -- and host.printScene() to see the result.
#include "HostFunctions.h"

#include "ScenePrinter.h"
#include "ScriptArrays.h"
#include "UiDriver.h"
#include "ViewportSnapshot.h"
#include "WindowCapture.h"

#include "MaxScriptHost.h"
#include <UiAutomation.h>
#include "HostActions.h"
#include "maxsdk.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

namespace maxhost {
namespace {

using maxscript::CallArgs;

struct Call {
    const char* name;  // "host.click", for messages
    const CallArgs& args;

    void Count(int wantedMin, int wantedMax) const {
        int got = static_cast<int>(args.positional.size());
        if (got < wantedMin) throw ArgCountError(name, wantedMin, got);
        if (got > wantedMax) throw ArgCountError(name, wantedMax, got);
    }
    Value* At(size_t i) const { return args.positional[i]; }
    std::string String(size_t i) const { return At(i)->to_string(); }
    int Int(size_t i) const { return At(i)->to_int(); }
    [[noreturn]] void Fail(const std::string& what) const { throw RuntimeError(std::string(name) + ": " + what); }
    void Check(const std::string& error) const {
        if (!error.empty()) Fail(error);
    }
};

bool IsInteger(Value* v) { return std::strcmp(v->class_name(), "Integer") == 0; }

// The integers of an array argument such as #(1, 3), or of a single integer.
std::vector<int> IntArray(const Call& call, size_t i) {
    Value* v = call.At(i);
    if (IsInteger(v)) return {v->to_int()};
    std::vector<Value*> values;
    if (!maxscript::ArrayItems(v, &values))
        call.Fail(std::string("wanted an array of integers, got ") + v->class_name());
    std::vector<int> items;
    for (Value* item : values) {
        if (!IsInteger(item)) call.Fail("wanted an array of integers, got " + maxscript::PrintForm(v));
        items.push_back(item->to_int());
    }
    return items;
}

INode* NodeArg(const Call& call, size_t i) {
    Value* v = call.At(i);
    if (std::strcmp(v->class_name(), "Array") == 0) call.Fail("give the nodes one by one: host.selectNodes a b c");
    INode* node = v->to_node();
    if (!node) call.Fail("wanted a node, got " + maxscript::PrintForm(v));
    return node;
}

Value* Done() { return &ok; }

void Define(const char* fn, maxscript::NativeFunction body) {
    maxscript::DefineStructFunction("host", fn, std::move(body));
}

template <typename Body>
void DefineChecked(const char* fn, int minArgs, int maxArgs, Body body) {
    std::string name = std::string("host.") + fn;
    Define(fn, [name, minArgs, maxArgs, body](const CallArgs& args) -> Value* {
        Call call{name.c_str(), args};
        call.Count(minArgs, maxArgs);
        return body(call);
    });
}

std::vector<INode*> CurrentSelection() {
    Interface* ip = GetCOREInterface();
    std::vector<INode*> nodes;
    for (int i = 0; i < ip->GetSelNodeCount(); ++i) nodes.push_back(ip->GetSelNode(i));
    return nodes;
}

// A click in a viewport: an undoable step named "Select", made only when the selection changed.
void UserSelects(const std::vector<INode*>& nodes) {
    std::vector<INode*> before = CurrentSelection();
    theHold.Begin();
    maxsdk::actions::SelectNodes(nodes);
    if (CurrentSelection() == before) theHold.Cancel();
    else theHold.Accept("Select");
}

bool ViewKindFromName(std::string name, maxsdk::ViewKind* kind) {
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    struct Entry {
        const char* name;
        maxsdk::ViewKind kind;
    };
    static const Entry kinds[] = {
        {"perspective", maxsdk::ViewKind::Perspective},
        {"top", maxsdk::ViewKind::Top},
        {"front", maxsdk::ViewKind::Front},
        {"left", maxsdk::ViewKind::Left},
        {"none", maxsdk::ViewKind::None},
    };
    for (const Entry& e : kinds)
        if (name == e.name) {
            *kind = e.kind;
            return true;
        }
    return false;
}

}  // namespace

void DefineHostFunctions(std::ostream& out) {
    std::ostream* listener = &out;

    // --- dialogs and controls ----------------------------------------------------------------
    DefineChecked("queueOpenFile", 1, 1, [](const Call& c) {
        ui::QueueOpenFile(c.String(0));
        return Done();
    });
    DefineChecked("queueSaveFile", 1, 1, [](const Call& c) {
        ui::QueueSaveFile(c.String(0));
        return Done();
    });
    DefineChecked("queueCancel", 0, 0, [](const Call&) {
        ui::QueueCancel();
        return Done();
    });
    DefineChecked("click", 2, 2, [](const Call& c) {
        c.Check(IsInteger(c.At(1)) ? ui::ClickById(c.String(0), c.Int(1)) : ui::ClickByText(c.String(0), c.String(1)));
        return Done();
    });
    DefineChecked("selectListItems", 3, 3, [](const Call& c) {
        std::vector<int> items;
        for (int i : IntArray(c, 2)) {
            if (i < 1) c.Fail("list items count from 1, got " + std::to_string(i));
            items.push_back(i - 1);
        }
        c.Check(ui::SelectListItems(c.String(0), c.Int(1), items));
        return Done();
    });
    DefineChecked("movePointer", 3, 3, [](const Call& c) {
        c.Check(ui::MovePointer(c.String(0), c.Int(1), c.Int(2)));
        return Done();
    });
    DefineChecked("doubleClick", 3, 3, [](const Call& c) {
        c.Check(ui::DoubleClick(c.String(0), c.Int(1), c.Int(2)));
        return Done();
    });
    DefineChecked("closeWindow", 1, 1, [](const Call& c) {
        c.Check(ui::CloseWindow(c.String(0)));
        return Done();
    });
    DefineChecked("captureWindow", 2, 2, [](const Call& c) {
        c.Check(ui::CaptureWindow(c.String(0), c.String(1)));
        return Done();
    });
    DefineChecked("windowExists", 1, 1,
                  [](const Call& c) { return maxscript::MakeBool(ui::WindowExists(c.String(0))); });
    DefineChecked("listItems", 2, 2, [](const Call& c) {
        std::vector<std::string> items;
        c.Check(ui::ListItems(c.String(0), c.Int(1), &items));
        return StringArray(items);
    });
    DefineChecked("controls", 1, 1, [](const Call& c) {
        std::vector<std::string> lines;
        c.Check(ui::Controls(c.String(0), &lines));
        return StringArray(lines);
    });
    DefineChecked("listSelection", 2, 2, [](const Call& c) {
        std::vector<int> selected;
        c.Check(ui::ListSelection(c.String(0), c.Int(1), &selected));
        for (int& i : selected) ++i;  // MAXScript counts from 1
        return IntegerArray(selected);
    });

    // What the modal calls were asked, for checks: "verb file" per shell request, and per file
    // dialog "open|save title -> path" or "... -> cancelled".
    DefineChecked("shellExecutes", 0, 0, [](const Call&) {
        std::vector<std::string> lines;
        for (const uiauto::ShellExecuteRecord& r : uiauto::ShellExecutes())
            lines.push_back((r.operation.empty() ? std::string("(default)") : r.operation) + " " + r.file);
        return StringArray(lines);
    });
    DefineChecked("fileDialogs", 0, 0, [](const Call&) {
        std::vector<std::string> lines;
        for (const uiauto::FileDialogRecord& r : uiauto::FileDialogs())
            lines.push_back(std::string(r.save ? "save" : "open") + " \"" + r.title + "\" -> " +
                            (r.answered ? r.path : std::string("cancelled")));
        return StringArray(lines);
    });

    // --- viewport and scene ------------------------------------------------------------------
    DefineChecked("setViewport", 1, 1, [](const Call& c) {
        maxsdk::ViewKind kind;
        if (!ViewKindFromName(c.String(0), &kind))
            c.Fail("unknown view #" + c.String(0) + " (#perspective, #top, #front, #left or #none)");
        maxsdk::SetActiveView(kind);
        return Done();
    });
    DefineViewportSnapshot();
    DefineChecked("printScene", 0, 0, [listener](const Call&) {
        *listener << SceneText();
        listener->flush();
        return Done();
    });
    DefineChecked("getEnv", 1, 1, [](const Call& c) -> Value* {
        const char* v = std::getenv(c.String(0).c_str());
        return v ? maxscript::MakeString(v) : &undefined;
    });
    DefineChecked("scriptsDir", 0, 0,
                  [](const Call&) { return maxscript::MakeString(GetCOREInterface()->GetDir(16)); });

    // --- what the user does in the host's own menus and panels ---------------------------------
    DefineChecked("selectNodes", 0, 64, [](const Call& c) {
        std::vector<INode*> nodes;
        for (size_t i = 0; i < c.args.positional.size(); ++i) nodes.push_back(NodeArg(c, i));
        UserSelects(nodes);
        return Done();
    });
    DefineChecked("clearSelection", 0, 0, [](const Call&) {
        UserSelects({});
        return Done();
    });
    DefineChecked("deleteSelection", 0, 0, [](const Call&) {
        maxsdk::actions::DeleteSelection();
        return Done();
    });
    // The copies become the selection, where scripts find them; the count says how many.
    DefineChecked("cloneSelection", 0, 0, [](const Call&) {
        return maxscript::MakeInteger(static_cast<long long>(maxsdk::actions::CloneSelection().size()));
    });
    DefineChecked("editProperties", 1, 1, [](const Call& c) {
        INode* node = NodeArg(c, 0);
        Value* name = c.args.keyword("name");
        Value* props = c.args.keyword("props");
        TSTR buffer;
        node->GetUserPropBuffer(buffer);
        maxsdk::actions::EditObjectProperties(node, name ? name->to_string() : node->GetName(),
                                              props ? props->to_string() : buffer.str());
        return Done();
    });
    DefineChecked("undoEntries", 0, 0, [](const Call&) { return StringArray(maxsdk::UndoEntryNames()); });
    DefineChecked("redoEntries", 0, 0, [](const Call&) { return StringArray(maxsdk::RedoEntryNames()); });
    DefineChecked("undo", 0, 0, [](const Call&) { return maxscript::MakeBool(maxsdk::actions::Undo()); });
    DefineChecked("redo", 0, 0, [](const Call&) { return maxscript::MakeBool(maxsdk::actions::Redo()); });
    DefineChecked("newScene", 0, 0, [](const Call&) {
        maxsdk::actions::New();
        return Done();
    });
    DefineChecked("resetScene", 0, 0, [](const Call&) {
        maxsdk::actions::Reset();
        return Done();
    });
    using FileAction = bool (*)(const std::string&, std::string*);
    struct FileCommand {
        const char* name;
        FileAction action;
    };
    static const FileCommand fileCommands[] = {
        {"saveFile", maxsdk::actions::Save},
        {"openFile", maxsdk::actions::Open},
        {"mergeFile", maxsdk::actions::Merge},
        {"importFile", maxsdk::actions::Import},
    };
    for (const FileCommand& fc : fileCommands) {
        FileAction action = fc.action;
        DefineChecked(fc.name, 1, 1, [action](const Call& c) {
            std::string error;
            if (!action(c.String(0), &error)) c.Fail(error);
            return Done();
        });
    }
}

}  // namespace maxhost
