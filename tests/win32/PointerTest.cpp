// The pointer: which window gets mouse input (statics without SS_NOTIFY and group boxes let
// it through to the dialog), the cursor the system shows, and cursors made from bits.
#include "DialogFixture.h"
#include "UiAutomation.h"

#include <windowsx.h>

#include <gmock/gmock.h>

#include <cstring>

namespace wintest {
namespace {

using ::testing::IsEmpty;

// Moves and clicks the pointer over overlapping controls and checks which window gets the input
// and which cursor is shown; further tests make cursors from bit planes and resource bytes. Points
// are worked out in screen coordinates and given to uiauto or SetCursorPos, while mouse messages
// carry client coordinates, so expected values are converted before comparing. The DialogLog shows
// what reached the dialog: an empty log after a move means that a control kept it. The CursorTest
// cases need no dialog.
constexpr int kLinkText = 1024, kNotifyText = 1025, kGroup = 1012, kButtonInGroup = 1013;

class PointerTest : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        DialogTemplateBuilder t = StandardDialog(220, 120, "Pointer");
        // Added first and large enough to surround the three controls below, which puts it above
        // them in the z-order.
        t.Add(kButton, "Credits", kGroup, 5, 5, 209, 60, BS_GROUPBOX);
        t.Add(kStatic, "", kLinkText, 65, 20, 108, 10, WS_GROUP | SS_LEFT, WS_EX_TRANSPARENT);
        t.Add(kStatic, "click me", kNotifyText, 65, 34, 108, 10, SS_LEFT | SS_NOTIFY);
        t.Add(kButton, "Push", kButtonInGroup, 10, 48, 40, 12, BS_PUSHBUTTON);
        ASSERT_NE(Create(t), nullptr);
        DialogLog::messages().clear();
    }
    // A point inside a control, in screen coordinates, `dx`/`dy` from its top left corner.
    POINT Inside(int id, int dx, int dy) {
        RECT r;
        GetWindowRect(Item(id), &r);
        return POINT{r.left + dx, r.top + dy};
    }
};

TEST_F(PointerTest, MouseOverTransparentStaticOrGroupBoxReachesTheDialog) {
    struct Case {
        const char* name;
        int id;
    };
    // The offset of 3 and 2 keeps the point near the group box's corner, clear of the controls
    // inside it.
    for (const Case& c : {Case{"static without SS_NOTIFY", kLinkText}, Case{"group box", kGroup}}) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, as exactly one move is expected below.
        DialogLog::messages().clear();
        POINT p = Inside(c.id, 3, 2);
        EXPECT_EQ(uiauto::MovePointer(p.x, p.y), dialog_);
        auto moves = DialogLog::Of(WM_MOUSEMOVE);
        ASSERT_EQ(moves.size(), 1u);
        POINT client = p;
        ScreenToClient(dialog_, &client);
        // GET_X_LPARAM keeps the sign, which LOWORD would lose for negative coordinates.
        EXPECT_EQ(GET_X_LPARAM(moves[0].lParam), client.x) << "client coordinates of the dialog";
        EXPECT_EQ(GET_Y_LPARAM(moves[0].lParam), client.y);
        POINT where;
        GetCursorPos(&where);
        EXPECT_EQ(where.x, p.x);
        EXPECT_EQ(where.y, p.y);
    }
}

// Moving the pointer is input: the window under it gets WM_MOUSEMOVE from the next message
// loop, not at once, in its own client coordinates, after a WM_SETCURSOR.
TEST_F(PointerTest, SetCursorPosQueuesAMoveForTheWindowUnderThePointer) {
    // Empties the queue first, so that input left from creating the dialog is not taken for the
    // move under test.
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
    DialogLog::messages().clear();
    POINT p = Inside(kLinkText, 4, 3);
    ASSERT_TRUE(SetCursorPos(p.x, p.y));
    EXPECT_THAT(DialogLog::Of(WM_MOUSEMOVE), IsEmpty()) << "nothing is sent by SetCursorPos itself";
    uiauto::PumpMessages();
    auto moves = DialogLog::Of(WM_MOUSEMOVE);
    // Accepts more than one move and compares the last, since the number delivered is not what
    // matters here.
    ASSERT_FALSE(moves.empty()) << "the static lets the move through to the dialog";
    POINT client = p;
    ScreenToClient(dialog_, &client);
    EXPECT_EQ(GET_X_LPARAM(moves.back().lParam), client.x);
    EXPECT_EQ(GET_Y_LPARAM(moves.back().lParam), client.y);
    EXPECT_FALSE(DialogLog::Of(WM_SETCURSOR).empty());

    // The second half needs an empty log again to show that no further move reaches the dialog.
    DialogLog::messages().clear();
    POINT onButton = uiauto::CenterOf(Item(kButtonInGroup));
    ASSERT_TRUE(SetCursorPos(onButton.x, onButton.y));
    uiauto::PumpMessages();
    EXPECT_THAT(DialogLog::Of(WM_MOUSEMOVE), IsEmpty()) << "the button under the pointer keeps its move";
}

