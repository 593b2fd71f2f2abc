// The calls that would wait for a user: with automation on they are recorded and answered
// from the queue, never shown. On Windows this program links against maxsdk, whose exported
// MessageBoxA & co. must be the ones it reaches.
#include <windows.h>
#include <commctrl.h>
#include <commdlg.h>
#include <shellapi.h>

#include "UiAutomation.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

namespace {

using ::testing::ElementsAre;

// Calls message boxes, file dialogs and ShellExecuteA with automation on, then compares the
// answers and the records kept of each request. A test queues its answers first, makes the calls,
// and reads the records last. SetUp must switch automation on before any such call, since a real
// box would wait for a user. Records and observer are shared by all tests, so both ends of a test
// clear the records, and TearDown removes the observer, which may refer to a test's locals.
class ModalCallsTest : public ::testing::Test {
protected:
    void SetUp() override {
        uiauto::SetEnabled(true);
        uiauto::ClearRecords();
    }
    void TearDown() override {
        uiauto::SetMessageBoxObserver(nullptr);
        uiauto::ClearRecords();
    }
};

TEST_F(ModalCallsTest, MessageBoxIsRecordedAndAnsweredWithoutShowing) {
    // Only recorded and compared, so any value will do.
    HWND owner = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x1230));
    std::vector<std::string> seen;
    uiauto::SetMessageBoxObserver([&](const uiauto::MessageBoxRecord& r) { seen.push_back(r.text); });
    EXPECT_EQ(
        MessageBoxA(owner, "Failed to create dialog\nKorvane will not be initialized", "Korvane", MB_OK | MB_ICONERROR),
        IDOK);
    // With nothing queued the answer follows from the buttons: IDOK for MB_OK, IDYES for MB_YESNO.
    // The queued IDNO then overrides that for the third box.
    EXPECT_EQ(MessageBoxA(nullptr, "no title", nullptr, MB_YESNO), IDYES);
    uiauto::QueueMessageBoxAnswer(IDNO);
    EXPECT_EQ(MessageBoxA(nullptr, "queued", "Q", MB_YESNO), IDNO);
    auto boxes = uiauto::MessageBoxes();
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].owner, owner);
    EXPECT_EQ(boxes[0].text, "Failed to create dialog\nKorvane will not be initialized");
    EXPECT_EQ(boxes[0].title, "Korvane");
    EXPECT_EQ(boxes[0].flags, static_cast<UINT>(MB_OK | MB_ICONERROR));
    EXPECT_EQ(boxes[1].title, "Error") << "Windows titles a box without caption \"Error\"";
    EXPECT_EQ(boxes[2].answer, IDNO);
    EXPECT_THAT(seen, ElementsAre("Failed to create dialog\nKorvane will not be initialized", "no title", "queued"));
}

// The request as the plug-in's "Add" pickers fill it.
struct OpenRequest {
    // One byte more than the nMaxFile given below; the guard behind it shows writes that run past
    // the end.
    char file[261];
    char guardAfter[8];
    OPENFILENAMEA ofn;
    OpenRequest() {
        // Has to come before the other assignments, as it clears the guard and the whole request
        // too.
        std::memset(this, 0, sizeof *this);
        std::memset(guardAfter, 'G', sizeof guardAfter);
        ofn.lStructSize = OPENFILENAME_SIZE_VERSION_400A;
        ofn.hwndOwner = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x4560));
        // Description and pattern each end in a null; the literal's own terminator adds the second
        // null that ends the list.
        ofn.lpstrFilter = "VRMesh Files (*.vrmesh)\0*.vrmesh\0";
        // Points into this same object, so a copy would still refer to the first one's buffer.
        ofn.lpstrFile = file;
        ofn.nMaxFile = 260;
        ofn.Flags = OFN_FILEMUSTEXIST | OFN_READONLY;
        ofn.lpstrDefExt = ".vrmesh";
    }
};

