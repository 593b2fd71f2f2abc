// Sending and posting: synchronous and re-entrant delivery, dialog results, default close
// handling, destruction order and what a dead handle does.
#include "DialogFixture.h"

#include <gmock/gmock.h>

namespace wintest {
namespace {

using ::testing::ElementsAre;

// Checks when a window procedure runs, in which order, and what its caller gets back. Most tests
// build the dialog from ListAndButton, then send, post, close or destroy, and read the outcome
// from the return value, a local trace or the DialogLog. Tests that need their own dialog
// procedure put a lambda into DialogLog::handler() before Create, so it is in place for the
// creation messages too. Those lambdas capture by reference, so they may run only while the test's
// locals exist.
constexpr UINT kOuter = WM_USER + 1;
constexpr UINT kInner = WM_USER + 2;

// Can be returned by value because the builder remembers the place of its count as an offset,
// which stays right in a copy.
DialogTemplateBuilder ListAndButton() {
    DialogTemplateBuilder t = StandardDialog(160, 80, "Messaging");
    t.Add(kListBox, "", 1001, 5, 5, 100, 40, WS_BORDER | LBS_NOTIFY | LBS_EXTENDEDSEL | LBS_NOINTEGRALHEIGHT);
    t.Add(kButton, "Go", 1002, 110, 5, 40, 14, BS_PUSHBUTTON | WS_TABSTOP);
    return t;
}

class MessagingTest : public DialogTest {};

TEST_F(MessagingTest, SendMessageRunsTheProcedureBeforeReturningAndReenters) {
    std::vector<std::string> trace;
    DialogLog::handler() = [&](HWND hwnd, UINT msg, WPARAM wParam, LPARAM) -> INT_PTR {
        if (msg == kOuter) {
            trace.push_back("outer in");
            // Re-enters this same lambda before the outer call has finished. With wParam 4 the
            // inner message gets 5 and returns 5.
            LRESULT inner = SendMessageA(hwnd, kInner, wParam + 1, 0);
            trace.push_back("outer out");
            // Set after the nested call: the nested message resets the result slot.
            SetWindowLongPtrA(hwnd, DWLP_MSGRESULT, inner * 10);
            return TRUE;
        }
        if (msg == kInner) {
            trace.push_back("inner");
            // The TRUE below only says that the message was handled; the value the sender receives
            // comes from this slot.
            SetWindowLongPtrA(hwnd, DWLP_MSGRESULT, static_cast<LONG_PTR>(wParam));
            return TRUE;
        }
        return FALSE;
    };
    DialogTemplateBuilder t = ListAndButton();
    ASSERT_NE(Create(t), nullptr);
    // 4 plus 1 by the outer message, returned by the inner one, times 10.
    EXPECT_EQ(SendMessageA(dialog_, kOuter, 4, 0), 50);
    EXPECT_THAT(trace, ElementsAre("outer in", "inner", "outer out"));
}

TEST_F(MessagingTest, DialogResultIsTheResultSlotWhenHandledAndZeroWhenNot) {
    DialogLog::handler() = [&](HWND hwnd, UINT msg, WPARAM, LPARAM) -> INT_PTR {
        if (msg == kOuter) {
            SetWindowLongPtrA(hwnd, DWLP_MSGRESULT, 1234);
            return TRUE;
        }
        if (msg == kInner) {
            // A value that must not come back: with FALSE the slot is ignored, and default
            // handling answers this message with 0.
            SetWindowLongPtrA(hwnd, DWLP_MSGRESULT, 99);
            return FALSE;  // not handled: the default handling's result counts
        }
        // TRUE for WM_INITDIALOG lets the system choose the first focus.
        return msg == WM_INITDIALOG;
    };
    DialogTemplateBuilder t = ListAndButton();
    ASSERT_NE(Create(t), nullptr);
    EXPECT_EQ(SendMessageA(dialog_, kOuter, 0, 0), 1234);
    EXPECT_EQ(SendMessageA(dialog_, kInner, 0, 0), 0);
}

TEST_F(MessagingTest, MessagesToDeadOrBogusHandlesDoNothingAndReturnZero) {
    DialogTemplateBuilder t = ListAndButton();
    ASSERT_NE(Create(t), nullptr);
    // Fetched while the dialog lives, as GetDlgItem finds nothing once it is gone.
    HWND list = Item(1001);
    HWND button = Item(1002);
    ASSERT_TRUE(DestroyWindow(dialog_));
    // Destroying the dialog was logged too; the log must be empty for the check at the end.
    DialogLog::messages().clear();

    HWND bogus = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x7FFF1230));
    // Three handles that were windows, the children having died with the dialog, and one made-up
    // value.
    for (HWND dead : {dialog_, list, button, bogus}) {
        EXPECT_FALSE(IsWindow(dead));
        EXPECT_EQ(SendMessageA(dead, WM_USER, 0, 0), 0);
        EXPECT_EQ(SendMessageA(dead, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("x")), 0);
        EXPECT_EQ(SendMessageA(dead, LB_GETCOUNT, 0, 0), 0);
        EXPECT_FALSE(SetWindowTextA(dead, "x"));
        EXPECT_FALSE(PostMessageA(dead, WM_USER, 0, 0));
    }
    EXPECT_EQ(GetDlgItem(dialog_, 1001), nullptr);
    EXPECT_FALSE(DestroyWindow(dialog_)) << "a second destroy fails";
    EXPECT_TRUE(DialogLog::messages().empty()) << "no procedure ran for a dead window";
}