TEST_F(PointerTest, NotifyingStaticAndButtonsKeepTheMouseForThemselves) {
    POINT onStatic = Inside(kNotifyText, 3, 2);
    // The static differs from the link text by SS_NOTIFY, which makes it answer for the mouse
    // itself.
    EXPECT_EQ(uiauto::MovePointer(onStatic.x, onStatic.y), Item(kNotifyText));
    POINT onButton = uiauto::CenterOf(Item(kButtonInGroup));
    EXPECT_EQ(uiauto::MovePointer(onButton.x, onButton.y), Item(kButtonInGroup)) << "a button inside a group box";
    EXPECT_THAT(DialogLog::Of(WM_MOUSEMOVE), IsEmpty());
}

TEST_F(PointerTest, DoubleClickOverTransparentStaticReachesTheDialogAsDoubleClick) {
    POINT p = Inside(kLinkText, 5, 3);
    EXPECT_EQ(uiauto::DoubleClickAt(p.x, p.y), dialog_);
    // The second press arrives as WM_LBUTTONDBLCLK in place of another WM_LBUTTONDOWN, so each is
    // counted once.
    EXPECT_EQ(DialogLog::Of(WM_LBUTTONDBLCLK).size(), 1u) << "the dialog class has CS_DBLCLKS";
    EXPECT_EQ(DialogLog::Of(WM_LBUTTONDOWN).size(), 1u);
    // The double click is removed from the log before checking that a single one brings none.
    DialogLog::messages().clear();
    EXPECT_EQ(uiauto::ClickAt(p.x, p.y), dialog_);
    EXPECT_THAT(DialogLog::Of(WM_LBUTTONDBLCLK), IsEmpty()) << "a single click is no double click";
}

TEST_F(PointerTest, NotifyingStaticReportsClicksAndDoubleClicks) {
    POINT p = Inside(kNotifyText, 3, 2);
    uiauto::DoubleClickAt(p.x, p.y);
    // Both notifications come from one double click: the first press reports the click, the second
    // the double click.
    EXPECT_FALSE(DialogLog::Commands(STN_DBLCLK).empty());
    EXPECT_FALSE(DialogLog::Commands(STN_CLICKED).empty());
}

TEST_F(PointerTest, WindowRectangleIncludesItsLastPixelForTheCallerToTest) {
    RECT r;
    GetWindowRect(Item(kLinkText), &r);
    // Right and bottom lie just outside the window, so its last pixel is one less in each
    // direction.
    POINT lastInside{r.right - 1, r.bottom - 1};
    EXPECT_EQ(uiauto::MovePointer(lastInside.x, lastInside.y), dialog_);
    POINT where;
    GetCursorPos(&where);
    EXPECT_EQ(where.x, r.right - 1);
    EXPECT_EQ(where.y, r.bottom - 1);
    EXPECT_EQ(ChildWindowFromPoint(dialog_,
                                   [&] {
                                       POINT c = lastInside;
                                       // ChildWindowFromPoint takes client coordinates of the
                                       // parent, unlike MovePointer.
                                       ScreenToClient(dialog_, &c);
                                       return c;
                                   }()),
              Item(kGroup))
        << "ChildWindowFromPoint does not skip transparent children: the group box is on top";
}

TEST_F(PointerTest, UnhandledSetCursorShowsTheClassArrowAndHandledKeepsTheCursor) {
    // One bit per pixel: 32 pixels are 4 bytes a row, for 32 rows. Ones in the AND plane and zeros
    // in the XOR plane leave the screen as it is, so the cursor is invisible.
    BYTE andPlane[32 * 4], xorPlane[32 * 4];
    std::memset(andPlane, 0xFF, sizeof andPlane);
    std::memset(xorPlane, 0x00, sizeof xorPlane);
    HCURSOR hand = CreateCursor(GetModuleHandleA(nullptr), 4, 0, 32, 32, andPlane, xorPlane);
    ASSERT_NE(hand, nullptr);
    HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
    POINT p = Inside(kLinkText, 3, 2);

    // Starts with the other cursor, so that finding the arrow proves the move changed it.
    SetCursor(hand);
    uiauto::MovePointer(p.x, p.y);
    EXPECT_EQ(GetCursor(), arrow) << "default WM_SETCURSOR handling sets the class cursor";

    DialogLog::handler() = [&](HWND, UINT msg, WPARAM, LPARAM) -> INT_PTR {
        if (msg == WM_SETCURSOR) {
            SetCursor(hand);
            // TRUE ends the handling here; otherwise the default would put the class cursor back.
            return TRUE;
        }
        return FALSE;
    };
    // One pixel further, so that the pointer really moves.
    uiauto::MovePointer(p.x + 1, p.y);
    EXPECT_EQ(GetCursor(), hand);
    // The cursor must not be in use when it is destroyed, and the handler must go first as it
    // would set it again.
    SetCursor(arrow);
    DialogLog::handler() = nullptr;
    EXPECT_TRUE(DestroyCursor(hand));
}

