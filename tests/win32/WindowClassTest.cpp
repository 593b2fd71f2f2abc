// Windows of a registered class, as the host's main window is made: creation messages,
// ownership (an owned dialog goes when its owner goes) and modeless EndDialog.
#include "DialogFixture.h"
#include "UiAutomation.h"

#include <gmock/gmock.h>

#include <string>

namespace wintest {
namespace {

using ::testing::ElementsAre;

// One trace for both windows: MainProc appends to it, and so does the dialog handler in the
// ownership test, which makes the order between the two windows visible.
std::vector<std::string> g_mainTrace;
// CreateMain does not clear this one, so a test that counts presses clears it first.
std::vector<UINT> g_mainButtons;

// Recorded messages still go on to DefWindowProcA; WM_NCCREATE needs its nonzero result, or the
// window would not be created.
LRESULT CALLBACK MainProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_NCCREATE: g_mainTrace.push_back("WM_NCCREATE"); break;
    case WM_CREATE: {
        auto* cs = reinterpret_cast<CREATESTRUCTA*>(lParam);
        // The creation parameter is read as a C string, so every window of this class must be
        // created with a non-null one; CreateMain's gives "WM_CREATE param".
        g_mainTrace.push_back(std::string("WM_CREATE ") + static_cast<const char*>(cs->lpCreateParams));
        break;
    }
    case WM_DESTROY: g_mainTrace.push_back("main WM_DESTROY"); break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: g_mainButtons.push_back(msg); break;
    default: break;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// The static initializer registers the class on the first call only; later calls just return the
// name, which is a literal and so outlives wc.
const char* MainClass() {
    static const char* name = [] {
        // The style stays zero, without CS_DBLCLKS, and the double-click test depends on that.
        WNDCLASSA wc{};
        wc.lpfnWndProc = MainProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        wc.lpszClassName = "KorvaneTestMainWindow";
        RegisterClassA(&wc);
        return wc.lpszClassName;
    }();
    return name;
}

class WindowClassTest : public DialogTest {
protected:
    // A test may already have destroyed the window, hence the IsWindow check before the base class
    // cleans up.
    void TearDown() override {
        if (main_ && IsWindow(main_)) DestroyWindow(main_);
        DialogTest::TearDown();
    }
    HWND CreateMain() {
        // Cleared before creation, because WM_NCCREATE and WM_CREATE arrive while CreateWindowExA
        // is still running.
        g_mainTrace.clear();
        static char param[] = "param";
        main_ = CreateWindowExA(0, MainClass(), "Host Main Window", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr,
                                nullptr, GetModuleHandleA(nullptr), param);
        return main_;
    }
    HWND main_ = nullptr;
};

TEST_F(WindowClassTest, CreationSendsNcCreateThenCreateWithTheParameter) {
    ASSERT_NE(CreateMain(), nullptr);
    // Only the first two entries are compared, so messages traced later do not matter.
    EXPECT_THAT(std::vector<std::string>(g_mainTrace.begin(), g_mainTrace.begin() + 2),
                ElementsAre("WM_NCCREATE", "WM_CREATE param"));
    char text[64] = {};
    GetWindowTextA(main_, text, sizeof text);
    EXPECT_STREQ(text, "Host Main Window");
    EXPECT_EQ(FindWindowA(nullptr, "Host Main Window"), main_);
    WNDCLASSA again{};
    again.lpfnWndProc = MainProc;
    again.lpszClassName = "KorvaneTestMainWindow";
    // CreateMain has already registered this name through MainClass, so the second attempt returns
    // 0.
    EXPECT_EQ(RegisterClassA(&again), 0) << "a class name is registered once";
}

TEST_F(WindowClassTest, ClassWithoutDoubleClicksGetsTwoPressesInstead) {
    ASSERT_NE(CreateMain(), nullptr);
    ShowWindow(main_, SW_SHOW);
    EXPECT_EQ(GetClassLongPtrA(main_, GCL_STYLE) & CS_DBLCLKS, 0u);
    g_mainButtons.clear();
    POINT p{40, 40};
    // The point is given in client coordinates and has to be converted to screen coordinates for
    // the simulated click.
    ClientToScreen(main_, &p);
    EXPECT_EQ(uiauto::DoubleClickAt(p.x, p.y), main_);
    // With CS_DBLCLKS the second entry would be WM_LBUTTONDBLCLK.
    EXPECT_EQ(g_mainButtons, (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONDOWN}));
}

TEST_F(WindowClassTest, OwnedDialogIsDestroyedBeforeItsOwner) {
    ASSERT_NE(CreateMain(), nullptr);
    DialogTemplateBuilder t = StandardDialog(100, 50, "Owned");
    t.Add(kButton, "Close", 1, 5, 5, 40, 14, BS_PUSHBUTTON);
    dialog_ = CreateDialogIndirectParamA(GetModuleHandleA(nullptr), t.Get(), main_, DialogLog::Proc, 0);
    ASSERT_NE(dialog_, nullptr);
    EXPECT_EQ(GetParent(dialog_), main_) << "a popup's parent is its owner";
    EXPECT_EQ(GetWindow(dialog_, GW_OWNER), main_);
    // Returning FALSE leaves each message to the default dialog handling; the handler only notes
    // the destruction.
    DialogLog::handler() = [&](HWND, UINT msg, WPARAM, LPARAM) -> INT_PTR {
        if (msg == WM_DESTROY) g_mainTrace.push_back("dialog WM_DESTROY");
        return FALSE;
    };
    // Drops the creation entries, so the trace holds just what DestroyWindow causes.
    g_mainTrace.clear();
    ASSERT_TRUE(DestroyWindow(main_));
    EXPECT_THAT(g_mainTrace, ElementsAre("dialog WM_DESTROY", "main WM_DESTROY"));
    EXPECT_FALSE(IsWindow(dialog_));
}

TEST_F(WindowClassTest, EndDialogOnAModelessDialogOnlyHidesIt) {
    DialogTemplateBuilder t = StandardDialog(100, 50, "Ending");
    ASSERT_NE(Create(t), nullptr);
    // Checked first, so that the hidden state below can be put down to EndDialog.
    ASSERT_TRUE(IsWindowVisible(dialog_));
    EXPECT_TRUE(EndDialog(dialog_, 5));
    // EndDialog destroys a dialog only through the modal loop, which a modeless one lacks, so the
    // handle stays valid.
    EXPECT_TRUE(IsWindow(dialog_));
    EXPECT_FALSE(IsWindowVisible(dialog_));
}

}  // namespace
}  // namespace wintest
