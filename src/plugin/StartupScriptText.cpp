// StartupScriptText: the start-up script, built once from its lines joined with CR LF.
#include "plugin/StartupScriptText.h"

#include <initializer_list>

namespace KRV {

static std::string JoinLines(std::initializer_list<const char*> lines) {
    std::string text;
    bool first = true;
    for (const char* line : lines) {
        if (!first) text += "\r\n";
        text += line;
        first = false;
    }
    return text;
}

const std::string& StartupScriptText() {
    static const std::string text = JoinLines({
        // Comment header.
        "--Author:\tKorvane developers",
        "--\t\tKorvane Studio",
        "--\t\tKorvane Software 2005",
        "--\t\thttp://www.example.org/korvane",
        "--Abstract:\tImportant startup stuff for the Korvane plugin. Mess with this at your own risk!",
        "",
        // The macro that opens the dialog.
        "macroscript LaunchKorvaneUtil category: \"KTA<LUM>Utilities\" buttonText:\"Launch Korvane\" "
        "tooltip: \"Korvane Global Utility\"",
        "( launchKorvaneUtility() )",
        "",
        // The quad-menu entry, added once: only when the menu context is new.
        "function registerVRMeshMenu =",
        "(",
        "\tquad = menuMan.getViewportRightClickMenu #nonePressed;",
        "\tmenu = quad.getMenu 1;",
        "\tif( menuMan.registerMenuContext 0x6ad57c5c ) then",
        "\t(",
        "\t\tKorvaneProps = menuMan.createActionItem \"LaunchKorvaneUtil\" \"KTA<LUM>Utilities\";",
        "\t\tVRMeshSepar = menuMan.createSeparatorItem();",
        "\t\tmenu.addItem VRMeshSepar -1;",
        "\t\tmenu.addItem KorvaneProps -1;",
        "\t)",
        "\treturn ok;",
        ")",
        "",
        "",
        "registerVRMeshMenu()",
    });
    return text;
}

}  // namespace KRV
