// The host's start-up, script and shutdown sequence.
#include "HostSession.h"

#include "HostFolders.h"
#include "HostFunctions.h"
#include "InterruptHandler.h"
#include "ListenerInput.h"
#include "MessageBoxEcho.h"

#include "MaxScriptHost.h"
#include "HostActions.h"
#include "maxsdk.h"
#include "PluginLoader.h"
#include "vray.h"

#include <UiAutomation.h>

#include <filesystem>
#include <istream>
#include <ostream>
#include <string>

namespace maxhost {
namespace {

constexpr int kStartupScriptsDir = 16;  // the id Interface::GetDir gives the start-up scripts folder

// Folders and plug-ins ready, or the reason why not.
struct Setup {
    std::string scriptsDir;
    std::string pluginDir;  // empty: no plug-in folder to load
    std::string error;
};

// A folder given relative to the working directory, made absolute as the real host's folders are;
// one that starts at a root (also "/x" on Windows, a root of the current drive) stays as given.
std::string AbsoluteFolder(const std::string& folder) {
    if (folder.empty() || folder[0] == '/' || folder[0] == '\\') return folder;
    std::error_code ec;
    std::filesystem::path p(folder);
    if (p.is_absolute()) return folder;
    std::filesystem::path absolute = std::filesystem::absolute(p, ec);
    return ec ? folder : absolute.lexically_normal().string();
}

// The plug-in folder is checked before the scripts folder is made, so a mistake leaves nothing.
Setup ResolveFolders(const Options& options) {
    Setup s;
    std::error_code ec;
    if (!options.pluginDir.empty()) {
        if (!std::filesystem::is_directory(options.pluginDir, ec)) {
            s.error = "plug-in folder " + options.pluginDir + " is not a folder";
            return s;
        }
        s.pluginDir = options.pluginDir;
    } else {
        // Without a build's plug-in folder beside the program the host simply has no plug-ins.
        FolderResult plugins = DefaultPluginFolder();
        if (plugins.error.empty() && std::filesystem::is_directory(plugins.path, ec)) s.pluginDir = plugins.path;
    }

    FolderResult scripts =
        options.scriptsDir.empty() ? DefaultScriptsFolder(ProcessEnvironment()) : FolderResult{options.scriptsDir, {}};
    if (!scripts.error.empty()) {
        s.error = scripts.error;
        return s;
    }
    FolderResult made = EnsureFolder(WithoutTrailingSeparators(AbsoluteFolder(scripts.path)));
    if (!made.error.empty()) {
        s.error = "start-up scripts folder: " + made.error;
        return s;
    }
    s.scriptsDir = made.path;
    return s;
}

// A folder opens like an empty file on some systems: it would "run" and succeed, so it is refused
// here. Files that cannot be read are the interpreter's to report, on the listener.
bool RunScriptFile(const std::string& path, std::ostream& err) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
        err << "maxhost: " << path << " is a folder, not a script file" << std::endl;
        return false;
    }
    return maxscript::RunFile(path);
}

// What a host's message loop does between one script or user action and the next: the
// messages posted meanwhile (and the pointer's input) reach their windows.
void RunMessageLoop() { uiauto::PumpMessages(); }

void RunListener(std::istream& in) {
    ListenerInput input;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!input.AddLine(line)) continue;
        bool hasCode = input.HasCode();
        std::string text = input.Take();
        if (hasCode) maxscript::RunListenerLine(text);  // blank and comment lines print nothing
        RunMessageLoop();
    }
    // Input ended inside a block: run what came, so its error is reported rather than lost.
    if (input.Pending() && input.HasCode()) maxscript::RunListenerLine(input.Take());
    RunMessageLoop();
}

}  // namespace

int RunHost(const Options& options, std::istream& in, std::ostream& out, std::ostream& err) {
    Setup setup = ResolveFolders(options);
    if (!setup.error.empty()) {
        err << "maxhost: " << setup.error << std::endl;
        return 1;
    }

    MessageBoxEcho echo(err);  // message boxes never block; file dialogs answer from the queue
    maxsdk::vray::SetEnabled(options.vray);
    // Plug-ins ask for the folder while they load, so it is set first.
    maxsdk::SetHostDir(kStartupScriptsDir, setup.scriptsDir);
    maxscript::SetOutput(&out);
    maxscript::Start();
    DefineHostFunctions(out);
    InstallInterruptHandler();

    if (!setup.pluginDir.empty()) {
        std::vector<std::string> errors;
        maxsdk::LoadPluginFolder(setup.pluginDir, &errors);
        for (const std::string& e : errors) err << "maxhost: " << e << std::endl;
    }
    RunMessageLoop();

    // Listed only now: a plug-in's Start may have written its own start-up script there.
    FileList startup = ListFilesByExtension(setup.scriptsDir, ".ms");
    if (!startup.error.empty()) err << "maxhost: " << startup.error << std::endl;
    for (const std::string& path : startup.paths) {
        maxscript::RunFile(path);  // errors do not count
        RunMessageLoop();
    }

    int status = 0;
    bool sceneOpen = true;
    if (!options.sceneFile.empty()) {
        std::string error;
        if (!maxsdk::actions::Open(options.sceneFile, &error)) {
            // The host's message names the file already.
            if (error.empty()) error = "cannot open the scene " + options.sceneFile;
            err << "maxhost: " << error << std::endl;
            status = 1;
            sceneOpen = false;  // scripts meant for that scene do not run on another
        }
        RunMessageLoop();
    }
    if (sceneOpen) {
        for (const ScriptItem& item : options.scripts) {
            bool ok =
                item.kind == ScriptItem::Kind::Text ? maxscript::RunString(item.value) : RunScriptFile(item.value, err);
            if (!ok) status = 1;
            RunMessageLoop();
        }
        if (options.interactive) RunListener(in);
    }

    out.flush();
    maxsdk::UnloadAllPlugins();
    maxscript::SetOutput(nullptr);
    out.flush();
    return status;
}

}  // namespace maxhost
