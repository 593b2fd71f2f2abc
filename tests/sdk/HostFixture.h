// A clean host for each test, and a script engine that records what the host sends it.
#pragma once

#include "HostActions.h"
#include "maxsdk.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Records scripts and events in the order they arrive. A test sets result beforehand to decide
// whether its scripts succeed or fail.
class RecordingEngine : public maxsdk::ScriptEngine {
public:
    bool ExecuteString(const char* text) override {
        // Stored as a std::string, so the record does not depend on the caller's buffer.
        scripts.push_back(text);
        return result;
    }
    void BroadcastEvent(const char* eventName) override { events.push_back(eventName); }

    std::vector<std::string> scripts;
    std::vector<std::string> events;
    bool result = true;
};

class HostTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Detached before Reset, which broadcasts, and attached last, so each test starts with an
        // empty record.
        maxsdk::SetScriptEngine(nullptr);
        maxsdk::actions::Reset();
        maxsdk::ResetRedrawCounts();
        maxsdk::SetActiveView(maxsdk::ViewKind::Perspective);
        maxsdk::SetScriptEngine(&engine);
    }
    // The engine is a member of the fixture, so the host must let go of it before the fixture is
    // destroyed.
    void TearDown() override { maxsdk::SetScriptEngine(nullptr); }

    Interface* ip = GetCOREInterface();
    RecordingEngine engine;

    // Makes a box node with the engine set aside, so that preparing a scene records no
    // nodeCreated. The engine found on entry is put back, even when it was null.
    INode* MakeNode(const char* name, const char* props = "") {
        maxsdk::ScriptEngine* saved = maxsdk::GetScriptEngine();
        maxsdk::SetScriptEngine(nullptr);
        INode* n = ip->CreateObjectNode(
            static_cast<Object*>(ip->CreateInstance(GEOMOBJECT_CLASS_ID, Class_ID(BOXOBJ_CLASS_ID, 0))));
        n->SetName(name);
        n->SetUserPropBuffer(props);
        maxsdk::SetScriptEngine(saved);
        return n;
    }
};
