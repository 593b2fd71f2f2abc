// KRV::Korvane's Control, Stop and start-up script operations on the linked-in utility object.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "host_actions.h"
#include "maxscript_host.h"
#include "plugin/DialogSeam.h"
#include "plugin/ModuleState.h"
#include "ui_automation.h"

namespace KRV {
namespace {

namespace fs = std::filesystem;

int DialogsCreated = 0;

LRESULT CALLBACK PlainProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

HWND CreateTestDialog(HINSTANCE, HWND) {
    static const ATOM atom = [] {
        WNDCLASSA wc{};
        wc.lpfnWndProc = PlainProc;
        wc.lpszClassName = "KorvaneLifecycleDialog";
        return RegisterClassA(&wc);
    }();
    (void)atom;
    ++DialogsCreated;
    return CreateWindowExA(0, "KorvaneLifecycleDialog", "Korvane Utility", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr,
                           nullptr, nullptr);
}

HWND FailToCreateDialog(HINSTANCE, HWND) { return nullptr; }

class LifecycleTest : public ::testing::Test {
protected:
    void SetUp() override {
        maxscript::Start();
        maxscript::Reset();
        maxscript::SetOutput(&listener_);
        maxsdk::actions::Reset();
        uiauto::SetEnabled(true);  // message boxes are recorded, never shown
        uiauto::ClearRecords();
        MeshKeys.clear();
        ProxyKeys.clear();
        DialogsCreated = 0;
        theUtility.hDialog = nullptr;
        theUtility.maxInterface = GetCOREInterface();
    }
    void TearDown() override {
        if (theUtility.hDialog && IsWindow(theUtility.hDialog)) DestroyWindow(theUtility.hDialog);
        theUtility.hDialog = nullptr;
        CreateUtilityDialogHook = nullptr;
        maxscript::SetOutput(nullptr);
    }
    std::ostringstream listener_;
};

TEST_F(LifecycleTest, ControlOpensTheDialogOnceAndSweeps) {
    CreateUtilityDialogHook = CreateTestDialog;
    EXPECT_EQ(theUtility.Control(1), 0u);
    EXPECT_EQ(DialogsCreated, 0) << "a parameter other than 0 does nothing";

    ASSERT_TRUE(maxscript::RunString("a = Dummy(); setUserProp a \"FromVRMesh\" \"C:\\\\t.vrmesh1\"\n"
                                     "b = Dummy(); setUserProp b \"FromVRMesh\" \"C:\\\\t.vrmesh1\""));
    EXPECT_EQ(theUtility.Control(0), 1u);
    ASSERT_NE(theUtility.hDialog, nullptr);
    EXPECT_TRUE(IsWindowVisible(theUtility.hDialog));
    EXPECT_EQ(MeshKeys.size(), 2u) << "opening the dialog runs the sweep, which refreshes the lists";

    EXPECT_EQ(theUtility.Control(0), 0u) << "an open dialog is only focused";
    EXPECT_EQ(theUtility.Control(7), 0u);
    EXPECT_EQ(DialogsCreated, 1);

    DestroyWindow(theUtility.hDialog);  // the dialog's own close resets the handle
    theUtility.hDialog = nullptr;
    EXPECT_EQ(theUtility.Control(0), 1u);
    EXPECT_EQ(DialogsCreated, 2);
    EXPECT_TRUE(uiauto::MessageBoxes().empty());
}

TEST_F(LifecycleTest, FailedDialogCreationIsReportedAndLeavesNoHandle) {
    CreateUtilityDialogHook = FailToCreateDialog;
    EXPECT_EQ(theUtility.Control(0), 0u);
    EXPECT_EQ(theUtility.hDialog, nullptr);
    const auto boxes = uiauto::MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Failed to create dialog\nKorvane will not be initialized");
    EXPECT_EQ(boxes[0].title, "Korvane Message");
    EXPECT_EQ(boxes[0].owner, nullptr);
    EXPECT_EQ(boxes[0].flags, static_cast<UINT>(MB_OK));
}

TEST_F(LifecycleTest, LaunchPrimitiveGoesThroughControl) {
    CreateUtilityDialogHook = CreateTestDialog;
    EXPECT_FALSE(maxscript::RunString("launchKorvaneUtility 1"));
    EXPECT_EQ(DialogsCreated, 0) << "a count error opens nothing";
    EXPECT_TRUE(maxscript::RunString("launchKorvaneUtility()"));
    EXPECT_EQ(DialogsCreated, 1);
}

TEST_F(LifecycleTest, StopClosesTheDialogAndCanRunTwice) {
    CreateUtilityDialogHook = CreateTestDialog;
    ASSERT_EQ(theUtility.Control(0), 1u);
    HWND dialog = theUtility.hDialog;
    theUtility.Stop();
    EXPECT_FALSE(IsWindow(dialog));
    EXPECT_EQ(theUtility.hDialog, nullptr);
    EXPECT_EQ(HandCursor, nullptr);
    theUtility.Stop();
    EXPECT_EQ(listener_.str().find("-- "), std::string::npos) << listener_.str();
    EXPECT_TRUE(uiauto::MessageBoxes().empty());
}

TEST_F(LifecycleTest, StartupScriptWriteThatFailsLeavesNothingBehind) {
    const std::string saved = theUtility.startupScriptPath;
    const fs::path folder = fs::temp_directory_path() / "korvane-lifecycle-missing-folder";
    fs::remove_all(folder);
    theUtility.startupScriptPath = (folder / "KorvaneStartup.ms").string();
    EXPECT_FALSE(theUtility.StartupScriptExists());
    EXPECT_FALSE(theUtility.WriteStartupScript()) << "the folder does not exist";
#ifndef _WIN32
    // A device that takes the open but not the bytes: the failure is reported, the device kept.
    theUtility.startupScriptPath = "/dev/full";
    EXPECT_FALSE(theUtility.WriteStartupScript());
    EXPECT_TRUE(fs::exists("/dev/full"));
#endif
    theUtility.startupScriptPath = saved;
    EXPECT_TRUE(uiauto::MessageBoxes().empty());
}

#ifndef _WIN32
// A named pipe at the script's path opens for reading, so it counts as present and is left
// alone; the check must not wait for a writer that never comes.
TEST_F(LifecycleTest, PipeAtTheStartupScriptPathCountsAsPresentWithoutWaiting) {
    const std::string saved = theUtility.startupScriptPath;
    const fs::path folder = fs::temp_directory_path() / "korvane-lifecycle-pipe";
    fs::remove_all(folder);
    fs::create_directories(folder);
    const fs::path pipe = folder / "KorvaneStartup.ms";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    theUtility.startupScriptPath = pipe.string();

    auto check = std::async(std::launch::async, [] { return theUtility.StartupScriptExists(); });
    if (check.wait_for(std::chrono::seconds(30)) == std::future_status::ready) {
        EXPECT_TRUE(check.get());
        EXPECT_EQ(theUtility.Start(), 0u);
        theUtility.Stop();
    } else {
        // Only a writer releases an open that waits; give it one so the test can end.
        const int writer = open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
        check.wait();
        if (writer >= 0) close(writer);
        ADD_FAILURE() << "the check waited for a writer of the pipe";
    }
    EXPECT_TRUE(fs::is_fifo(pipe)) << "the pipe is left as it is";
    EXPECT_TRUE(uiauto::MessageBoxes().empty());
    theUtility.startupScriptPath = saved;
    fs::remove_all(folder);
}
#endif

}  // namespace
}  // namespace KRV
