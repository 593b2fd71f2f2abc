// A fresh stand-in host for each import test: empty scene, interpreter running with the
// plug-in's callbacks, message boxes and script statements recorded.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "VoxelFixtures.h"
#include "gateway/HostServices.h"

namespace importtest {

// Passes every statement on to the interpreter and keeps the text of those sent from outside
// any script; statements that run while another one runs (the scene sweep, called back by a
// node's creation) are not the caller's own.
class RecordingEngine : public maxsdk::ScriptEngine {
public:
    explicit RecordingEngine(maxsdk::ScriptEngine* inner) : inner_(inner) {}
    bool ExecuteString(const char* text) override {
        if (depth_ == 0) statements.emplace_back(text);
        ++depth_;
        const bool ok = inner_->ExecuteString(text);
        --depth_;
        return ok;
    }
    void BroadcastEvent(const char* eventName) override { inner_->BroadcastEvent(eventName); }

    std::vector<std::string> statements;

private:
    maxsdk::ScriptEngine* inner_;
    int depth_ = 0;
};

class HostTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Texts of the message boxes shown since SetUp.
    std::vector<std::string> Messages() const;
    // Top-level nodes and their children, as the plug-in collects them.
    std::vector<INode*> SceneNodes() const;
    std::vector<std::string> SceneNodeNames() const;
    static std::string Tag(INode* node, const char* tagName);
    // The statements the plug-in sent from now on.
    void RecordStatements();
    std::vector<std::string> Recorded() const { return recorder_ ? recorder_->statements : std::vector<std::string>{}; }

    ScratchDir dir;

private:
    maxsdk::ScriptEngine* interpreter_ = nullptr;
    RecordingEngine* recorder_ = nullptr;
};

}  // namespace importtest
