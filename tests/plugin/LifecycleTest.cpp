// KRV::Korvane's Control, Stop and start-up script operations on the linked-in utility object.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <stdexcept>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#ifndef _WIN32
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "HostActions.h"
#include "MaxScriptHost.h"
#include "gateway/ModuleState.h"
#include "UiAutomation.h"
#include "common/UniqueTemp.h"

namespace KRV {
namespace {

namespace fs = std::filesystem;

// Dialogs made so far: the top-level windows captioned "Korvane Utility" seen by Count.
int DialogsCreated = 0;
// The handle counted last. CountNewDialog compares against it, so looking twice at the same open
// dialog counts it once.
HWND LastDialog = nullptr;

// Samples hDialog rather than watching for new windows, so a test calls it after each step that
// may have opened a dialog. One that opens and closes between two calls goes uncounted.
void CountNewDialog() {
    if (theUtility.hDialog && theUtility.hDialog != LastDialog) {
        ++DialogsCreated;
        LastDialog = theUtility.hDialog;
    }
}

// A module that holds no dialog resource: the host library itself.
HINSTANCE ModuleWithoutResources() {
#ifdef _WIN32
    // Gives the handle of the library already loaded in this process and adds no reference, so
    // there is nothing to free.
    return GetModuleHandleA("maxsdk.dll");
#else
    // Finds the library by an address inside it: dladdr names the file that holds
    // GetCOREInterface, and RTLD_NOLOAD makes dlopen return the handle of the loaded copy instead
    // of loading one. Each successful dlopen adds a reference, so the static keeps it to a single
    // one for the whole run.
    static void* const module = [] {
        Dl_info info{};
        dladdr(reinterpret_cast<void*>(&GetCOREInterface), &info);
        return dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
    }();
    return static_cast<HINSTANCE>(module);
#endif
}

// Puts the host and the plug-in's globals into a known state before each test. theUtility, the key
// lists and the dialog counters outlive a test, so whatever one leaves in them would reach the
// next. startupScriptPath is not among the values reset here: a test that changes it saves and
// restores it itself.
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
        LastDialog = nullptr;
        theUtility.hDialog = nullptr;
        theUtility.hInstance = GetModuleHandleA(nullptr);  // this program carries the dialog's resources
        theUtility.maxInterface = GetCOREInterface();
    }
    void TearDown() override {
        // A test may have closed the dialog already, hence the IsWindow check. The window has to
        // go before the handle is cleared, since the handle is what DestroyWindow needs.
        if (theUtility.hDialog && IsWindow(theUtility.hDialog)) DestroyWindow(theUtility.hDialog);
        theUtility.hDialog = nullptr;
        theUtility.hInstance = nullptr;
        // listener_ is destroyed with the fixture, so the interpreter must stop writing to it
        // first.
        maxscript::SetOutput(nullptr);
    }
    // Collects what the interpreter prints. Tests search it for messages and listings, and empty
    // it when older output would spoil a search.
    std::ostringstream listener_;
};

TEST_F(LifecycleTest, ControlOpensTheDialogOnceAndSweeps) {
    EXPECT_EQ(theUtility.Control(1), 0u);
    EXPECT_EQ(DialogsCreated, 0) << "a parameter other than 0 does nothing";

    // The backslashes are unescaped twice, by C++ and then by the script: four here become two in
    // the script text and one in the stored key, C:\t.vrmesh1. Both nodes get the same key, and
    // the count of two below holds because the list has an entry for each tagged node.
    ASSERT_TRUE(
        maxscript::RunString("a = Dummy(); setUserProp a \"FromVRMesh\" \"C:\\\\t.vrmesh1\"\n"
                             "b = Dummy(); setUserProp b \"FromVRMesh\" \"C:\\\\t.vrmesh1\""));
    EXPECT_EQ(theUtility.Control(0), 1u);
    CountNewDialog();
    ASSERT_NE(theUtility.hDialog, nullptr);
    EXPECT_TRUE(IsWindowVisible(theUtility.hDialog));
    EXPECT_EQ(MeshKeys.size(), 2u) << "opening the dialog runs the sweep, which refreshes the lists";

    // Control returns 1 only when it has made a dialog, so 0 here does not mean failure.
    EXPECT_EQ(theUtility.Control(0), 0u) << "an open dialog is only focused";
    EXPECT_EQ(theUtility.Control(7), 0u);
    CountNewDialog();
    EXPECT_EQ(DialogsCreated, 1);

    // SendMessageA returns after the window procedure has handled the message, so the handle can
    // be checked on the next line without pumping messages.
    SendMessageA(theUtility.hDialog, WM_CLOSE, 0, 0);  // the dialog's own close resets the handle
    EXPECT_EQ(theUtility.hDialog, nullptr);
    EXPECT_EQ(theUtility.Control(0), 1u);
    CountNewDialog();
    EXPECT_EQ(DialogsCreated, 2);
    EXPECT_TRUE(uiauto::MessageBoxes().empty());
}

