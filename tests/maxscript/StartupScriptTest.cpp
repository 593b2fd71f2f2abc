// The plug-in's start-up script, run as the host runs it at every launch: the macro is defined,
// and the menu items are added only the first time the menu context is registered.
#include "ScriptFixture.h"

#include <fstream>

#include "maxscript.h"
#include "plugin/StartupScriptText.h"

namespace {

int g_launches = 0;

Value* Launch(Value**, int count) {
    if (count != 0) throw ArgCountError("MaxScriptLaunchKorvane", 0, count);
    ++g_launches;
    return &ok;
}

TEST_F(ScriptFixture, StartupScriptDefinesTheMacroAndAddsTheMenuOnce) {
    Primitive launch("launchKorvaneUtility", Launch);
    g_launches = 0;
    for (int launchCount = 1; launchCount <= 2; ++launchCount) {
        maxscript::Reset();  // a new launch: the session is gone, the menu file stays
        EXPECT_EQ(Run(KRV::StartupScriptText()), "") << "launch " << launchCount;
        EXPECT_EQ(maxscript::QuadMenuItems("nonePressed", 1), (std::vector<std::string>{"-", "Launch Korvane"}))
            << "launch " << launchCount;
        EXPECT_EQ(Eval("macros.run \"KTA<LUM>Utilities\" \"LaunchKorvaneUtil\""), "true");
        EXPECT_EQ(g_launches, launchCount);
    }
    // the menu as scripts list it
    EXPECT_EQ(Eval("((menuMan.getViewportRightClickMenu #nonePressed).getMenu 1).numItems()"), "2");
    EXPECT_EQ(Eval("(((menuMan.getViewportRightClickMenu #nonePressed).getMenu 1).getItem 2).getTitle()"),
              "\"Launch Korvane\"");
    EXPECT_EQ(Eval("registerVRMeshMenu()"), "OK");
    EXPECT_EQ(maxscript::QuadMenuItems("nonePressed", 1).size(), 2u);
}

TEST_F(ScriptFixture, WithoutASettingsFileEveryLaunchIsTheFirst) {
    maxscript::SetMenuSettingsFile("");
    for (int i = 0; i < 2; ++i) {
        maxscript::Reset();
        EXPECT_EQ(Eval("menuMan.registerMenuContext 42"), "true");
        EXPECT_EQ(Eval("menuMan.registerMenuContext 42"), "false");
    }
}

TEST_F(ScriptFixture, AMangledSettingsFileIsReadWithoutHarm) {
    {
        std::ofstream f(menuFile, std::ios::binary);
        f << "context|7\nitem|nonepressed|1|action|M%7Cx%0A|Cat\nitem|broken\n\xff\xfe|||\nitem|nonepressed|1|sep\ncontext|zz\n";
    }
    maxscript::SetMenuSettingsFile(menuFile);
    EXPECT_EQ(Eval("menuMan.registerMenuContext 7"), "false");
    EXPECT_EQ(maxscript::QuadMenuItems("nonePressed", 1), (std::vector<std::string>{"M|x\n", "-"}));
}

TEST_F(ScriptFixture, MacrosRunTheirBodyInAFrameOfTheirOwn) {
    Run("macroscript Hello category:\"Tests\" buttonText:\"Hi\" ( local x = 5; print x )");
    EXPECT_EQ(Run("macros.run \"tests\" \"HELLO\""), "5\n");
    EXPECT_EQ(Eval("x"), "undefined");
    EXPECT_EQ(Run("macros.run \"Tests\" \"Nope\"", false),
              "-- Runtime error: macros.run: no macro script \"Nope\" in category \"Tests\"\n");
}

// The header's category, buttonText and tooltip are read in the order written; a keyword the
// host takes nothing from is never evaluated. A body may return early and redefine its macro.
TEST_F(ScriptFixture, MacroHeadersReadOnlyWhatTheHostTakes) {
    EXPECT_EQ(
        Run("macroscript Twice tooltip:(print \"t\") icon:(print \"never\") category:(print \"Tests\")\n"
            "( print \"ran\"; macroscript Twice category:\"Tests\" ( print \"again\" ); return 1; print \"not\" )"),
        "\"t\"\n\"Tests\"\n");
    EXPECT_EQ(Run("macros.run \"Tests\" \"Twice\""), "\"ran\"\n");
    EXPECT_EQ(Run("macros.run \"Tests\" \"Twice\""), "\"again\"\n");
}

}  // namespace
