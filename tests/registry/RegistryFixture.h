// A fresh stand-in host with the interpreter running and the plug-in's module-level state
// cleared, plus helpers that build scene nodes the way a user or another script would.
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "MaxScriptHost.h"
#include "gateway/ModuleState.h"
#include "gateway/VRayServices.h"
#include "HostActions.h"
#include "UiAutomation.h"

namespace KRV::testing {

class RegistryFixture : public ::testing::Test {
protected:
    void SetUp() override {
        maxscript::Start();
        maxscript::Reset();
        maxscript::SetOutput(&listener_);
        maxsdk::actions::Reset();
        uiauto::SetEnabled(true);  // message boxes are recorded, never shown
        MeshKeys.clear();
        ProxyKeys.clear();
        CurrentInterface = nullptr;
        MeshListWnd = nullptr;
        ProxyListWnd = nullptr;
        PendingRefresh = false;
        SelectionSyncBusy = false;
        ProxyTagBusy = false;
        theUtility.hDialog = nullptr;
        theUtility.maxInterface = GetCOREInterface();
    }
    void TearDown() override {
        maxscript::SetOutput(nullptr);
        EXPECT_FALSE(ProxyTagBusy);
        EXPECT_FALSE(SelectionSyncBusy);
    }

    Interface* Ip() { return GetCOREInterface(); }

    // A helper node, linked under `parent` when given, with user-property lines "tag = value".
    INode* Node(const std::string& name, INode* parent = nullptr,
                const std::vector<std::pair<std::string, std::string>>& tags = {}) {
        Animatable* object = Ip()->CreateInstance(HELPER_CLASS_ID, Class_ID(DUMMY_CLASS_ID, 0));
        return Place(static_cast<Object*>(object), name, parent, tags);
    }

    // A VRayProxy node made by hand (no tag unless given) showing `file`.
    INode* Proxy(const std::string& name, const std::string& file, INode* parent = nullptr,
                 const std::vector<std::pair<std::string, std::string>>& tags = {}) {
        Animatable* object = Ip()->CreateInstance(GEOMOBJECT_CLASS_ID, VRayProxyClassID());
        EXPECT_NE(object, nullptr) << "the V-Ray stand-in is not registered";
        object->SetProperty("filename", maxsdk::PropertyValue(file));
        return Place(static_cast<Object*>(object), name, parent, tags);
    }

    static std::string Tag(INode* node, const TSTR& tagName) {
        TSTR value;
        return node->GetUserPropString(tagName, value) ? value.str() : std::string("<none>");
    }

    bool Run(const std::string& text) { return maxscript::RunString(text); }
    std::string Listener() const { return listener_.str(); }

    std::ostringstream listener_;

private:
    INode* Place(Object* object, const std::string& name, INode* parent,
                 const std::vector<std::pair<std::string, std::string>>& tags) {
        INode* node = Ip()->CreateObjectNode(object);
        node->SetName(name.c_str());
        for (const auto& [tag, value] : tags) node->SetUserPropString(TSTR(tag), TSTR(value));
        if (parent) parent->AttachChild(node);
        return node;
    }
};

}  // namespace KRV::testing
