// Creating a dialog from an in-memory template: the messages its procedure sees, the
// controls made from the items and where the dialog units put them.
#include "DialogFixture.h"

#include <gmock/gmock.h>

#include <cstring>
#include <string>

namespace wintest {
namespace {

using ::testing::ElementsAre;

// Builds dialogs from in-memory templates and compares the resulting windows with what the
// template asked for: message order, ids, classes, styles, z order and placement. ThreeControls
// supplies the template that most tests hand to the fixture's Create, after which they look at
// windows through Item and at messages through DialogLog. The creation messages arrive before
// Create returns, so a handler that is to see them must be set earlier. Positions are checked
// against MapDialogRect and not fixed pixels, because dialog units depend on the font.
DialogTemplateBuilder ThreeControls() {
    DialogTemplateBuilder t = StandardDialog(200, 120, "Creation Order");
    t.Add(kListBox, "", 1001, 22, 28, 150, 40,
          WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY | LBS_EXTENDEDSEL | LBS_NOINTEGRALHEIGHT);
    t.Add(kButton, "Add", 1003, 115, 74, 44, 11, WS_TABSTOP | BS_PUSHBUTTON);
    t.Add(kStatic, "Label", 1023, 65, 92, 108, 10, WS_GROUP | SS_LEFT, WS_EX_TRANSPARENT);
    return t;
}

class DialogCreationTest : public DialogTest {};

TEST_F(DialogCreationTest, FontComesBeforeControlsAndInitDialogCarriesTheParameter) {
    // The start values are the opposite of what is expected, so the checks fail if the handler
    // never ran: a non-null marker where null should be found, and null where a control should be.
    HWND itemAtSetFont = reinterpret_cast<HWND>(1), itemAtInit = nullptr;
    bool handleKnownAtInit = true;
    DialogLog::handler() = [&](HWND hwnd, UINT msg, WPARAM, LPARAM) -> INT_PTR {
        if (msg == WM_SETFONT) itemAtSetFont = GetDlgItem(hwnd, 1001);
        if (msg == WM_INITDIALOG) {
            // 1023 is the last item of the template, so finding it means creation has got through
            // the whole list.
            itemAtInit = GetDlgItem(hwnd, 1023);
            // Create assigns dialog_ only once the creating call has returned, so it is still null
            // while this runs.
            handleKnownAtInit = dialog_ != nullptr;
            return TRUE;
        }
        return FALSE;
    };
    DialogTemplateBuilder t = ThreeControls();
    // The value has no meaning of its own; it only has to come back as the lParam of
    // WM_INITDIALOG.
    ASSERT_NE(Create(t, 0x5EED), nullptr);

    auto fonts = DialogLog::Of(WM_SETFONT);
    auto inits = DialogLog::Of(WM_INITDIALOG);
    ASSERT_EQ(fonts.size(), 1u);
    ASSERT_EQ(inits.size(), 1u);
    EXPECT_EQ(inits[0].lParam, 0x5EED);
    EXPECT_EQ(inits[0].hwnd, dialog_);
    EXPECT_EQ(itemAtSetFont, nullptr) << "controls exist only after the dialog's WM_SETFONT";
    EXPECT_NE(itemAtInit, nullptr) << "every control exists at WM_INITDIALOG";
    EXPECT_FALSE(handleKnownAtInit) << "the procedure runs before CreateDialog returns the handle";
    size_t fontAt = 0, initAt = 0;
    // Both messages were found to occur exactly once, so the index kept for each is its only
    // position in the log.
    for (size_t i = 0; i < DialogLog::messages().size(); ++i) {
        if (DialogLog::messages()[i].msg == WM_SETFONT) fontAt = i;
        if (DialogLog::messages()[i].msg == WM_INITDIALOG) initAt = i;
    }
    EXPECT_LT(fontAt, initAt);
}

TEST_F(DialogCreationTest, TemplateWithoutFontSendsNoSetFont) {
    // The style lacks DS_SETFONT, so the template names no font and there is nothing to announce.
    DialogTemplateBuilder t(WS_POPUP | WS_CAPTION, 0, 0, 100, 50, "No Font");
    t.Add(kButton, "OK", IDOK, 10, 10, 40, 14, BS_PUSHBUTTON);
    ASSERT_NE(Create(t), nullptr);
    EXPECT_TRUE(DialogLog::Of(WM_SETFONT).empty());
    EXPECT_EQ(DialogLog::Of(WM_INITDIALOG).size(), 1u);
    EXPECT_NE(Item(IDOK), nullptr);
}

TEST_F(DialogCreationTest, ItemsBecomeControlsWithTheirIdsClassesTextsAndStyles) {
    DialogTemplateBuilder t = ThreeControls();
    ASSERT_NE(Create(t), nullptr);
    EXPECT_EQ(TextOf(dialog_), "Creation Order");

    struct Expected {
        int id;
        const char* className;
        const char* text;
        DWORD style;
        DWORD exStyle;
    };
    const Expected expected[] = {
        // WS_VSCROLL comes and goes with the need for a scroll bar: too few items here.
        {1001, "ListBox", "", LBS_EXTENDEDSEL | LBS_NOTIFY | WS_TABSTOP, 0},
        {1003, "Button", "Add", WS_TABSTOP, 0},
        {1023, "Static", "Label", WS_GROUP, WS_EX_TRANSPARENT},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(e.id);
        HWND c = Item(e.id);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(GetDlgCtrlID(c), e.id);
        EXPECT_EQ(GetParent(c), dialog_);
        // Window class names are case-insensitive, so the comparison is too.
        EXPECT_STRCASEEQ(ClassOf(c).c_str(), e.className);
        EXPECT_EQ(TextOf(c), e.text);
        DWORD style = static_cast<DWORD>(GetWindowLongA(c, GWL_STYLE));
        // Only the listed bits and WS_CHILD are compared, so other style bits that the control has
        // do not matter.
        EXPECT_EQ(style & (e.style | WS_CHILD), e.style | WS_CHILD);
        EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(c, GWL_EXSTYLE)) & e.exStyle, e.exStyle);
        EXPECT_TRUE(IsWindowVisible(c));
    }
    // Template order is z order: the first item is the first child.
    EXPECT_EQ(GetWindow(dialog_, GW_CHILD), Item(1001));
    // Walks the sibling chain, which must follow the order in which the items were added.
    EXPECT_EQ(GetWindow(Item(1001), GW_HWNDNEXT), Item(1003));
    EXPECT_EQ(GetWindow(Item(1003), GW_HWNDNEXT), Item(1023));
}

