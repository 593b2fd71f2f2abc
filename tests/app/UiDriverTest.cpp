// The host's UI functions on a real dialog (the stand-in natively, Windows' own controls under
// Wine): each acts as a user's click would, with the notification, and each failure says what
// was missing.
#include "HostFunctions.h"
#include "UiDriver.h"
#include "WindowCapture.h"

#include "MaxScriptHost.h"
#include "common/UniqueTemp.h"

#include <gtest/gtest.h>
#include <UiAutomation.h>
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kList = 1001, kAdd = 1002, kCheck = 1003, kDisabled = 1004;
const char* const kCaption = "Driver Probe";
// A list item as a file or node name may make it: quotes, backslashes, a line break, a percent.
const char* const kTrickyItem = "say \"hi\" \\ C:\\new\\ %1 \n\") + print 666 + (\"";

// Builds an in-memory DLGTEMPLATEEX: a font, then DWORD-aligned items.
class TemplateBuilder {
public:
    TemplateBuilder(DWORD style, short cx, short cy, const char* title, int items) {
        Word(1);
        Word(0xFFFF);
        Dword(0);  // help id
        Dword(0);  // extended style
        Dword(style | DS_SETFONT);
        Word(static_cast<WORD>(items));
        Word(10);
        Word(10);
        Word(static_cast<WORD>(cx));
        Word(static_cast<WORD>(cy));
        Word(0);  // no menu
        Word(0);  // default class
        Text(title);
        Word(8);
        Word(400);
        bytes_.push_back(0);
        bytes_.push_back(1);
        Text("MS Shell Dlg");
    }
    void Item(WORD atom, DWORD style, short x, short y, short cx, short cy, DWORD id, const char* text) {
        while (bytes_.size() % 4) bytes_.push_back(0);
        Dword(0);
        Dword(0);
        Dword(style | WS_CHILD | WS_VISIBLE);
        Word(static_cast<WORD>(x));
        Word(static_cast<WORD>(y));
        Word(static_cast<WORD>(cx));
        Word(static_cast<WORD>(cy));
        Dword(id);
        Word(0xFFFF);
        Word(atom);
        Text(text);
        Word(0);
    }
    const void* Data() {
        while (bytes_.size() % 4) bytes_.push_back(0);
        return bytes_.data();
    }

private:
    void Word(WORD w) {
        bytes_.push_back(BYTE(w & 0xFF));
        bytes_.push_back(BYTE(w >> 8));
    }
    void Dword(DWORD d) {
        Word(WORD(d & 0xFFFF));
        Word(WORD(d >> 16));
    }
    void Text(const char* s) {
        for (; *s; ++s) Word(static_cast<unsigned char>(*s));
        Word(0);
    }
    std::vector<BYTE> bytes_;
};

std::vector<std::string> g_events;

INT_PTR CALLBACK ProbeProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_INITDIALOG: return TRUE;
    case WM_COMMAND:
        g_events.push_back("command " + std::to_string(LOWORD(wp)) + " code " + std::to_string(HIWORD(wp)));
        // The Add button answers later, by a message to itself: it arrives through a message loop.
        if (LOWORD(wp) == kAdd) PostMessageA(dlg, WM_APP, 0, 0);
        return TRUE;
    case WM_APP: g_events.push_back("posted"); return TRUE;
    case WM_MOUSEMOVE:
        g_events.push_back("mousemove " + std::to_string(static_cast<short>(LOWORD(lp))) + "," +
                           std::to_string(static_cast<short>(HIWORD(lp))));
        return TRUE;
    case WM_LBUTTONDBLCLK:
        g_events.push_back("doubleclick " + std::to_string(static_cast<short>(LOWORD(lp))) + "," +
                           std::to_string(static_cast<short>(HIWORD(lp))));
        return TRUE;
    case WM_CLOSE:
        g_events.push_back("close");
        DestroyWindow(dlg);
        return TRUE;
    }
    return FALSE;
}