TEST(CursorTest, SystemCursorsAreSharedAndCreatedCursorsKeepTheirHotSpot) {
    // The same handle both times: system cursors are shared, so they are not destroyed here.
    EXPECT_EQ(LoadCursorA(nullptr, IDC_ARROW), LoadCursorA(nullptr, IDC_ARROW));
    EXPECT_NE(LoadCursorA(nullptr, IDC_ARROW), LoadCursorA(nullptr, IDC_HAND));
    BYTE andPlane[32 * 4], xorPlane[32 * 4];
    std::memset(andPlane, 0xFF, sizeof andPlane);
    std::memset(xorPlane, 0x00, sizeof xorPlane);
    HCURSOR c = CreateCursor(GetModuleHandleA(nullptr), 4, 0, 32, 32, andPlane, xorPlane);
    ASSERT_NE(c, nullptr);
    // Starts at -1 so that a hot spot never written would not pass for the 0 expected below.
    POINT hot{-1, -1};
    SIZE size{};
    ASSERT_TRUE(uiauto::CursorInfo(c, &hot, &size));
    EXPECT_EQ(hot.x, 4);
    EXPECT_EQ(hot.y, 0);
    EXPECT_EQ(size.cx, 32);
    EXPECT_EQ(size.cy, 32);
    // Keeps the earlier cursor to put it back, so that the new one is no longer shown when it is
    // destroyed.
    HCURSOR before = SetCursor(c);
    EXPECT_EQ(SetCursor(before), c) << "SetCursor returns the cursor it replaces";
    EXPECT_TRUE(DestroyCursor(c));
}

// Cursor resource data: hot spot, then a 32 x 32 bitmap of 32 bits per pixel and its mask.
std::vector<BYTE> CursorResource(WORD hotX, WORD hotY, int32_t width, int32_t height) {
    std::vector<BYTE> b;
    // Both helpers write the low byte first; put32 is built from two calls of put16.
    auto put16 = [&](uint32_t v) {
        b.push_back(static_cast<BYTE>(v));
        b.push_back(static_cast<BYTE>(v >> 8));
    };
    auto put32 = [&](uint32_t v) {
        put16(v & 0xFFFF);
        put16(v >> 16);
    };
    put16(hotX);
    put16(hotY);
    // The size of the bitmap header that starts here, after the 4 bytes of the hot spot.
    put32(40);
    put32(static_cast<uint32_t>(width));
    // The header counts the colour image and the mask together, so 32 rows are given as 64.
    put32(static_cast<uint32_t>(height * 2));
    put16(1);   // planes
    put16(32);  // bits per pixel
    // Completes the header: 16 bytes are written so far, and six DWORDs bring it to 40.
    for (int i = 0; i < 6; ++i) put32(0);
    // Four bytes per pixel, 4096 for 32 x 32.
    b.resize(b.size() + static_cast<size_t>(width * height * 4), 0x40);
    // Mask rows are rounded up to whole DWORDs: (32 + 31) / 32 * 4 is 4 bytes, 128 for 32 rows.
    // The whole resource then has 4268 bytes.
    b.resize(b.size() + static_cast<size_t>((width + 31) / 32 * 4 * height), 0x00);
    return b;
}

TEST(CursorTest, CursorFromResourceBytesHasTheResourceHotSpot) {
    std::vector<BYTE> bytes = CursorResource(4, 0, 32, 32);
    // FALSE asks for a cursor and not an icon, so the first two words are read as the hot spot.
    HCURSOR c = reinterpret_cast<HCURSOR>(
        CreateIconFromResourceEx(bytes.data(), static_cast<DWORD>(bytes.size()), FALSE, 0x00030000, 32, 32, 0));
    ASSERT_NE(c, nullptr);
    POINT hot{-1, -1};
    ASSERT_TRUE(uiauto::CursorInfo(c, &hot, nullptr));
    EXPECT_EQ(hot.x, 4);
    EXPECT_EQ(hot.y, 0);
    EXPECT_TRUE(DestroyCursor(c));
}

#ifndef _WIN32
TEST(CursorTest, MalformedCursorBytesAreRefused) {
    std::vector<BYTE> good = CursorResource(4, 0, 32, 32);
    struct Case {
        const char* name;
        std::vector<BYTE> bytes;
    };
    // Cutting 200 bytes takes the 128 of the mask and 72 of the image; 20 bytes end inside the
    // header. The hot spot at 40 lies beyond the width of 32, and a width of 0 leaves no image at
    // all.
    std::vector<Case> cases = {
        {"truncated image", std::vector<BYTE>(good.begin(), good.end() - 200)},
        {"header only", std::vector<BYTE>(good.begin(), good.begin() + 20)},
        {"hot spot outside", CursorResource(40, 0, 32, 32)},
        {"zero width", CursorResource(0, 0, 0, 32)},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(
            CreateIconFromResourceEx(c.bytes.data(), static_cast<DWORD>(c.bytes.size()), FALSE, 0x00030000, 32, 32, 0),
            nullptr);
    }
    // Counts all live cursors, so a refused call must not leave a half-made one, and cursors made
    // earlier in the same run must have been destroyed.
    EXPECT_EQ(uiauto::LiveCursors(), 0);
}
#endif

}  // namespace
}  // namespace wintest
