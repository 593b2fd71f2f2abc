// Material colours drawn from the runtime's rand, unique within one generation.
#pragma once

#include "gateway/HostServices.h"

namespace KRV {

// A colour whose packed key is not yet in theUtility.usedColors; the key is entered there.
void PickUniqueColor(Color& color);

// Empties theUtility.usedColors: the next generation may give the same colours again.
void ClearUsedColors();

}  // namespace KRV
