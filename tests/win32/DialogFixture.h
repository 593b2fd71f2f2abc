// A test dialog whose procedure logs every message and lets each test add its own handling.
#ifndef KORVANE_TESTS_WIN32_DIALOGFIXTURE_H
#define KORVANE_TESTS_WIN32_DIALOGFIXTURE_H

#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "DialogTemplateBuilder.h"

namespace wintest {

inline std::string TextOf(HWND w) {
    char buf[256] = {};
    GetWindowTextA(w, buf, sizeof buf);
    return buf;
}

inline std::string ClassOf(HWND w) {
    char buf[64] = {};
    GetClassNameA(w, buf, sizeof buf);
    return buf;
}

struct LoggedMessage {
    HWND hwnd;
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
};

// One dialog procedure for all tests; a test sets `handler` to answer messages itself.
struct DialogLog {
    static std::vector<LoggedMessage>& messages() {
        static std::vector<LoggedMessage> m;
        return m;
    }
    static std::function<INT_PTR(HWND, UINT, WPARAM, LPARAM)>& handler() {
        static std::function<INT_PTR(HWND, UINT, WPARAM, LPARAM)> h;
        return h;
    }
    static INT_PTR CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
        messages().push_back({hwnd, msg, wParam, lParam});
        if (msg == WM_INITDIALOG) return handler() ? handler()(hwnd, msg, wParam, lParam) : TRUE;
        return handler() ? handler()(hwnd, msg, wParam, lParam) : FALSE;
    }
    // The messages of one kind, in order.
    static std::vector<LoggedMessage> Of(UINT msg) {
        std::vector<LoggedMessage> out;
        for (const auto& m : messages()) {
            if (m.msg == msg) out.push_back(m);
        }
        return out;
    }
    // WM_COMMAND notifications with this code, in order.
    static std::vector<LoggedMessage> Commands(WORD code) {
        std::vector<LoggedMessage> out;
        for (const auto& m : Of(WM_COMMAND)) {
            if (HIWORD(m.wParam) == code) out.push_back(m);
        }
        return out;
    }
};

class DialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        DialogLog::messages().clear();
        DialogLog::handler() = nullptr;
    }
    void TearDown() override {
        if (dialog_ && IsWindow(dialog_)) DestroyWindow(dialog_);
        DialogLog::handler() = nullptr;
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        }
    }
    // Creates the dialog, placed at the top left of the screen so that every control can be
    // pointed at, and shows it.
    HWND Create(DialogTemplateBuilder& t, LPARAM param = 0) {
        dialog_ = CreateDialogIndirectParamA(GetModuleHandleA(nullptr), t.Get(), nullptr, DialogLog::Proc, param);
        if (dialog_) ShowWindow(dialog_, SW_SHOW);
        return dialog_;
    }
    HWND Item(int id) const { return GetDlgItem(dialog_, id); }

    HWND dialog_ = nullptr;
};

// A template with the dialog's usual frame and font.
inline DialogTemplateBuilder StandardDialog(short cx, short cy, const char* title = "Win32 Test Dialog") {
    return DialogTemplateBuilder(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_FIXEDSYS, 10, 10,
                                 cx, cy, title);
}

}  // namespace wintest

#endif