TEST_F(LifecycleTest, FailedDialogCreationIsReportedAndLeavesNoHandle) {
    theUtility.hInstance = ModuleWithoutResources();
    // With a null module the test would exercise a missing instance, not a module that lacks the
    // dialog.
    ASSERT_NE(theUtility.hInstance, nullptr);
    EXPECT_EQ(theUtility.Control(0), 0u);
    EXPECT_EQ(theUtility.hDialog, nullptr);
    const auto boxes = uiauto::MessageBoxes();
    // Stops the test before boxes[0] is read from an empty list.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Failed to create dialog\nKorvane will not be initialized");
    EXPECT_EQ(boxes[0].title, "Korvane Message");
    EXPECT_EQ(boxes[0].owner, nullptr);
    EXPECT_EQ(boxes[0].flags, static_cast<UINT>(MB_OK));
}

TEST_F(LifecycleTest, LaunchPrimitiveGoesThroughControl) {
    // The operation takes no arguments, so the 1 makes the script fail before Control is reached.
    EXPECT_FALSE(maxscript::RunString("launchKorvaneUtility 1"));
    EXPECT_EQ(theUtility.hDialog, nullptr) << "a count error opens nothing";
    EXPECT_TRUE(maxscript::RunString("launchKorvaneUtility()"));
    EXPECT_NE(theUtility.hDialog, nullptr);
}

TEST_F(LifecycleTest, StopClosesTheDialogAndCanRunTwice) {
    ASSERT_EQ(theUtility.Control(0), 1u);
    // Stop clears hDialog, so the old handle is copied first; IsWindow needs it to show that the
    // window itself is gone.
    HWND dialog = theUtility.hDialog;
    theUtility.Stop();
    EXPECT_FALSE(IsWindow(dialog));
    EXPECT_EQ(theUtility.hDialog, nullptr);
    EXPECT_EQ(HandCursor, nullptr);
    // The second Stop finds no dialog and no callbacks. The removal scripts catch their own
    // errors, so the listener stays free of error lines.
    theUtility.Stop();
    EXPECT_EQ(listener_.str().find("-- "), std::string::npos) << listener_.str();
    EXPECT_TRUE(uiauto::MessageBoxes().empty());
}

TEST_F(LifecycleTest, StartupScriptWriteThatFailsLeavesNothingBehind) {
    const std::string saved = theUtility.startupScriptPath;
    const fs::path folder = UniqueTempPath("korvane-lifecycle-missing-folder");
    // Makes sure the folder is missing even if an earlier run left one; removing a path that does
    // not exist is no error.
    fs::remove_all(folder);
    theUtility.startupScriptPath = (folder / "KorvaneStartup.ms").string();
    EXPECT_FALSE(theUtility.StartupScriptExists());
    EXPECT_FALSE(theUtility.WriteStartupScript()) << "the folder does not exist";
#ifndef _WIN32
    // A device that takes the open but not the bytes: the failure is reported, the device kept.
    theUtility.startupScriptPath = "/dev/full";
    // Opening /dev/full succeeds and writing to it fails for lack of space. With buffered output
    // that error may appear only at the flush, so a successful open proves nothing about the
    // write.
    EXPECT_FALSE(theUtility.WriteStartupScript());
    EXPECT_TRUE(fs::exists("/dev/full"));
#endif
    theUtility.startupScriptPath = saved;
    EXPECT_TRUE(uiauto::MessageBoxes().empty());
}

// Passes every text on to the interpreter and keeps a copy, in order.
class RecordingEngine : public maxsdk::ScriptEngine {
public:
    // Installs itself on construction and puts next back on destruction. Pass the engine that is
    // current at that moment, or the destructor will restore a different one.
    explicit RecordingEngine(maxsdk::ScriptEngine* next) : next_(next) { maxsdk::SetScriptEngine(this); }
    ~RecordingEngine() override { maxsdk::SetScriptEngine(next_); }
    // The text is recorded before anything can throw, so a failing text is still the last entry in
    // texts. It is not passed on to the interpreter.
    bool ExecuteString(const char* text) override {
        texts.emplace_back(text);
        if (failOn == text) fail();
        return next_->ExecuteString(text);
    }
    void BroadcastEvent(const char* eventName) override { next_->BroadcastEvent(eventName); }
    std::vector<std::string> texts;
    std::string failOn;  // the text whose run throws
    // Set this together with failOn: calling an empty std::function throws std::bad_function_call
    // instead of the intended exception.
    std::function<void()> fail;

private:
    // Not owned; it must outlive this object, whose destructor installs it again.
    maxsdk::ScriptEngine* next_;
};

