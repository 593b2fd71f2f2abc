// List boxes with extended selection: message-set selection is silent, a user's selection
// notifies the parent; selected indices come back ascending.
#include "DialogFixture.h"
#include "UiAutomation.h"

#include <gmock/gmock.h>

#include <string>

namespace wintest {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Sends list box messages to three lists in one dialog and checks results, selection and the
// notifications that reach the dialog. Tests change a list either by message, through Add and
// SetSel, or as a user would, through uiauto, because only the second way may notify. They then
// read the selection back and look for LBN_SELCHANGE or LBN_DBLCLK in the DialogLog. SetUp fills
// the first list and empties that log as its last step, so what a test finds there was caused by
// the test itself.
constexpr int kNotifying = 1001;
constexpr int kQuiet = 1005;
constexpr int kSingle = 1007;

class ListBoxTest : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        DialogTemplateBuilder t = StandardDialog(220, 100, "Lists");
        // Without LBS_SORT the items stay in the order they are added. LBS_NOINTEGRALHEIGHT keeps
        // the given height instead of cutting it to whole rows.
        t.Add(kListBox, "", kNotifying, 5, 5, 100, 60,
              WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY | LBS_EXTENDEDSEL | LBS_NOINTEGRALHEIGHT);
        // This list has no LBS_NOTIFY and the next no LBS_EXTENDEDSEL; otherwise they behave like
        // the first. Both start empty.
        t.Add(kListBox, "", kQuiet, 110, 5, 50, 60, WS_BORDER | LBS_EXTENDEDSEL | LBS_NOINTEGRALHEIGHT);
        t.Add(kListBox, "", kSingle, 165, 5, 50, 60, WS_BORDER | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT);
        ASSERT_NE(Create(t), nullptr);
        list_ = Item(kNotifying);
        // The indices are delta 0, alpha 1, charlie 2, bravo 3, echo 4. The order is not
        // alphabetical, so sorting would show.
        for (const char* s : {"delta", "alpha", "charlie", "bravo", "echo"}) Add(list_, s);
        DialogLog::messages().clear();
    }
    static LRESULT Add(HWND list, const char* s) {
        return SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    }
    // The flag travels in wParam and the index in lParam; index -1 addresses all items at once.
    static LRESULT SetSel(HWND list, BOOL on, int index) { return SendMessageA(list, LB_SETSEL, on, index); }
    // Fills the buffer with -7, which is no index, so an entry counted but not written would show.
    // A negative result such as LB_ERR gives an empty vector, the same as no selection.
    static std::vector<int> Selected(HWND list, int capacity) {
        std::vector<int> out(static_cast<size_t>(capacity), -7);
        LRESULT n =
            SendMessageA(list, LB_GETSELITEMS, static_cast<WPARAM>(capacity), reinterpret_cast<LPARAM>(out.data()));
        out.resize(n < 0 ? 0 : static_cast<size_t>(n));
        return out;
    }
    HWND list_ = nullptr;
};

TEST_F(ListBoxTest, UnsortedListKeepsInsertionOrderAndGivesTextBack) {
    EXPECT_EQ(Add(list_, "foxtrot"), 5) << "LB_ADDSTRING returns the new item's index";
    EXPECT_THAT(uiauto::ListItems(list_), ElementsAre("delta", "alpha", "charlie", "bravo", "echo", "foxtrot"));
    // The length leaves out the terminator: "charlie" is 7 characters.
    EXPECT_EQ(SendMessageA(list_, LB_GETTEXTLEN, 2, 0), 7);
    char buf[16] = {};
    EXPECT_EQ(SendMessageA(list_, LB_GETTEXT, 2, reinterpret_cast<LPARAM>(buf)), 7);
    EXPECT_STREQ(buf, "charlie");
    // The list now has six items, so 6 is the first index out of range.
    EXPECT_EQ(SendMessageA(list_, LB_GETTEXTLEN, 6, 0), LB_ERR);
    EXPECT_EQ(SendMessageA(list_, LB_GETTEXT, 99, reinterpret_cast<LPARAM>(buf)), LB_ERR);
}

