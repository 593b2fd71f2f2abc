// What a sweep knows exactly, lent for the duration of one script call it runs: its tag values
// to the list refresh it runs at its end ("populateKorvaneListBoxes()"), so that the refresh
// need not read every node again, and its key index to the adoption it runs.
#pragma once

#include <cstdint>
#include <string>

#include "gateway/Korvane.h"
#include "registry/InstanceKeys.h"
#include "registry/SweepIndex.h"

namespace KRV {

struct SweepPicture {
    Interface* collectedThrough = nullptr;  // the CurrentInterface the nodes were collected with
    const NodeList* nodes = nullptr;
    const TagValues* meshTags = nullptr;
    const TagValues* proxyTags = nullptr;
};

extern const SweepPicture* LentSweepPicture;

// The sweep's index of ProxyKeys, lent to korvaneAddFileToProxyList while the sweep's adoption
// statement runs; usable only while ProxyKeys is the list it was built from.
struct LentKeyCounters {
    const KeyCounterIndex* index = nullptr;
    const KeyList* list = nullptr;
    std::uint64_t listRefreshes = 0;  // ChangeCounters.keyListRefreshes when built
    std::size_t listSize = 0;
    const std::string* listData = nullptr;
};

extern const LentKeyCounters* LentProxyKeyCounters;

}  // namespace KRV
