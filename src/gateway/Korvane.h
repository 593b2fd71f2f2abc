// KRV::Korvane, the plug-in's global utility object (one instance: theUtility), and the
// operations on instance keys and node tags that the rest of the plug-in calls on it.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "gateway/HostServices.h"
#include "gateway/KeyList.h"

namespace KRV {

using NodeList = std::vector<INode*>;

class Korvane : public GUP {
public:
    Korvane();
    ~Korvane() override;

    DWORD Start() override;
    void Stop() override;
    DWORD Control(DWORD parameter) override;

    // Start-up script (KorvaneStartup.ms in the host's start-up scripts folder).
    bool StartupScriptExists();
    bool WriteStartupScript();

    // Instance keys and node tags. The node operations work through CurrentInterface and find
    // nothing while it is null.
    void MakeInstanceKey(std::string& key, const KeyList& list);
    std::int64_t FindKeyIndex(const std::string& text, const KeyList& list);
    bool CollectSceneNodes(NodeList& nodes);
    INode* FindNodeByKey(const TSTR& key, const TSTR& tagName);
    void DeleteNodesByKey(const TSTR& key, const TSTR& tagName);
    void RemoveKeyFromBuffer(TSTR& buffer, const TSTR& tagName);
    // Refills the list with the tag values of the collected nodes; unchanged without interface.
    void RefreshKeyList(KeyList& list, const TSTR& tagName);

    HINSTANCE hInstance = nullptr;
    Interface* maxInterface = nullptr;
    HWND hDialog = nullptr;
    std::set<std::uint32_t> usedColors;  // packed colours given out in one material generation
    std::string startupScriptPath;
};

}  // namespace KRV