// Where a control lands, relative to the dialog's client area, compared with what the
// dialog itself says its units are.
TEST_F(DialogCreationTest, ControlsArePlacedInDialogUnitsOfTheTemplateFont) {
    DialogTemplateBuilder t = ThreeControls();
    ASSERT_NE(Create(t), nullptr);
    struct Placement {
        int id;
        RECT units;  // x, y, cx, cy
    };
    const Placement items[] = {{1001, {22, 28, 150, 40}}, {1003, {115, 74, 44, 11}}, {1023, {65, 92, 108, 10}}};
    for (const auto& it : items) {
        SCOPED_TRACE(it.id);
        // The table keeps width and height in the right and bottom fields, so position and size
        // are mapped as two rectangles. With a 6-pixel average character width, x = 22 units maps
        // to 22 * 6 / 4 = 33 pixels and a width of 150 to 225.
        RECT origin{it.units.left, it.units.top, 0, 0};
        RECT size{0, 0, it.units.right, it.units.bottom};
        ASSERT_TRUE(MapDialogRect(dialog_, &origin));
        ASSERT_TRUE(MapDialogRect(dialog_, &size));
        RECT screen;
        ASSERT_TRUE(GetWindowRect(Item(it.id), &screen));
        POINT topLeft{screen.left, screen.top};
        // GetWindowRect gives screen coordinates, while template positions count from the dialog's
        // client area.
        ScreenToClient(dialog_, &topLeft);
        EXPECT_EQ(topLeft.x, origin.left);
        EXPECT_EQ(topLeft.y, origin.top);
        EXPECT_EQ(screen.right - screen.left, size.right);
        EXPECT_EQ(screen.bottom - screen.top, size.bottom);
    }
    // A static has no frame: its client area is its whole window.
    RECT client, window;
    GetClientRect(Item(1023), &client);
    GetWindowRect(Item(1023), &window);
    EXPECT_EQ(client.left, 0);
    EXPECT_EQ(client.top, 0);
    EXPECT_EQ(client.right, window.right - window.left);
    EXPECT_EQ(client.bottom, window.bottom - window.top);
}

TEST_F(DialogCreationTest, TemplateSizeIsTheClientAreaInsideTheFrame) {
    DialogTemplateBuilder t = ThreeControls();
    ASSERT_NE(Create(t), nullptr);
    // The template's 200 by 120 units describe the client area alone, so the window itself comes
    // out larger.
    RECT expected{0, 0, 200, 120};
    MapDialogRect(dialog_, &expected);
    RECT client, window;
    GetClientRect(dialog_, &client);
    GetWindowRect(dialog_, &window);
    EXPECT_EQ(client.right, expected.right);
    EXPECT_EQ(client.bottom, expected.bottom);
    POINT origin{0, 0};
    // The client origin in screen coordinates shows how much frame lies to the left of it and
    // above it.
    ClientToScreen(dialog_, &origin);
    // The caption and frame lie outside the client area, the caption above it.
    EXPECT_GT(origin.y - window.top, origin.x - window.left);
    EXPECT_GE(origin.x, window.left);
    EXPECT_LE(origin.x + client.right, window.right);
    EXPECT_LE(origin.y + client.bottom, window.bottom);
}

