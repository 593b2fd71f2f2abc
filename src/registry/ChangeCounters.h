// Counters of what may change tags or key lists under a running sweep, so that the sweep knows
// when its own picture of the scene must be read again (re-entrant script execution).
#pragma once

#include <cstdint>

namespace KRV {

struct RegistryChangeCounters {
    std::uint64_t tagWrites = 0;          // tags written by the registry
    std::uint64_t sweepsStarted = 0;      // sweeps that collected nodes
    std::uint64_t keyListRefreshes = 0;   // RefreshKeyList calls that changed a list
};

extern RegistryChangeCounters ChangeCounters;

}  // namespace KRV