TEST_F(ModalCallsTest, OpenDialogReturnsQueuedAnswersInOrderThenCancels) {
    // Two answers for three dialogs: a path, a cancel, and then an empty queue.
    uiauto::QueueFilePath("C:\\scenes\\teapot.vrmesh");
    uiauto::QueueFileCancel();
    EXPECT_EQ(uiauto::PendingFileAnswers(), 2u);

    OpenRequest first;
    ASSERT_TRUE(GetOpenFileNameA(&first.ofn));
    EXPECT_STREQ(first.file, "C:\\scenes\\teapot.vrmesh");
    // Offsets count from 0: "C:\scenes\" takes 0 to 9, so the name starts at 10; the dot is at 16
    // and the extension at 17.
    EXPECT_EQ(first.ofn.nFileOffset, 10);
    EXPECT_EQ(first.ofn.nFileExtension, 17);

    OpenRequest second, third;
    EXPECT_FALSE(GetOpenFileNameA(&second.ofn)) << "queued cancel";
    EXPECT_FALSE(GetOpenFileNameA(&third.ofn)) << "nothing queued: cancelled, never waits";
    EXPECT_STREQ(second.file, "");

    auto asked = uiauto::FileDialogs();
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_FALSE(asked[0].save);
    EXPECT_EQ(asked[0].owner, first.ofn.hwndOwner);
    EXPECT_EQ(asked[0].structSize, static_cast<DWORD>(OPENFILENAME_SIZE_VERSION_400A));
    EXPECT_THAT(asked[0].filter, ElementsAre("VRMesh Files (*.vrmesh)", "*.vrmesh"));
    EXPECT_EQ(asked[0].flags, static_cast<DWORD>(OFN_FILEMUSTEXIST | OFN_READONLY));
    EXPECT_EQ(asked[0].defaultExtension, ".vrmesh");
    EXPECT_EQ(asked[0].fileCapacity, 260u);
    EXPECT_TRUE(asked[0].answered);
    // A queued cancel and an empty queue leave the same mark in the record.
    EXPECT_FALSE(asked[1].answered);
    EXPECT_FALSE(asked[2].answered);
}

TEST_F(ModalCallsTest, PathLongerThanTheBufferFailsWithoutWritingPastIt) {
    // 300 letters and the 7 of the extension make 307 characters, too many for 260.
    uiauto::QueueFilePath(std::string(300, 'a') + ".vrmesh");
    OpenRequest r;
    EXPECT_FALSE(GetOpenFileNameA(&r.ofn));
    for (char g : r.guardAfter) EXPECT_EQ(g, 'G');
    EXPECT_FALSE(uiauto::FileDialogs().back().answered);
}

TEST_F(ModalCallsTest, SaveDialogIsAnsweredFromTheSameQueue) {
    uiauto::QueueFilePath("/tmp/out.vrmesh");
    OpenRequest r;
    ASSERT_TRUE(GetSaveFileNameA(&r.ofn));
    EXPECT_STREQ(r.file, "/tmp/out.vrmesh");
    // A forward slash separates as well: "/tmp/" takes 0 to 4, so the name starts at 5.
    EXPECT_EQ(r.ofn.nFileOffset, 5);
    EXPECT_TRUE(uiauto::FileDialogs().back().save);
}

TEST_F(ModalCallsTest, WrongStructureSizeIsRefused) {
    uiauto::QueueFilePath("C:\\a.vrmesh");
    OpenRequest r;
    // Not a size this structure can have. It is checked before an answer is taken, so the queued
    // path is still there afterwards.
    r.ofn.lStructSize = 12;
    EXPECT_FALSE(GetOpenFileNameA(&r.ofn));
    EXPECT_EQ(uiauto::PendingFileAnswers(), 1u) << "a refused request takes no answer";
}

TEST_F(ModalCallsTest, ShellExecuteIsRecordedAndReportsSuccess) {
    HWND owner = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x7890));
    HINSTANCE result = ShellExecuteA(owner, "open", "http://www.example.com/", nullptr, nullptr, SW_SHOWNORMAL);
    // The handle is really a number here: values above 32 mean success, lower ones are error
    // codes.
    EXPECT_GT(reinterpret_cast<uintptr_t>(result), 32u);
    auto shells = uiauto::ShellExecutes();
    ASSERT_EQ(shells.size(), 1u);
    EXPECT_EQ(shells[0].owner, owner);
    EXPECT_EQ(shells[0].operation, "open");
    EXPECT_EQ(shells[0].file, "http://www.example.com/");
    // A null parameter string is recorded as an empty one.
    EXPECT_EQ(shells[0].parameters, "");
    EXPECT_EQ(shells[0].showCommand, SW_SHOWNORMAL);
}

TEST(CommonControlsTest, InitialisationChecksTheRequestSize) {
    INITCOMMONCONTROLSEX request{sizeof(INITCOMMONCONTROLSEX), ICC_WIN95_CLASSES | ICC_INTERNET_CLASSES};
    // Two DWORDs; the first must hold this size for the call to accept the request.
    EXPECT_EQ(sizeof request, 8u);
    EXPECT_TRUE(InitCommonControlsEx(&request));
}

}  // namespace
