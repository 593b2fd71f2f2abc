// A fresh interpreter session on an empty scene, with the listener captured.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "HostActions.h"
#include "MaxScriptHost.h"
#include "UiAutomation.h"

class ScriptFixture : public ::testing::Test {
protected:
    void SetUp() override {
        maxscript::Start();
        maxscript::SetOutputSink([this](std::string_view s) { out.append(s); });
        menuFile = (std::filesystem::temp_directory_path() /
                    ("maxscript-menus-" + std::to_string(reinterpret_cast<std::uintptr_t>(this)) + ".ini"))
                       .string();
        std::filesystem::remove(menuFile);
        maxscript::SetMenuSettingsFile(menuFile);
        maxscript::Reset();
        maxsdk::actions::Reset();
        maxscript::SetStepBudget(0);
        uiauto::SetEnabled(true);  // message boxes are recorded, never shown
        uiauto::ClearRecords();
        out.clear();
    }
    void TearDown() override {
        maxscript::Reset();
        maxsdk::actions::Reset();
        maxscript::SetOutputSink(nullptr);
        std::filesystem::remove(menuFile);
    }
    // Runs the text; returns what it wrote on the listener.
    std::string Run(const std::string& text, bool expectSuccess = true) {
        out.clear();
        bool good = maxscript::RunString(text);
        EXPECT_EQ(good, expectSuccess) << text << "\n" << out;
        return out;
    }
    // The listener form of an expression's value.
    std::string Eval(const std::string& expr) {
        out.clear();
        bool good = maxscript::RunListenerLine(expr);
        EXPECT_TRUE(good) << expr << "\n" << out;
        std::string r = out;
        if (!r.empty() && r.back() == '\n') r.pop_back();
        return r;
    }

    std::string out;
    std::string menuFile;
};