TEST_F(DialogCreationTest, LargerTemplateFontGivesLargerDialogUnits) {
    // Creates its own dialog without the fixture's Create, so dialog_ stays null and the window
    // has to be destroyed here.
    auto units = [&](WORD points) {
        DialogTemplateBuilder t(WS_POPUP | DS_SETFONT, 0, 0, 100, 50, "Units", "MS Shell Dlg", points);
        HWND d = CreateDialogIndirectParamA(GetModuleHandleA(nullptr), t.Get(), nullptr, DialogLog::Proc, 0);
        RECT r{0, 0, 4, 8};  // one average character
        // Horizontal units are quarters of the average character width and vertical ones eighths
        // of its height, so 4 by 8 units map to the character itself: with 6 x 13, 4 * 6 / 4 = 6
        // and 8 * 13 / 8 = 13.
        MapDialogRect(d, &r);
        DestroyWindow(d);
        return r;
    };
    RECT small = units(8), large = units(16);
    EXPECT_GT(small.right, 0);
    EXPECT_GT(small.bottom, 0);
    EXPECT_GT(large.right, small.right);
    EXPECT_GT(large.bottom, small.bottom);
#ifndef _WIN32
    // The stand-in's documented metrics: 8-point "MS Shell Dlg" is 6 x 13.
    EXPECT_EQ(small.right, 6);
    EXPECT_EQ(small.bottom, 13);
#endif
}

TEST_F(DialogCreationTest, MapDialogRectRefusesWindowsThatAreNotDialogs) {
    DialogTemplateBuilder t = ThreeControls();
    ASSERT_NE(Create(t), nullptr);
    RECT r{0, 0, 4, 8};
    // A button handle is a valid window but has no dialog units to map with.
    EXPECT_FALSE(MapDialogRect(Item(1003), &r));
}

TEST_F(DialogCreationTest, InitDialogReturningTrueFocusesTheFirstTabStop) {
    DialogTemplateBuilder t = ThreeControls();
    ASSERT_NE(Create(t), nullptr);
    auto inits = DialogLog::Of(WM_INITDIALOG);
    ASSERT_EQ(inits.size(), 1u);
    // No handler is set, so DialogLog::Proc answers WM_INITDIALOG with TRUE, which asks the system
    // to focus the control named in wParam. The list box is the first item with WS_TABSTOP.
    EXPECT_EQ(reinterpret_cast<HWND>(inits[0].wParam), Item(1001)) << "wParam names the control to get the focus";
    EXPECT_EQ(GetFocus(), Item(1001));
}

TEST_F(DialogCreationTest, WindowDataSlotsHoldWhatIsStored) {
    DialogTemplateBuilder t = ThreeControls();
    ASSERT_NE(Create(t), nullptr);
    EXPECT_EQ(GetWindowLongPtrA(dialog_, DWLP_USER), 0);
    // DWLP_USER exists only in dialog windows, whereas GWLP_USERDATA is available in other windows
    // too, such as the button here.
    SetWindowLongPtrA(dialog_, DWLP_USER, 0x1234);
    SetWindowLongPtrA(Item(1003), GWLP_USERDATA, 0x5678);
    EXPECT_EQ(GetWindowLongPtrA(dialog_, DWLP_USER), 0x1234);
    EXPECT_EQ(GetWindowLongPtrA(Item(1003), GWLP_USERDATA), 0x5678);
    EXPECT_EQ(SetWindowLongPtrA(dialog_, DWLP_USER, 7), 0x1234) << "returns the previous value";
}

TEST_F(DialogCreationTest, TextSetAndReadBackIsTruncatedToTheBuffer) {
    DialogTemplateBuilder t = ThreeControls();
    ASSERT_NE(Create(t), nullptr);
    ASSERT_TRUE(SetWindowTextA(Item(1023), "Studio name"));
    EXPECT_EQ(GetWindowTextLengthA(Item(1023)), 11);
    char small[6];
    // Filled with a visible character so that a missing terminator would show up in the string
    // comparison.
    std::memset(small, 'x', sizeof small);
    // The size passed includes the terminator: of the 11 characters 5 fit in 6 bytes, and the
    // return value counts only those 5.
    EXPECT_EQ(GetWindowTextA(Item(1023), small, 6), 5);
    EXPECT_STREQ(small, "Studi");
}

}  // namespace
}  // namespace wintest
