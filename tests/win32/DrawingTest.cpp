// Drawing into a control's device context, the way the credits panel does it: text colour,
// transparent background, centred text, an underline with a pen of the text's colour.
#include "DialogFixture.h"
#include "UiAutomation.h"

#include <gmock/gmock.h>

namespace wintest {
namespace {

// Draws a text and an underline on a static control, and checks what the GDI calls return and what
// is recorded about them. SetUp creates the dialog and keeps the static's handle; DrawLink then
// runs the whole sequence from GetDC to ReleaseDC, so a test can look at the state before and
// after it. The tests that read the drawing record or the live object counts are built only where
// _WIN32 is not defined.
constexpr int kText = 1023;
constexpr COLORREF kLinkColour = RGB(39, 7, 188);

class DrawingTest : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        DialogTemplateBuilder t = StandardDialog(200, 60, "Drawing");
        // The static has no text of its own, so the text a test finds is the one DrawLink drew.
        t.Add(kStatic, "", kText, 65, 20, 108, 10, WS_GROUP | SS_LEFT, WS_EX_TRANSPARENT);
        ASSERT_NE(Create(t), nullptr);
        text_ = Item(kText);
    }
    // Draws an underlined link text and checks each call's result on the way.
    void DrawLink(COLORREF colour) {
        // A failing ASSERT in here ends only DrawLink; the calling test goes on.
        HDC dc = GetDC(text_);
        ASSERT_NE(dc, nullptr);
        RECT r;
        GetClientRect(text_, &r);
        // Set twice: the first call may replace any colour, so only the second has a known return
        // value.
        SetTextColor(dc, colour);
        EXPECT_EQ(SetTextColor(dc, colour), colour) << "returns the colour it replaces";
        int previousMode = SetBkMode(dc, TRANSPARENT);
        EXPECT_EQ(previousMode, OPAQUE) << "a new device context draws opaque";
        EXPECT_GT(DrawTextA(dc, "Studio", -1, &r, DT_CENTER | DT_INTERNAL), 0) << "returns the text height";
        HPEN pen = CreatePen(PS_SOLID, 1, colour);
        ASSERT_NE(pen, nullptr);
        // The previous pen is kept because the new one must be deselected before it can be
        // deleted.
        HGDIOBJ old = SelectObject(dc, pen);
        EXPECT_NE(old, nullptr);
        EXPECT_TRUE(MoveToEx(dc, r.left, r.bottom, nullptr));
        EXPECT_TRUE(LineTo(dc, r.right, r.bottom));
        // Getting our pen back shows that it was selected while the line was drawn.
        EXPECT_EQ(SelectObject(dc, old), pen);
        EXPECT_TRUE(DeleteObject(pen));
        EXPECT_EQ(ReleaseDC(text_, dc), 1);
    }
    HWND text_ = nullptr;
};

TEST_F(DrawingTest, DrawingCallsAnswerAsDocumented) { DrawLink(kLinkColour); }

TEST_F(DrawingTest, InvalidDeviceContextsAndObjectsAreRefused) {
    // Handle values that no call in this test returned.
    HDC bogus = reinterpret_cast<HDC>(static_cast<uintptr_t>(0x7F001230));
    EXPECT_EQ(SetTextColor(bogus, kLinkColour), CLR_INVALID);
    EXPECT_EQ(SetBkMode(bogus, TRANSPARENT), 0);
    EXPECT_FALSE(DeleteObject(reinterpret_cast<HGDIOBJ>(static_cast<uintptr_t>(0x7F001234))));
}

#ifndef _WIN32
TEST_F(DrawingTest, RecordShowsTextAndUnderlineInTheirColourAndPlace) {
    // Cleared first so that exactly the text and the line are counted; setting colour or mode and
    // selecting a pen add no entry.
    uiauto::ClearDrawing(text_);
    DrawLink(kLinkColour);
    auto ops = uiauto::Drawing(text_);
    ASSERT_EQ(ops.size(), 2u);
    RECT r;
    GetClientRect(text_, &r);
    EXPECT_EQ(ops[0].kind, uiauto::DrawOp::Text);
    EXPECT_EQ(ops[0].text, "Studio");
    EXPECT_EQ(ops[0].color, kLinkColour);
    EXPECT_EQ(ops[0].bkMode, TRANSPARENT);
    EXPECT_EQ(ops[0].format, static_cast<UINT>(DT_CENTER | DT_INTERNAL));
    EXPECT_EQ(ops[0].rect.right, r.right);
    EXPECT_EQ(ops[0].rect.bottom, r.bottom);
    EXPECT_EQ(ops[1].kind, uiauto::DrawOp::Line);
    EXPECT_EQ(ops[1].color, kLinkColour);
    EXPECT_EQ(ops[1].penWidth, 1);
    EXPECT_EQ(ops[1].from.x, r.left);
    // The bottom of a client rectangle is one past its last row; the record holds the coordinates
    // as they were passed.
    EXPECT_EQ(ops[1].from.y, r.bottom);
    EXPECT_EQ(ops[1].to.x, r.right);
    EXPECT_EQ(ops[1].to.y, r.bottom);
    EXPECT_TRUE(uiauto::Drawing(dialog_).empty()) << "drawing is recorded per window";
}

TEST_F(DrawingTest, ReleasedContextsAndDeletedPensLeaveNothingBehind) {
    // Compared with the counts before drawing and not with zero, as the dialog may hold objects of
    // its own.
    int dcs = uiauto::LiveDeviceContexts(), objects = uiauto::LiveGdiObjects();
    DrawLink(kLinkColour);
    EXPECT_EQ(uiauto::LiveDeviceContexts(), dcs);
    EXPECT_EQ(uiauto::LiveGdiObjects(), objects);
}

TEST_F(DrawingTest, PenStillSelectedCannotBeDeleted) {
    HDC dc = GetDC(text_);
    HPEN pen = CreatePen(PS_SOLID, 1, kLinkColour);
    HGDIOBJ old = SelectObject(dc, pen);
    EXPECT_FALSE(DeleteObject(pen));
    // Once the old pen is back in the context, the same delete that was just refused succeeds.
    SelectObject(dc, old);
    EXPECT_TRUE(DeleteObject(pen));
    // The refused release leaves the context alive, which is why the release through its own
    // window still returns 1.
    EXPECT_EQ(ReleaseDC(dialog_, dc), 0) << "released through the wrong window";
    EXPECT_EQ(ReleaseDC(text_, dc), 1);
}

TEST_F(DrawingTest, ControlRepaintingItselfWipesWhatWasDrawnOnIt) {
    DrawLink(kLinkColour);
    ASSERT_FALSE(uiauto::Drawing(text_).empty());
    InvalidateRect(text_, nullptr, TRUE);
    // Paints at once, without a message loop; it is the control's own painting that drops the
    // record.
    UpdateWindow(text_);
    EXPECT_TRUE(uiauto::Drawing(text_).empty());
}

TEST_F(DrawingTest, RecordOfADestroyedWindowGoesWithIt) {
    DrawLink(kLinkColour);
    // Only the dialog is destroyed here; the static goes with it as its child, and asking for a
    // dead handle's record gives an empty one.
    DestroyWindow(dialog_);
    EXPECT_TRUE(uiauto::Drawing(text_).empty());
}
#endif

}  // namespace
}  // namespace wintest
