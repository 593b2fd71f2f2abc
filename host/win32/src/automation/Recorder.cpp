// Queued answers and records of message boxes, file dialogs and shell requests.
#include "Recorder.h"

#include "UiAutomation.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>

namespace uiauto {
namespace {

#ifdef _WIN32
// On Windows the real dialogs appear unless automation is switched on by the environment or
// SetEnabled.
constexpr bool kEnabledByDefault = false;
#else
constexpr bool kEnabledByDefault = true;
#endif

// Shared by all functions here, which take the mutex before touching a field. The two queues hold
// answers still to be used, first in first out; the three vectors hold what has already happened.
struct State {
    std::mutex mutex;
    bool enabled = kEnabledByDefault;
    std::deque<std::optional<std::string>> fileAnswers;  // nullopt: cancel
    std::deque<int> boxAnswers;
    std::vector<MessageBoxRecord> boxes;
    std::vector<ShellExecuteRecord> shells;
    std::vector<FileDialogRecord> files;
    std::function<void(const MessageBoxRecord&)> observer;
};

State& state() {
    // The initializer runs once, even if several threads arrive together, so the environment is
    // read on first use and later changes to it have no effect.
    static State* s = [] {
        auto* st = new State;  // never destroyed: modal calls may come during static destruction
        if (const char* env = std::getenv("KORVANE_UI_AUTOMATION")) st->enabled = std::strcmp(env, "0") != 0;
#ifndef _WIN32
        // Comes after the environment check on purpose: off Windows the variable can't turn
        // automation off.
        st->enabled = true;
#endif
        return st;
    }();
    return *s;
}

std::string text(LPCSTR s) { return s ? std::string(s) : std::string(); }

// The answer given when none is queued. Only the low four bits matter: flags of 0x34 (warning
// icon, yes and no) give 4, hence IDYES.
int firstButton(UINT type) {
    switch (type & 0xF) {
    case 0x0:
    case 0x1: return IDOK;     // MB_OK, MB_OKCANCEL
    case 0x2: return IDABORT;  // MB_ABORTRETRYIGNORE
    case 0x3:
    case 0x4: return IDYES;     // MB_YESNOCANCEL, MB_YESNO
    case 0x5: return IDRETRY;   // MB_RETRYCANCEL
    case 0x6: return IDCANCEL;  // MB_CANCELTRYCONTINUE
    default: return IDOK;
    }
}

// The filter is pairs of zero-terminated strings ended by an empty one.
std::vector<std::string> filterList(LPCSTR filter) {
    std::vector<std::string> out;
    if (!filter) return out;
    // "Text\0*.txt\0\0" gives two entries. An empty string ends the list, and the guard stops
    // after 256 strings if no end turns up.
    for (int guard = 0; *filter && guard < 256; ++guard) {
        out.emplace_back(filter);
        filter += std::strlen(filter) + 1;
    }
    return out;
}

}  // namespace

// Takes effect on Windows only; elsewhere the argument is ignored and automation stays on.
void SetEnabled(bool enabled) {
    std::lock_guard<std::mutex> lock(state().mutex);
#ifdef _WIN32
    state().enabled = enabled;
#else
    (void)enabled;
#endif
}

bool IsEnabled() {
    std::lock_guard<std::mutex> lock(state().mutex);
    return state().enabled;
}

void QueueFilePath(const std::string& path) {
    std::lock_guard<std::mutex> lock(state().mutex);
    state().fileAnswers.emplace_back(path);
}

void QueueFileCancel() {
    std::lock_guard<std::mutex> lock(state().mutex);
    // An entry without a path uses up one dialog. An empty queue also cancels, but this keeps a
    // cancel in its place between two paths.
    state().fileAnswers.emplace_back(std::nullopt);
}

size_t PendingFileAnswers() {
    std::lock_guard<std::mutex> lock(state().mutex);
    return state().fileAnswers.size();
}

// The value isn't checked against the buttons of the box that takes it.
void QueueMessageBoxAnswer(int answer) {
    std::lock_guard<std::mutex> lock(state().mutex);
    state().boxAnswers.push_back(answer);
}

// Returns a copy made under the lock, so the caller can walk it while further boxes are recorded.
std::vector<MessageBoxRecord> MessageBoxes() {
    std::lock_guard<std::mutex> lock(state().mutex);
    return state().boxes;
}

std::vector<ShellExecuteRecord> ShellExecutes() {
    std::lock_guard<std::mutex> lock(state().mutex);
    return state().shells;
}

std::vector<FileDialogRecord> FileDialogs() {
    std::lock_guard<std::mutex> lock(state().mutex);
    return state().files;
}

// Drops unused answers along with the records. The enabled flag and the observer stay as they are.
void ClearRecords() {
    std::lock_guard<std::mutex> lock(state().mutex);
    State& s = state();
    s.fileAnswers.clear();
    s.boxAnswers.clear();
    s.boxes.clear();
    s.shells.clear();
    s.files.clear();
}

// Replaces the earlier observer; an empty function removes it.
void SetMessageBoxObserver(std::function<void(const MessageBoxRecord&)> observer) {
    std::lock_guard<std::mutex> lock(state().mutex);
    state().observer = std::move(observer);
}

namespace detail {

int RecordMessageBox(HWND owner, LPCSTR msgText, LPCSTR caption, UINT type) {
    MessageBoxRecord r;
    r.owner = owner;
    r.text = text(msgText);
    // A null caption becomes "Error", the title Windows shows in that case. An empty caption stays
    // empty.
    r.title = caption ? std::string(caption) : std::string("Error");
    r.flags = type;
    std::function<void(const MessageBoxRecord&)> observer;
    {
        std::lock_guard<std::mutex> lock(state().mutex);
        State& s = state();
        if (!s.boxAnswers.empty()) {
            r.answer = s.boxAnswers.front();
            s.boxAnswers.pop_front();
        } else {
            r.answer = firstButton(type);
        }
        // Stored before the observer runs, so an observer that calls MessageBoxes finds this box
        // last unless another thread has added one.
        s.boxes.push_back(r);
        // A copy, so the observer can replace itself during the call. The mutex isn't recursive,
        // and calling the observer with it held would deadlock as soon as it used this API.
        observer = s.observer;
    }
    // Outside the lock: the observer may call back in.
    if (observer) observer(r);
    // Chosen before the observer ran: an answer queued by the observer goes to a later box.
    return r.answer;
}

// Open and Save are answered alike; save only goes into the record, and the path isn't checked
// against the disk. A call refused by the two checks below leaves no record and uses no queued
// answer.
BOOL AnswerFileDialog(LPOPENFILENAMEA ofn, bool save, DWORD* error) {
    *error = 0;
    if (!ofn || (ofn->lStructSize != OPENFILENAME_SIZE_VERSION_400A && ofn->lStructSize != sizeof(OPENFILENAMEA))) {
        *error = 0x0001;  // CDERR_STRUCTSIZE
        return FALSE;
    }
    if (!ofn->lpstrFile || ofn->nMaxFile == 0) {
        *error = 0x0002;  // CDERR_INITIALIZATION
        return FALSE;
    }
    FileDialogRecord r;
    r.save = save;
    r.owner = ofn->hwndOwner;
    r.structSize = ofn->lStructSize;
    r.filter = filterList(ofn->lpstrFilter);
    r.defaultExtension = text(ofn->lpstrDefExt);
    r.initialDirectory = text(ofn->lpstrInitialDir);
    r.title = text(ofn->lpstrTitle);
    r.flags = ofn->Flags;
    r.fileCapacity = ofn->nMaxFile;
    std::optional<std::string> answer;
    {
        std::lock_guard<std::mutex> lock(state().mutex);
        State& s = state();
        if (!s.fileAnswers.empty()) {
            answer = s.fileAnswers.front();
            s.fileAnswers.pop_front();
        }
    }
    // Without an answer the result stays FALSE and the error 0, which is how a cancelled dialog
    // looks to the caller.
    BOOL result = FALSE;
    if (answer) {
        const std::string& path = *answer;
        // The terminator counts: a path of 259 characters fits a capacity of 260, one of 260
        // doesn't.
        if (path.size() + 1 > ofn->nMaxFile) {
            // As the system dialog: too small a buffer fails and its first WORD gets the size needed.
            *error = FNERR_BUFFERTOOSMALL;
            // A WORD takes two bytes, so a one-byte buffer is left untouched. Sizes above 0xFFFF
            // are reported as 0xFFFF.
            if (ofn->nMaxFile >= 2) {
                WORD need = static_cast<WORD>(std::min<size_t>(path.size() + 1, 0xFFFF));
                std::memcpy(ofn->lpstrFile, &need, sizeof need);
            }
        } else {
            std::memcpy(ofn->lpstrFile, path.c_str(), path.size() + 1);
            size_t slash = path.find_last_of("\\/");
            size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
            // A dot counts only inside the file name. In "C:\dir.v2\name" the name starts at 10
            // and the dot is at 6, so the extension offset is the path's length, 14. "a.txt" gives
            // 2.
            size_t dot = path.find_last_of('.');
            ofn->nFileOffset = static_cast<WORD>(nameStart);
            ofn->nFileExtension =
                static_cast<WORD>(dot == std::string::npos || dot < nameStart ? path.size() : dot + 1);
            if (ofn->lpstrFileTitle && ofn->nMaxFileTitle > 0) {
                std::string name = path.substr(nameStart);
                // A title too long for its buffer is cut and still terminated, without failing the
                // call.
                size_t n = std::min<size_t>(name.size(), ofn->nMaxFileTitle - 1);
                std::memcpy(ofn->lpstrFileTitle, name.data(), n);
                ofn->lpstrFileTitle[n] = '\0';
            }
            // Set on success only, so a cancel and a buffer that was too small both appear in the
            // record as unanswered.
            r.answered = true;
            r.path = path;
            result = TRUE;
        }
    }
    // The earlier lock ended with its block, so locking again here can't deadlock.
    std::lock_guard<std::mutex> lock(state().mutex);
    state().files.push_back(std::move(r));
    return result;
}

HINSTANCE RecordShellExecute(HWND owner, LPCSTR operation, LPCSTR file, LPCSTR parameters, LPCSTR directory,
                             INT showCommand) {
    ShellExecuteRecord r;
    r.owner = owner;
    r.operation = text(operation);
    r.file = text(file);
    r.parameters = text(parameters);
    r.directory = text(directory);
    r.showCommand = showCommand;
    std::lock_guard<std::mutex> lock(state().mutex);
    state().shells.push_back(std::move(r));
    // ShellExecute reports success with a value above 32, so callers that make the usual
    // comparison see this as a launch that worked.
    return reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(42));
}

}  // namespace detail
}  // namespace uiauto