// Destruction: WM_DESTROY goes to the parent before its children, WM_NCDESTROY to the
// children before the parent; the children are still windows while the parent hears WM_DESTROY.
std::vector<std::string>* g_trace = nullptr;
// The procedure that TracingButtonProc replaced. It and the trace pointer are globals because a
// window procedure is a plain function and cannot capture.
WNDPROC g_buttonProc = nullptr;

// Notes the two destruction messages while a trace is set, and passes every message on so that the
// button works as before.
LRESULT CALLBACK TracingButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (g_trace && msg == WM_DESTROY) g_trace->push_back("button WM_DESTROY");
    if (g_trace && msg == WM_NCDESTROY) g_trace->push_back("button WM_NCDESTROY");
    // Called through CallWindowProcA because what SetWindowLongPtrA returned may be a special
    // handle and not a callable address.
    return CallWindowProcA(g_buttonProc, hwnd, msg, wParam, lParam);
}

TEST_F(MessagingTest, DestroyNotifiesParentFirstAndFinishesWithTheParent) {
    std::vector<std::string> trace;
    bool childAliveAtDestroy = false;
    // Declared before the handler, which captures it, and filled in after Create; the handler
    // reads it only during WM_DESTROY.
    HWND button = nullptr;
    DialogLog::handler() = [&](HWND, UINT msg, WPARAM, LPARAM) -> INT_PTR {
        if (msg == WM_DESTROY) {
            trace.push_back("dialog WM_DESTROY");
            childAliveAtDestroy = IsWindow(button) != FALSE;
        }
        if (msg == WM_NCDESTROY) trace.push_back("dialog WM_NCDESTROY");
        return msg == WM_INITDIALOG;
    };
    DialogTemplateBuilder t = ListAndButton();
    ASSERT_NE(Create(t), nullptr);
    button = Item(1002);
    // The call returns the procedure it replaces, which the tracing one needs for forwarding.
    g_buttonProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(button, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(TracingButtonProc)));
    // Set just for the destruction and reset after it, so that the global never outlives the local
    // vector.
    g_trace = &trace;
    ASSERT_TRUE(DestroyWindow(dialog_));
    g_trace = nullptr;
    EXPECT_THAT(trace,
                ElementsAre("dialog WM_DESTROY", "button WM_DESTROY", "button WM_NCDESTROY", "dialog WM_NCDESTROY"));
    EXPECT_TRUE(childAliveAtDestroy);
    EXPECT_FALSE(IsWindow(button));
}

TEST_F(MessagingTest, DestroyingItselfFromItsOwnProcedureIsSafe) {
    DialogLog::handler() = [&](HWND hwnd, UINT msg, WPARAM, LPARAM) -> INT_PTR {
        if (msg == WM_CLOSE) {
            // The window goes away while its own WM_CLOSE is still being handled; the send must
            // nevertheless return normally, with WM_DESTROY delivered once.
            DestroyWindow(hwnd);
            return TRUE;
        }
        return msg == WM_INITDIALOG;
    };
    DialogTemplateBuilder t = ListAndButton();
    ASSERT_NE(Create(t), nullptr);
    SendMessageA(dialog_, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(dialog_));
    EXPECT_EQ(DialogLog::Of(WM_DESTROY).size(), 1u);
}