TEST_F(ListBoxTest, SelectionByMessageIsAscendingAndSilent) {
    // Each step is a flag and an index for SetSel, applied in order.
    struct Case {
        const char* name;
        std::vector<std::pair<BOOL, int>> steps;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {"picked out of order", {{TRUE, 3}, {TRUE, 0}, {TRUE, 4}}, {0, 3, 4}},
        {"all", {{TRUE, -1}}, {0, 1, 2, 3, 4}},
        {"all then one off", {{TRUE, -1}, {FALSE, 2}}, {0, 1, 3, 4}},
        {"none after all", {{TRUE, -1}, {FALSE, -1}}, {}},
        {"selecting twice is once", {{TRUE, 1}, {TRUE, 1}}, {1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one list, so each starts by clearing what the case before it selected.
        SetSel(list_, FALSE, -1);
        for (auto [on, index] : c.steps) EXPECT_EQ(SetSel(list_, on, index), LB_OKAY);
        // For "all then one off" the first step selects 0 to 4 and the second takes 2 away, which
        // leaves a count of 4.
        EXPECT_EQ(SendMessageA(list_, LB_GETSELCOUNT, 0, 0), static_cast<LRESULT>(c.expected.size()));
        // Room for 8 is more than the five items need, so nothing is cut off here.
        EXPECT_EQ(Selected(list_, 8), c.expected);
        for (int i = 0; i < 5; ++i) {
            bool want = std::find(c.expected.begin(), c.expected.end(), i) != c.expected.end();
            // Compared with zero because LB_ERR is negative and would pass as true in a plain
            // test.
            EXPECT_EQ(SendMessageA(list_, LB_GETSEL, static_cast<WPARAM>(i), 0) > 0, want) << i;
        }
    }
    EXPECT_THAT(DialogLog::Commands(LBN_SELCHANGE), IsEmpty()) << "message-set selection notifies nobody";
}

TEST_F(ListBoxTest, SelectedItemsStopAtTheCapacityGiven) {
    SetSel(list_, TRUE, 4);
    SetSel(list_, TRUE, 1);
    SetSel(list_, TRUE, 2);
    // Items 4, 1 and 2 are selected; in ascending order the first two are 1 and 2, whatever the
    // order of selecting.
    EXPECT_THAT(Selected(list_, 2), ElementsAre(1, 2));
    EXPECT_THAT(Selected(list_, 1), ElementsAre(1));
}

TEST_F(ListBoxTest, OutOfRangeSelectionFailsAndChangesNothing) {
    SetSel(list_, TRUE, 1);
    // 5 is one past the last item, and -2 lies just beyond the -1 that means all.
    EXPECT_EQ(SetSel(list_, TRUE, 5), LB_ERR);
    EXPECT_EQ(SetSel(list_, TRUE, -2), LB_ERR);
    EXPECT_THAT(Selected(list_, 8), ElementsAre(1));
    EXPECT_EQ(SendMessageA(list_, LB_GETSEL, 9, 0), LB_ERR);
}

TEST_F(ListBoxTest, ResetDropsItemsAndSelection) {
    SetSel(list_, TRUE, -1);
    SendMessageA(list_, LB_RESETCONTENT, 0, 0);
    EXPECT_EQ(SendMessageA(list_, LB_GETCOUNT, 0, 0), 0);
    EXPECT_EQ(SendMessageA(list_, LB_GETSELCOUNT, 0, 0), 0);
    // Selecting everything before the reset makes a flag that survived it show up on this new
    // item.
    Add(list_, "again");
    EXPECT_EQ(SendMessageA(list_, LB_GETSELCOUNT, 0, 0), 0) << "a refilled list starts without selection";
}

TEST_F(ListBoxTest, DeletingAnItemShiftsTheSelectionWithIt) {
    // Item 3 is "bravo"; with "delta" gone from the front it is found at 2, so the selection
    // follows the item and not the position.
    SetSel(list_, TRUE, 3);
    EXPECT_EQ(SendMessageA(list_, LB_DELETESTRING, 0, 0), 4) << "returns the items left";
    EXPECT_THAT(Selected(list_, 8), ElementsAre(2));
    EXPECT_THAT(uiauto::ListItems(list_), ElementsAre("alpha", "charlie", "bravo", "echo"));
    // Four items are left, so index 4 no longer exists.
    EXPECT_EQ(SendMessageA(list_, LB_DELETESTRING, 4, 0), LB_ERR);
}

TEST_F(ListBoxTest, UserSelectionReplacesTheSelectionAndNotifiesOnce) {
    SetSel(list_, TRUE, 0);
    // Picks two items in descending order while item 0 is selected: 0 is dropped, the result is
    // ascending, and both picks together cause one notification.
    ASSERT_TRUE(uiauto::SelectListItems(list_, {4, 2}));
    EXPECT_THAT(uiauto::ListSelection(list_), ElementsAre(2, 4));
    auto changes = DialogLog::Commands(LBN_SELCHANGE);
    ASSERT_EQ(changes.size(), 1u);
    // The notification is a WM_COMMAND with the control's id in the low word of wParam and its
    // handle in lParam.
    EXPECT_EQ(LOWORD(changes[0].wParam), kNotifying);
    EXPECT_EQ(reinterpret_cast<HWND>(changes[0].lParam), list_);
    EXPECT_EQ(changes[0].hwnd, dialog_);
}

TEST_F(ListBoxTest, UserSelectionNotifiesOnlyWithNotifyStyle) {
    HWND quiet = Item(kQuiet);
    Add(quiet, "one");
    Add(quiet, "two");
    ASSERT_TRUE(uiauto::SelectListItems(quiet, {1}));
    EXPECT_THAT(uiauto::ListSelection(quiet), ElementsAre(1));
    EXPECT_THAT(DialogLog::Commands(LBN_SELCHANGE), IsEmpty());
}

TEST_F(ListBoxTest, UserCannotSelectInADisabledListOrOutsideIt) {
    // Refused while the list is still enabled, so the index is the reason. Below, a valid index is
    // refused because the list is disabled.
    EXPECT_FALSE(uiauto::SelectListItems(list_, {5}));
    EnableWindow(list_, FALSE);
    EXPECT_FALSE(uiauto::SelectListItems(list_, {1}));
    EXPECT_THAT(uiauto::ListSelection(list_), IsEmpty());
    EXPECT_THAT(DialogLog::Commands(LBN_SELCHANGE), IsEmpty());
}

TEST_F(ListBoxTest, SingleSelectionListRefusesMultipleSelectionMessages) {
    HWND single = Item(kSingle);
    Add(single, "one");
    Add(single, "two");
    // Counting selected items is for multiple selection and setting a current item is for single
    // selection; each kind of list answers the other's message with LB_ERR.
    EXPECT_EQ(SendMessageA(single, LB_GETSELCOUNT, 0, 0), LB_ERR);
    EXPECT_EQ(SendMessageA(single, LB_SETCURSEL, 1, 0), 1);
    EXPECT_EQ(SendMessageA(single, LB_GETCURSEL, 0, 0), 1);
    EXPECT_GT(SendMessageA(single, LB_GETSEL, 1, 0), 0);
    EXPECT_EQ(SendMessageA(list_, LB_SETCURSEL, 1, 0), LB_ERR) << "extended selection has no single current item";
}

TEST_F(ListBoxTest, ScrollBarStyleComesOnlyWhileItemsOverflow) {
    // Reads the style anew at each call, since the bit the template asked for comes and goes with
    // the number of items.
    auto hasScrollBar = [&] { return (GetWindowLongA(list_, GWL_STYLE) & WS_VSCROLL) != 0; };
    EXPECT_FALSE(hasScrollBar()) << "five items fit";
    for (int i = 0; i < 30; ++i) Add(list_, "more");
    EXPECT_TRUE(hasScrollBar());
    SendMessageA(list_, LB_RESETCONTENT, 0, 0);
    EXPECT_FALSE(hasScrollBar());
}

TEST_F(ListBoxTest, PointerClickOnAnItemSelectsOnlyItAndNotifies) {
    SetSel(list_, TRUE, 0);
    SetSel(list_, TRUE, 4);
    RECT item;
    ASSERT_NE(SendMessageA(list_, LB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&item)), LB_ERR);
    // The middle of the item, in client coordinates; ClickAt wants screen coordinates, hence the
    // conversion.
    POINT p{(item.left + item.right) / 2, (item.top + item.bottom) / 2};
    ClientToScreen(list_, &p);
    EXPECT_EQ(uiauto::ClickAt(p.x, p.y), list_);
    // A plain click replaces the selection, so 0 and 4 are gone.
    EXPECT_THAT(uiauto::ListSelection(list_), ElementsAre(2));
    EXPECT_EQ(DialogLog::Commands(LBN_SELCHANGE).size(), 1u);
    EXPECT_EQ(GetFocus(), list_);
}

TEST_F(ListBoxTest, DescriptionShowsItemsSelectionAndState) {
    SetSel(list_, TRUE, 1);
    EnableWindow(Item(kQuiet), FALSE);
    std::string picture = uiauto::DescribeWindow(dialog_);
    EXPECT_NE(picture.find("\"Lists\""), std::string::npos) << picture;
    EXPECT_NE(picture.find("id 1001"), std::string::npos) << picture;
    // The asterisk marks the selected item.
    EXPECT_NE(picture.find("items: delta, *alpha, charlie, bravo, echo"), std::string::npos) << picture;
    EXPECT_NE(picture.find("id 1005 ("), std::string::npos) << picture;
    EXPECT_NE(picture.find("[disabled]"), std::string::npos) << picture;
    EXPECT_EQ(uiauto::DescribeWindow(reinterpret_cast<HWND>(static_cast<uintptr_t>(0x7FFF1230))), "");
}

TEST_F(ListBoxTest, DoubleClickOnAnItemNotifiesTheParent) {
    RECT item;
    ASSERT_NE(SendMessageA(list_, LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&item)), LB_ERR);
    POINT p{(item.left + item.right) / 2, (item.top + item.bottom) / 2};
    ClientToScreen(list_, &p);
    // Two presses at one point: the first selects the item, the second makes the double-click
    // notification.
    EXPECT_EQ(uiauto::DoubleClickAt(p.x, p.y), list_);
    auto dbl = DialogLog::Commands(LBN_DBLCLK);
    ASSERT_EQ(dbl.size(), 1u);
    EXPECT_EQ(LOWORD(dbl[0].wParam), kNotifying);
    EXPECT_THAT(uiauto::ListSelection(list_), ElementsAre(1)) << "the first press selected the item";
}

}  // namespace
}  // namespace wintest
