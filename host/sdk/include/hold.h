// Undo: theHold collects restore objects between Begin and Accept into one named undo entry.
#pragma once

#include "cstr.h"

#include <memory>
#include <string>
#include <vector>

class RestoreObj {
public:
    virtual ~RestoreObj() = default;
    virtual void Restore(int isUndo) = 0;  // back to the state before the change
    virtual void Redo() = 0;               // the change again
    virtual TSTR Description() { return TSTR("restore"); }
};

class Hold {
public:
    // Begin/Accept nest; the outermost Accept makes the entry. An entry with no record is
    // still made (the host's undo list shows it), as a real host does.
    void Begin();
    void Put(RestoreObj* rob);  // taken over; deleted when not holding
    void Accept(const char* name);
    void Cancel();  // the records of this level are restored and dropped
    int Holding() const;

private:
    std::vector<std::vector<std::unique_ptr<RestoreObj>>> levels_;
};

extern Hold theHold;

namespace maxsdk {

struct UndoEntry {
    std::string name;
    std::vector<std::unique_ptr<RestoreObj>> records;
};

// The host's undo and redo stacks, most recent last; tests read them.
std::vector<std::string> UndoEntryNames();
std::vector<std::string> RedoEntryNames();
void ClearUndo();  // New, Reset and Open do this

}  // namespace maxsdk