// Compared character by character and in this order. The double spaces, the mix of addscript and
// addScript and the trailing space after one id are part of the expected text, so tidying them
// breaks the tests.
const char* const Registrations[] = {
    "callbacks.addscript #selectednodesPostDelete  \"korvaneDefaultCallBack()\" id: #KTALUM_SelectionNodePostDelete",
    "callbacks.addscript #filePostMerge  \"korvaneDefaultCallBack()\" id: #KTALUM_filePostMerge",
    "callbacks.addscript #postImport  \"korvaneDefaultCallBack()\" id: #KTALUM_postImport",
    "callbacks.addscript #systemPostNew  \"korvaneDefaultCallBack()\" id: #KTALUM_systemPostNew",
    "callbacks.addscript #systemPostReset  \"korvaneDefaultCallBack()\" id: #KTALUM_systemPostReset",
    "callbacks.addscript #sceneUndo  \"korvaneDefaultCallBack()\" id: #KTALUM_sceneUndo",
    "callbacks.addscript #sceneRedo  \"korvaneDefaultCallBack()\" id: #KTALUM_sceneRedo",
    "callbacks.addScript #selectionSetChanged \"korvaneDefaultCallBack()\" id: #KTALUM_selectionSetChanged ",
    "callbacks.addScript #nodeCreated \"korvaneDefaultCallBack()\" id: #KTALUM_nodeCreated",
    "callbacks.addScript #postNodeGeneralPropChanged \"korvaneDefaultCallBack()\" id: #KTALUM_postNodeGeneralPropChanged",
};
// Same order of ids as Registrations, one removal for each. The try/catch inside each script lets
// Stop run when nothing was registered.
const char* const Removals[] = {
    "try( callbacks.removeScripts id: #KTALUM_SelectionNodePostDelete )catch()",
    "try( callbacks.removeScripts id: #KTALUM_filePostMerge )catch()",
    "try( callbacks.removeScripts id: #KTALUM_postImport )catch()",
    "try( callbacks.removeScripts id: #KTALUM_systemPostNew )catch()",
    "try( callbacks.removeScripts id: #KTALUM_systemPostReset )catch()",
    "try( callbacks.removeScripts id: #KTALUM_sceneUndo )catch()",
    "try( callbacks.removeScripts id: #KTALUM_sceneRedo )catch()",
    "try( callbacks.removeScripts id: #KTALUM_selectionSetChanged ) catch()",
    "try( callbacks.removeScripts id: #KTALUM_nodeCreated ) catch()",
    "try( callbacks.removeScripts id: #KTALUM_postNodeGeneralPropChanged) catch()",
};

// A Start that could not place its script runs no script at all; the next Start, with the way
// clear, registers the ten callbacks once, and Stop (also without any Start) removes them.
TEST_F(LifecycleTest, StartAndStopRunTheTenCallbackTextsExactly) {
    const std::string saved = theUtility.startupScriptPath;
    const fs::path folder = UniqueTempPath("korvane-lifecycle-callbacks");
    fs::remove_all(folder);
    fs::create_directories(folder / "KorvaneStartup.ms");  // a folder in the way
    theUtility.startupScriptPath = (folder / "KorvaneStartup.ms").string();
    // Installed before the first Stop so that its scripts are recorded too.
    RecordingEngine engine(maxsdk::GetScriptEngine());

    theUtility.Stop();
    EXPECT_EQ(engine.texts, std::vector<std::string>(std::begin(Removals), std::end(Removals)));
    engine.texts.clear();

    // Start returns 1 when it fails and 0 when it succeeds.
    EXPECT_EQ(theUtility.Start(), 1u);
    EXPECT_TRUE(engine.texts.empty());
    EXPECT_EQ(HandCursor, nullptr);

    fs::remove_all(folder / "KorvaneStartup.ms");
    EXPECT_EQ(theUtility.Start(), 0u);
    EXPECT_EQ(engine.texts, std::vector<std::string>(std::begin(Registrations), std::end(Registrations)));
    EXPECT_TRUE(fs::is_regular_file(folder / "KorvaneStartup.ms"));
    engine.texts.clear();
    // RunString does not pass through the recording engine: texts was just emptied, and after the
    // Stop below it holds the removals alone.
    ASSERT_TRUE(maxscript::RunString("callbacks.show()"));
    std::size_t shown = 0;
    // The listing shows ids in lower case although they are registered as #KTALUM_, so the search
    // is in lower case. Going on from at + 1 steps past the match just counted.
    for (std::size_t at = listener_.str().find("id:#ktalum_"); at != std::string::npos;
         at = listener_.str().find("id:#ktalum_", at + 1))
        ++shown;
    EXPECT_EQ(shown, 10u);

    theUtility.Stop();
    EXPECT_EQ(engine.texts, std::vector<std::string>(std::begin(Removals), std::end(Removals)));
    // The first listing contains the ids, so it must be dropped before searching for their
    // absence.
    listener_.str("");
    ASSERT_TRUE(maxscript::RunString("callbacks.show()"));
    EXPECT_EQ(listener_.str().find("ktalum"), std::string::npos) << listener_.str();
    EXPECT_TRUE(uiauto::MessageBoxes().empty());
    theUtility.startupScriptPath = saved;
    fs::remove_all(folder);
}

