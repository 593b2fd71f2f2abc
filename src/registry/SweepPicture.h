// The tag values a sweep knows exactly at its end, lent to the list refresh that the sweep runs
// next ("populateKorvaneListBoxes()"), so that the refresh need not read every node again.
// Set only for the duration of that one script call.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "plugin/Korvane.h"

namespace KRV {

struct SweepPicture {
    Interface* collectedThrough = nullptr;  // the CurrentInterface the nodes were collected with
    const NodeList* nodes = nullptr;
    const std::vector<std::optional<std::string>>* meshTags = nullptr;
    const std::vector<std::optional<std::string>>* proxyTags = nullptr;
};

extern const SweepPicture* LentSweepPicture;

}  // namespace KRV