class UiDriver : public ::testing::Test {
protected:
    void SetUp() override {
        uiauto::SetEnabled(true);
        TemplateBuilder t(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 200, 150, kCaption, 4);
        t.Item(0x0083, LBS_NOTIFY | LBS_EXTENDEDSEL | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_BORDER, 5, 5, 100, 80,
               kList, "");
        t.Item(0x0080, BS_PUSHBUTTON | WS_TABSTOP, 110, 5, 50, 14, kAdd, "Add");
        t.Item(0x0080, BS_AUTOCHECKBOX | WS_TABSTOP, 110, 25, 80, 14, kCheck, "Generate");
        t.Item(0x0080, BS_PUSHBUTTON | WS_DISABLED, 110, 45, 50, 14, kDisabled, "Off");
        dialog_ = CreateDialogIndirectParamA(nullptr, static_cast<LPCDLGTEMPLATE>(t.Data()), nullptr, ProbeProc, 0);
        ASSERT_NE(dialog_, nullptr);
        for (const char* item : {"alpha", "beta", "gamma", "delta", kTrickyItem})
            SendMessageA(GetDlgItem(dialog_, kList), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
        g_events.clear();
    }
    void TearDown() override {
        if (IsWindow(dialog_)) DestroyWindow(dialog_);
        uiauto::PumpMessages();
    }
    HWND dialog_ = nullptr;
};

TEST_F(UiDriver, ClicksReachTheDialogAsNotifications) {
    using namespace maxhost::ui;
    EXPECT_EQ(ClickById(kCaption, kAdd), "");
    EXPECT_EQ(ClickByText(kCaption, "Add"), "");
    EXPECT_EQ(ClickById(kCaption, kCheck), "");
    EXPECT_EQ(IsDlgButtonChecked(dialog_, kCheck), BST_CHECKED);
    EXPECT_EQ(g_events, (std::vector<std::string>{"command 1002 code 0", "posted", "command 1002 code 0", "posted",
                                                  "command 1003 code 0"}))
        << "what an action posts arrives before the next action, as the host's message loop delivers it";
}

struct FailureCase {
    const char* name;
    std::string error;
    const char* expected;
};

TEST_F(UiDriver, FailuresSayWhatWasMissingAndSendNothing) {
    using namespace maxhost::ui;
    std::vector<std::string> items;
    const FailureCase cases[] = {
        {"no window", ClickById("No Such Window", kAdd), "no window with the caption \"No Such Window\""},
        {"no control", ClickById(kCaption, 4242), "no control 4242 in the window \"Driver Probe\""},
        {"disabled", ClickById(kCaption, kDisabled),
         "control 1004 of \"Driver Probe\" takes no click (disabled or hidden)"},
        {"no text", ClickByText(kCaption, "Remove"), "no clickable control \"Remove\" in the window \"Driver Probe\""},
        {"item outside", SelectListItems(kCaption, kList, {1, 4, 5}),
         "item 6 is not in list 1001 of \"Driver Probe\" (5 items)"},
        {"list of no window", ListItems("Gone", kList, &items), "no window with the caption \"Gone\""},
        {"list missing", ListItems(kCaption, 999, &items), "no control 999 in the window \"Driver Probe\""},
        {"close no window", CloseWindow("Gone"), "no window with the caption \"Gone\""},
        {"pointer no window", MovePointer("Gone", 1, 1), "no window with the caption \"Gone\""},
    };
    for (const FailureCase& c : cases) EXPECT_EQ(c.error, c.expected) << c.name;
    EXPECT_TRUE(g_events.empty()) << g_events.front();
    std::vector<int> selected;
    EXPECT_EQ(ListSelection(kCaption, kList, &selected), "");
    EXPECT_TRUE(selected.empty()) << "a refused selection changes nothing";
}

TEST_F(UiDriver, ListSelectionIsExactAndNotifiesOnce) {
    using namespace maxhost::ui;
    EXPECT_EQ(SelectListItems(kCaption, kList, {3, 0}), "");
    EXPECT_EQ(SelectListItems(kCaption, kList, {1}), "");
    std::vector<int> selected;
    EXPECT_EQ(ListSelection(kCaption, kList, &selected), "");
    EXPECT_EQ(selected, std::vector<int>{1});
    std::vector<std::string> items;
    EXPECT_EQ(ListItems(kCaption, kList, &items), "");
    EXPECT_EQ(items, (std::vector<std::string>{"alpha", "beta", "gamma", "delta", kTrickyItem}));
    // Focus notifications may come too (the list takes the focus, as under a click); the
    // selection changes are one per call.
    std::vector<std::string> changes;
    for (const std::string& e : g_events)
        if (e == "command 1001 code 1") changes.push_back(e);
    EXPECT_EQ(changes.size(), 2u) << ::testing::PrintToString(g_events);
}

TEST_F(UiDriver, PointerAndDoubleClickUseClientCoordinates) {
    using namespace maxhost::ui;
    RECT client;
    GetClientRect(dialog_, &client);
    int x = client.right - 10, y = client.bottom - 10;  // below the controls: the dialog itself
    EXPECT_EQ(MovePointer(kCaption, x, y), "");
    EXPECT_EQ(DoubleClick(kCaption, x, y), "");
    std::string at = std::to_string(x) + "," + std::to_string(y);
    EXPECT_NE(std::find(g_events.begin(), g_events.end(), "mousemove " + at), g_events.end());
    EXPECT_NE(std::find(g_events.begin(), g_events.end(), "doubleclick " + at), g_events.end());
}

TEST_F(UiDriver, PointerMoveAlsoArrivesAsInputOnceTheActionEnds) {
    using namespace maxhost::ui;
    RECT client;
    GetClientRect(dialog_, &client);
    int x = client.right - 12, y = client.bottom - 8;
    EXPECT_EQ(MovePointer(kCaption, x, y), "");
    // Sent by the driver, then the system's own move for the new pointer position.
    std::vector<std::string> moves;
    for (const std::string& e : g_events)
        if (e.rfind("mousemove ", 0) == 0) moves.push_back(e);
    ASSERT_GE(moves.size(), 2u) << ::testing::PrintToString(g_events);
    for (const std::string& m : moves) EXPECT_EQ(m, "mousemove " + std::to_string(x) + "," + std::to_string(y));
}

// The picture is the whole window, frame and caption included; only Windows paints pixels.
TEST_F(UiDriver, CaptureWritesTheWindowAsABitmapOnWindowsOnly) {
    using namespace maxhost::ui;
    const std::string path = UniqueTempPath("maxhost-capture-test.bmp").string();
    std::filesystem::remove(path);
    EXPECT_EQ(CaptureWindow("Gone", path), "no window with the caption \"Gone\"");
#ifdef _WIN32
    ASSERT_EQ(CaptureWindow(kCaption, path), "");
    std::string bmp;
    {
        std::ifstream in(path, std::ios::binary);  // closed before the file is removed
        bmp.assign(std::istreambuf_iterator<char>(in), {});
    }
    ASSERT_GE(bmp.size(), 54u);
    auto field = [&](size_t at) {
        uint32_t v = 0;
        std::memcpy(&v, bmp.data() + at, 4);
        return v;
    };
    RECT r;
    GetWindowRect(dialog_, &r);
    EXPECT_EQ(bmp.substr(0, 2), "BM");
    EXPECT_EQ(field(18), static_cast<uint32_t>(r.right - r.left)) << "width";
    EXPECT_EQ(field(22), static_cast<uint32_t>(r.bottom - r.top)) << "height";
    EXPECT_EQ(field(2), bmp.size()) << "file size";
#else
    EXPECT_NE(CaptureWindow(kCaption, path).find("no pixels"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(path));
#endif
    std::filesystem::remove(path);
}

TEST_F(UiDriver, ControlsAreListedWithTheirStates) {
    using namespace maxhost::ui;
    EXPECT_EQ(ClickById(kCaption, kCheck), "");
    std::vector<std::string> lines;
    EXPECT_EQ(Controls(kCaption, &lines), "");
    // Class names are compared without regard to case: Windows reports "ListBox".
    std::vector<std::string> expected = {"1001 ListBox \"\"", "1002 Button \"Add\"", "1003 Button \"Generate\" checked",
                                         "1004 Button \"Off\" disabled"};
    ASSERT_EQ(lines.size(), expected.size()) << ::testing::PrintToString(lines);
    for (size_t i = 0; i < lines.size(); ++i) EXPECT_STRCASEEQ(lines[i].c_str(), expected[i].c_str());
    EXPECT_EQ(Controls("Gone", &lines), "no window with the caption \"Gone\"");
}

TEST_F(UiDriver, CloseSendsWmCloseAndTheWindowIsGone) {
    using namespace maxhost::ui;
    EXPECT_TRUE(WindowExists(kCaption));
    EXPECT_EQ(CloseWindow(kCaption), "");
    EXPECT_EQ(g_events, std::vector<std::string>{"close"});
    EXPECT_FALSE(WindowExists(kCaption));
}

// Through MAXScript: list items count from 1 there, and mistakes are errors naming the function.
TEST_F(UiDriver, ScriptFunctionsCountFromOneAndNameThemselvesInErrors) {
    std::ostringstream listener;
    maxscript::Start();
    maxscript::SetOutput(&listener);
    maxhost::DefineHostFunctions(listener);

    EXPECT_TRUE(maxscript::RunString("host.selectListItems \"Driver Probe\" 1001 #(1, 3)"));
    std::vector<int> selected;
    maxhost::ui::ListSelection(kCaption, kList, &selected);
    EXPECT_EQ(selected, (std::vector<int>{0, 2}));
    EXPECT_TRUE(maxscript::RunString("format \"%\\n\" (host.listSelection \"Driver Probe\" 1001)"));
    EXPECT_TRUE(maxscript::RunString("format \"%\\n\" (host.listItems \"Driver Probe\" 1001)[4]"));
    EXPECT_TRUE(maxscript::RunString("host.click \"Driver Probe\" \"Add\""));
    EXPECT_EQ(listener.str(), "#(1, 3)\ndelta\n");
    // The array the script gets holds the item's text as it is: nothing of it ran as script.
    listener.str("");
    EXPECT_TRUE(
        maxscript::RunString("items = host.listItems \"Driver Probe\" 1001; format \"%|%\" items.count items[5]"));
    EXPECT_EQ(listener.str(), std::string("5|") + kTrickyItem);

    struct ScriptError {
        const char* text;
        const char* message;
    };
    const ScriptError errors[] = {
        {"host.selectListItems \"Driver Probe\" 1001 #(0)", "host.selectListItems: list items count from 1, got 0"},
        {"host.click \"Nowhere\" 1002", "host.click: no window with the caption \"Nowhere\""},
        {"host.click \"Driver Probe\"", "Argument count error: host.click wanted 2, got 1"},
        {"host.setViewport #sideways", "host.setViewport: unknown view #sideways"},
        {"host.selectListItems \"Driver Probe\" 1001 #(\"a\")", "host.selectListItems: wanted an array of integers"},
    };
    for (const ScriptError& e : errors) {
        EXPECT_FALSE(maxscript::RunString(e.text)) << e.text;
        EXPECT_NE(maxscript::LastError().find(e.message), std::string::npos) << e.text << "\n"
                                                                             << maxscript::LastError();
    }
    maxscript::SetOutput(nullptr);
}

}  // namespace