// Each kind of exception gives its own message. A Start that fails part way removes what it had
// registered (callbacks left behind would call into an unloaded module); a Stop that fails ends
// there.
TEST_F(LifecycleTest, ExceptionsInStartAndStopAreShownWithTheirText) {
    const std::string saved = theUtility.startupScriptPath;
    const fs::path folder = UniqueTempPath("korvane-lifecycle-exceptions");
    fs::remove_all(folder);
    fs::create_directories(folder);
    theUtility.startupScriptPath = (folder / "KorvaneStartup.ms").string();
    RecordingEngine engine(maxsdk::GetScriptEngine());

    struct Case {
        std::function<void()> fail;
        const char* startMessage;
        const char* stopMessage;
    };
    // The first two carry a text, which is shown unchanged by Start and Stop alike. An int carries
    // none, so each falls back to its own fixed message.
    const Case cases[] = {
        {[] { throw MAXException("the host refused"); }, "the host refused", "the host refused"},
        {[] { throw std::runtime_error("out of luck"); }, "out of luck", "out of luck"},
        {[] { throw 42; }, "Unhandled Exception while initializing Korvane Plugin. It will not be loaded",
         "Unhandled Exception while stopping Korvane Plugin."},
    };
    for (const Case& c : cases) {
        uiauto::ClearRecords();
        engine.texts.clear();
        engine.fail = c.fail;
        // The third registration throws: two have reached the interpreter, and three are recorded.
        // With the ten removals that follow, texts holds 13 entries.
        engine.failOn = Registrations[2];
        EXPECT_EQ(theUtility.Start(), 1u);
        std::vector<std::string> expected(std::begin(Registrations), std::begin(Registrations) + 3);
        expected.insert(expected.end(), std::begin(Removals), std::end(Removals));
        EXPECT_EQ(engine.texts, expected);
        listener_.str("");
        ASSERT_TRUE(maxscript::RunString("callbacks.show()"));
        EXPECT_EQ(listener_.str().find("ktalum"), std::string::npos) << listener_.str();

        engine.texts.clear();
        // The second removal throws from C++ before the interpreter sees the text, so the script's
        // own try/catch cannot swallow it. Two texts are recorded and the other eight never run.
        engine.failOn = Removals[1];
        theUtility.Stop();
        EXPECT_EQ(engine.texts, std::vector<std::string>(std::begin(Removals), std::begin(Removals) + 2));

        const auto boxes = uiauto::MessageBoxes();
        // One box from Start, then one from Stop; the records are cleared at the top of each
        // round.
        ASSERT_EQ(boxes.size(), 2u);
        EXPECT_EQ(boxes[0].text, c.startMessage);
        EXPECT_EQ(boxes[1].text, c.stopMessage);
        EXPECT_EQ(boxes[1].title, "Korvane Message");
    }
    engine.failOn.clear();
    theUtility.startupScriptPath = saved;
    fs::remove_all(folder);
}

#ifndef _WIN32
// A named pipe at the script's path opens for reading, so it counts as present and is left
// alone; the check must not wait for a writer that never comes.
TEST_F(LifecycleTest, PipeAtTheStartupScriptPathCountsAsPresentWithoutWaiting) {
    const std::string saved = theUtility.startupScriptPath;
    const fs::path folder = UniqueTempPath("korvane-lifecycle-pipe");
    fs::remove_all(folder);
    fs::create_directories(folder);
    const fs::path pipe = folder / "KorvaneStartup.ms";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    // Changed only after mkfifo has succeeded, so a failed assertion above returns with the path
    // intact.
    theUtility.startupScriptPath = pipe.string();

    // Runs on its own thread, so a check that blocks becomes a failure instead of a hang. Without
    // launch::async the call could be deferred, and wait_for would then never report ready.
    auto check = std::async(std::launch::async, [] { return theUtility.StartupScriptExists(); });
    if (check.wait_for(std::chrono::seconds(30)) == std::future_status::ready) {
        EXPECT_TRUE(check.get());
        EXPECT_EQ(theUtility.Start(), 0u);
        theUtility.Stop();
    } else {
        // Only a writer releases an open that waits; give it one so the test can end.
        const int writer = open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
        // The writer stays open until the check has returned. The future's destructor would wait
        // for that thread as well, so the check has to be released before the test can leave.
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
