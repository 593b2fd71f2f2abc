// KRV::Korvane's construction, Start, Stop and Control.
#include "gateway/Korvane.h"

#include <ctime>
#include <cstdlib>
#include <exception>

#include "dialog/ControlIds.h"
#include "dialog/UtilityDialog.h"
#include "gateway/Messages.h"
#include "gateway/ModuleState.h"
#include "plugin/CallbackScripts.h"
#include "plugin/StartupScriptText.h"

namespace KRV {

#ifdef _WIN32
static constexpr char PathSeparator = '\\';
#else
static constexpr char PathSeparator = '/';
#endif

Korvane::Korvane() {
    maxInterface = Max();
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    const char* folder = maxInterface ? maxInterface->GetDir(APP_STARTUPSCRIPTS_DIR) : "";
    startupScriptPath = std::string(folder ? folder : "") + PathSeparator + StartupScriptFileName;
}

Korvane::~Korvane() = default;

// Callbacks left behind by a failed start would run a primitive of an unloaded module.
static void RemoveCallbacks(Korvane& utility) {
    for (const CallbackScript& script : CallbackScripts) {
        try {
            utility.ExecuteStringScript(script.removal);
        } catch (...) {
        }
    }
}

DWORD Korvane::Start() {
    bool registering = false;
    try {
        SavedCursor = GetCursor();
        HandCursor = LoadCursorA(hInstance, MAKEINTRESOURCEA(IDR_HAND_CURSOR));
        if (!StartupScriptExists() && !WriteStartupScript()) {
            // The host unloads the module without calling Stop.
            if (HandCursor) DestroyCursor(HandCursor);
            HandCursor = nullptr;
            return 1;
        }
        registering = true;
        for (const CallbackScript& script : CallbackScripts) ExecuteStringScript(script.registration);
        return 0;
    } catch (const std::exception& e) {
        ShowMessage(e.what());
    } catch (const MAXException& e) {
        ShowMessage(e.message);
    } catch (...) {
        ShowMessage("Unhandled Exception while initializing Korvane Plugin. It will not be loaded");
    }
    if (registering) RemoveCallbacks(*this);
    if (HandCursor) DestroyCursor(HandCursor);
    HandCursor = nullptr;
    return 1;
}

void Korvane::Stop() {
    try {
        for (const CallbackScript& script : CallbackScripts) ExecuteStringScript(script.removal);
        if (HandCursor) {
            DestroyCursor(HandCursor);
            HandCursor = nullptr;
        }
        if (hDialog && IsWindow(hDialog)) {
            DestroyWindow(hDialog);
            hDialog = nullptr;
        }
    } catch (const std::exception& e) {
        ShowMessage(e.what());
    } catch (const MAXException& e) {
        ShowMessage(e.message);
    } catch (...) {
        ShowMessage("Unhandled Exception while stopping Korvane Plugin.");
    }
}

DWORD Korvane::Control(DWORD parameter) {
    if (parameter != 0) return 0;
    if (hDialog) {
        SetFocus(hDialog);
        return 0;
    }
    // The procedure already runs for the dialog's first messages, before hDialog is stored.
    hDialog = CreateDialogParamA(hInstance, MAKEINTRESOURCEA(IDD_KORVANE_UTILITY),
                                 maxInterface ? maxInterface->GetMAXHWnd() : nullptr, UtilityDlgProc, 0);
    if (!hDialog) {
        ShowMessage("Failed to create dialog\nKorvane will not be initialized");
        return 0;
    }
    ExecuteStringScript("korvaneDefaultCallBack()");
    ShowWindow(hDialog, SW_SHOW);
    return 1;
}

}  // namespace KRV