TEST_F(MessagingTest, UnhandledCloseBecomesAPostedCancelCommand) {
    DialogTemplateBuilder t = ListAndButton();
    ASSERT_NE(Create(t), nullptr);
    // No handler is installed here, so the dialog's default handling gets the message.
    SendMessageA(dialog_, WM_CLOSE, 0, 0);
    EXPECT_TRUE(IsWindow(dialog_)) << "a dialog is not destroyed by its default close handling";
    EXPECT_TRUE(DialogLog::Of(WM_COMMAND).empty()) << "the cancel command is posted, not sent";
    // Runs the loop until the queue is empty; only then does the posted command reach the
    // procedure.
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
    auto commands = DialogLog::Of(WM_COMMAND);
    ASSERT_EQ(commands.size(), 1u);
    // The command looks like a click on a Cancel button, although this dialog has none.
    EXPECT_EQ(LOWORD(commands[0].wParam), IDCANCEL);
    EXPECT_EQ(HIWORD(commands[0].wParam), BN_CLICKED);
}

TEST_F(MessagingTest, PostedMessagesWaitForTheLoop) {
    DialogTemplateBuilder t = ListAndButton();
    ASSERT_NE(Create(t), nullptr);
    ASSERT_TRUE(PostMessageA(dialog_, WM_USER, 7, 8));
    EXPECT_TRUE(DialogLog::Of(WM_USER).empty());
    MSG m;
    bool seen = false;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        // Checks the message as it leaves the queue; the log checked after the loop shows that
        // dispatching it reached the procedure.
        if (m.message == WM_USER && m.hwnd == dialog_) seen = true;
        DispatchMessageA(&m);
    }
    EXPECT_TRUE(seen);
    auto users = DialogLog::Of(WM_USER);
    ASSERT_EQ(users.size(), 1u);
    EXPECT_EQ(users[0].wParam, 7u);
    EXPECT_EQ(users[0].lParam, 8);
}

TEST_F(MessagingTest, FocusMovesWithKillFocusThenSetFocus) {
    DialogTemplateBuilder t = ListAndButton();
    ASSERT_NE(Create(t), nullptr);
    SetFocus(Item(1001));
    ASSERT_EQ(GetFocus(), Item(1001));
    EXPECT_EQ(SetFocus(Item(1002)), Item(1001)) << "returns the window that had the focus";
    EXPECT_EQ(GetFocus(), Item(1002));
    // A disabled window cannot take the focus.
    EnableWindow(Item(1001), FALSE);
    // The refused call leaves the focus on the button.
    SetFocus(Item(1001));
    EXPECT_EQ(GetFocus(), Item(1002));
    // The list notifies its parent of focus changes (LBS_NOTIFY).
    EXPECT_FALSE(DialogLog::Commands(LBN_KILLFOCUS).empty());
}

TEST_F(MessagingTest, EnableAndShowReportThePreviousState) {
    DialogTemplateBuilder t = ListAndButton();
    ASSERT_NE(Create(t), nullptr);
    HWND b = Item(1002);
    // EnableWindow returns true if the window was disabled before, while ShowWindow returns true
    // if it was visible before, so the two read in opposite senses.
    EXPECT_FALSE(EnableWindow(b, FALSE)) << "was enabled";
    EXPECT_FALSE(IsWindowEnabled(b));
    EXPECT_TRUE(EnableWindow(b, TRUE)) << "was disabled";
    EXPECT_TRUE(IsWindowEnabled(b));
    EXPECT_TRUE(ShowWindow(b, SW_HIDE)) << "was visible";
    EXPECT_FALSE(IsWindowVisible(b));
    EXPECT_FALSE(ShowWindow(b, SW_SHOW)) << "was hidden";
    EXPECT_TRUE(IsWindowVisible(b));
    // The button keeps its own visible style; IsWindowVisible also looks at the parents.
    ShowWindow(dialog_, SW_HIDE);
    EXPECT_FALSE(IsWindowVisible(b)) << "a child is visible only while its parent is";
}

}  // namespace
}  // namespace wintest
