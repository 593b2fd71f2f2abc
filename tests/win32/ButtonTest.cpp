// Buttons: clicks as a user makes them, auto check boxes, auto radio groups, states set by
// the program (which notify nobody), and disabled buttons that take no clicks.
#include "DialogFixture.h"
#include "UiAutomation.h"

#include <gmock/gmock.h>

namespace wintest {
namespace {

using ::testing::IsEmpty;

// Clicks the buttons of a test dialog, or changes them by calls and messages, and compares their
// check states with the WM_COMMAND messages the dialog procedure logged. The fixture creates the
// dialog before a test starts and then empties DialogLog, so what is logged comes from the test
// itself. The order of controls in the template matters, because WS_GROUP marks where a radio
// group begins. The ids of the three grouped radio buttons rise in order, as CheckRadioButton
// works on a range of ids.
constexpr int kPush = 1002, kCheck = 1004, kBox = 1008, kPreview = 1009, kExtra = 1011, kOther = 1021;

class ButtonTest : public DialogTest {
protected:
    void SetUp() override {
        // Clears the log and any handler first, so that creating the dialog runs with the default
        // procedure.
        DialogTest::SetUp();
        DialogTemplateBuilder t = StandardDialog(200, 120, "Buttons");
        t.Add(kButton, "Remove", kPush, 5, 5, 44, 11, WS_GROUP | WS_TABSTOP | BS_PUSHBUTTON);
        t.Add(kButton, "Generate  Materials", kCheck, 5, 20, 75, 10, WS_TABSTOP | BS_AUTOCHECKBOX);
        // The group box only draws a frame; it has no part in which radio buttons exclude each
        // other.
        t.Add(kButton, "Display Mode", 1010, 5, 35, 93, 50, BS_GROUPBOX);
        t.Add(kButton, "Box", kBox, 10, 45, 28, 10, BS_AUTORADIOBUTTON);
        t.Add(kButton, "Preview", kPreview, 10, 58, 41, 10, BS_AUTORADIOBUTTON);
        t.Add(kButton, "Extra", kExtra, 10, 71, 41, 10, BS_AUTORADIOBUTTON);
        // WS_GROUP ends the group before it, so this radio button is independent of the three
        // above.
        t.Add(kButton, "Other group", kOther, 110, 45, 60, 10, WS_GROUP | BS_AUTORADIOBUTTON);
        ASSERT_NE(Create(t), nullptr);
        // Creation logs messages of its own, which would otherwise mix with those of the test.
        DialogLog::messages().clear();
    }
    UINT Checked(int id) { return IsDlgButtonChecked(dialog_, id); }
    std::vector<int> ClickedIds() {
        std::vector<int> ids;
        // WM_COMMAND carries the control id in the low word of wParam and the notification code in
        // the high word.
        for (const auto& m : DialogLog::Commands(BN_CLICKED)) ids.push_back(LOWORD(m.wParam));
        return ids;
    }
};

TEST_F(ButtonTest, ClickOnAutoCheckBoxTogglesItBeforeTheParentHears) {
    std::vector<UINT> stateSeen;
    DialogLog::handler() = [&](HWND hwnd, UINT msg, WPARAM wParam, LPARAM) -> INT_PTR {
        // The state is read while the notification is being handled, so it records what the parent
        // sees at that moment: checked after the first click, unchecked after the second.
        if (msg == WM_COMMAND && LOWORD(wParam) == kCheck) stateSeen.push_back(IsDlgButtonChecked(hwnd, kCheck));
        return FALSE;
    };
    ASSERT_TRUE(uiauto::ClickControl(dialog_, kCheck));
    ASSERT_TRUE(uiauto::ClickControl(dialog_, kCheck));
    EXPECT_EQ(stateSeen, (std::vector<UINT>{BST_CHECKED, BST_UNCHECKED}));
    EXPECT_EQ(Checked(kCheck), static_cast<UINT>(BST_UNCHECKED));
    auto clicks = DialogLog::Commands(BN_CLICKED);
    ASSERT_EQ(clicks.size(), 2u);
    // For a control's notification lParam is the control's window handle.
    EXPECT_EQ(reinterpret_cast<HWND>(clicks[0].lParam), Item(kCheck));
}

TEST_F(ButtonTest, ClickOnAutoRadioChecksItAndUnchecksItsGroupOnly) {
    // Checked beforehand so that the test can show a click in the neighbouring group leaves it
    // alone.
    CheckDlgButton(dialog_, kOther, BST_CHECKED);
    CheckDlgButton(dialog_, kBox, BST_CHECKED);
    ASSERT_TRUE(uiauto::ClickControl(dialog_, kPreview));
    EXPECT_EQ(Checked(kPreview), static_cast<UINT>(BST_CHECKED));
    EXPECT_EQ(Checked(kBox), static_cast<UINT>(BST_UNCHECKED));
    EXPECT_EQ(Checked(kExtra), static_cast<UINT>(BST_UNCHECKED));
    EXPECT_EQ(Checked(kOther), static_cast<UINT>(BST_CHECKED)) << "WS_GROUP starts another group";
    // Only the clicked button notifies; the one that loses its check does so silently.
    EXPECT_EQ(ClickedIds(), (std::vector<int>{kPreview}));
}

// Without a WS_GROUP before them, the radio buttons' group wraps around the end of the child
// list to the last control that has WS_GROUP.
TEST_F(ButtonTest, GroupWithoutLeadingGroupStyleWrapsAround) {
    // Create overwrites dialog_ and TearDown destroys only the dialog held there, so the one from
    // SetUp has to go first.
    DestroyWindow(dialog_);
    DialogTemplateBuilder t = StandardDialog(200, 120, "Wrapping group");
    t.Add(kButton, "Box", kBox, 10, 45, 28, 10, BS_AUTORADIOBUTTON);
    t.Add(kButton, "Preview", kPreview, 10, 58, 41, 10, BS_AUTORADIOBUTTON);
    t.Add(kButton, "Other group", kOther, 110, 45, 60, 10, WS_GROUP | BS_AUTORADIOBUTTON);
    t.Add(kButton, "Last", kExtra, 110, 58, 60, 10, BS_AUTORADIOBUTTON);
    ASSERT_NE(Create(t), nullptr);
    // CheckDlgButton does not clear other buttons, so two members of one group can be checked at
    // once. The group runs from kOther and kExtra around to kBox and kPreview, and the click must
    // clear both.
    CheckDlgButton(dialog_, kOther, BST_CHECKED);
    CheckDlgButton(dialog_, kExtra, BST_CHECKED);
    ASSERT_TRUE(uiauto::ClickControl(dialog_, kPreview));
    EXPECT_EQ(Checked(kPreview), static_cast<UINT>(BST_CHECKED));
    EXPECT_EQ(Checked(kOther), static_cast<UINT>(BST_UNCHECKED));
    EXPECT_EQ(Checked(kExtra), static_cast<UINT>(BST_UNCHECKED));
}

TEST_F(ButtonTest, StatesSetByTheProgramNotifyNobody) {
    struct Case {
        const char* name;
        int checkedId;
    };
    for (const Case& c : {Case{"box", kBox}, Case{"preview", kPreview}, Case{"extra", kExtra}}) {
        SCOPED_TRACE(c.name);
        // Checks one button and clears the others in the id range, both ends included.
        ASSERT_TRUE(CheckRadioButton(dialog_, kBox, kExtra, c.checkedId));
        for (int id : {kBox, kPreview, kExtra}) {
            EXPECT_EQ(Checked(id), static_cast<UINT>(id == c.checkedId ? BST_CHECKED : BST_UNCHECKED)) << id;
        }
    }
    // The loop left kExtra checked. The range now stops at kPreview, so kExtra is not touched and
    // two radio buttons of one group stay checked.
    CheckRadioButton(dialog_, kBox, kPreview, kPreview);
    EXPECT_EQ(Checked(kExtra), static_cast<UINT>(BST_CHECKED)) << "outside the id range: left checked";
    CheckDlgButton(dialog_, kCheck, BST_CHECKED);
    EXPECT_EQ(Checked(kCheck), static_cast<UINT>(BST_CHECKED));
    // BM_SETCHECK changes the state without the BN_CLICKED that a click would send.
    SendDlgItemMessageA(dialog_, kCheck, BM_SETCHECK, BST_UNCHECKED, 0);
    EXPECT_EQ(Checked(kCheck), static_cast<UINT>(BST_UNCHECKED));
    EXPECT_THAT(DialogLog::Of(WM_COMMAND), IsEmpty());
}

TEST_F(ButtonTest, PushButtonHasNoCheckState) {
    // A push button ignores BM_SETCHECK, so its state still reads as unchecked.
    SendDlgItemMessageA(dialog_, kPush, BM_SETCHECK, BST_CHECKED, 0);
    EXPECT_EQ(Checked(kPush), static_cast<UINT>(BST_UNCHECKED));
    ASSERT_TRUE(uiauto::ClickControlByText(dialog_, "Remove"));
    EXPECT_EQ(ClickedIds(), (std::vector<int>{kPush}));
    EXPECT_EQ(GetFocus(), Item(kPush)) << "a clicked button takes the focus";
}

TEST_F(ButtonTest, DisabledButtonsTakeNoClicks) {
    CheckDlgButton(dialog_, kBox, BST_CHECKED);
    for (int id : {kPush, kCheck, kPreview}) EnableWindow(Item(id), FALSE);
    for (int id : {kPush, kCheck, kPreview}) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(uiauto::ClickControl(dialog_, id));
        POINT c = uiauto::CenterOf(Item(id));
        // Pointer input skips a disabled child window and goes to its parent, so the dialog is the
        // window that was hit.
        EXPECT_EQ(uiauto::ClickAt(c.x, c.y), dialog_) << "the pointer's click goes to the dialog beneath";
    }
    EXPECT_EQ(Checked(kCheck), static_cast<UINT>(BST_UNCHECKED));
    // The disabled kPreview could not take the check away from its group.
    EXPECT_EQ(Checked(kBox), static_cast<UINT>(BST_CHECKED));
    EXPECT_EQ(Checked(kPreview), static_cast<UINT>(BST_UNCHECKED));
    EXPECT_THAT(DialogLog::Of(WM_COMMAND), IsEmpty());
    // One press for each of the three pointer clicks; the refused ClickControl calls added none.
    EXPECT_EQ(DialogLog::Of(WM_LBUTTONDOWN).size(), 3u);
}

// Disabling keeps the user out, not the program: BM_CLICK sent to a disabled button still
// clicks it (a caller must not rely on disabling to stop its own messages).
TEST_F(ButtonTest, ClickMessageSentByTheProgramReachesADisabledButton) {
    EnableWindow(Item(kCheck), FALSE);
    SendDlgItemMessageA(dialog_, kCheck, BM_CLICK, 0, 0);
    EXPECT_EQ(Checked(kCheck), static_cast<UINT>(BST_CHECKED));
    EXPECT_EQ(ClickedIds(), (std::vector<int>{kCheck}));
}

TEST_F(ButtonTest, ClickByPointerOnAButtonClicksIt) {
    POINT c = uiauto::CenterOf(Item(kCheck));
    EXPECT_EQ(uiauto::ClickAt(c.x, c.y), Item(kCheck));
    EXPECT_EQ(Checked(kCheck), static_cast<UINT>(BST_CHECKED));
    EXPECT_EQ(ClickedIds(), (std::vector<int>{kCheck}));
}

TEST_F(ButtonTest, DoubleClickOnAutoCheckBoxIsTwoClicks) {
    POINT c = uiauto::CenterOf(Item(kCheck));
    // The second click undoes the toggle of the first, which leaves the box unchecked after two
    // notifications.
    EXPECT_EQ(uiauto::DoubleClickAt(c.x, c.y), Item(kCheck));
    EXPECT_EQ(ClickedIds(), (std::vector<int>{kCheck, kCheck}));
    EXPECT_EQ(Checked(kCheck), static_cast<UINT>(BST_UNCHECKED));
    EXPECT_THAT(DialogLog::Commands(BN_DBLCLK), IsEmpty()) << "no BS_NOTIFY: no double-click notification";
}

TEST_F(ButtonTest, ClickOnMissingControlFails) {
    // No control in the template has this id or the text below, so there is nothing to click and
    // the parent hears nothing.
    EXPECT_FALSE(uiauto::ClickControl(dialog_, 4242));
    EXPECT_FALSE(uiauto::ClickControlByText(dialog_, "No such text"));
    EXPECT_THAT(DialogLog::Of(WM_COMMAND), IsEmpty());
}

}  // namespace
}  // namespace wintest
