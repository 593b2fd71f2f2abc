// ColorPicking: material colours from the runtime's rand, kept unique in theUtility.usedColors.
#include "import/ColorPicking.h"

#include <cstdlib>

#include "import/ColorKeys.h"
#include "gateway/ModuleState.h"

namespace KRV {

void PickUniqueColor(Color& color) {
    const ColorComponents c = ColorFromKey(DrawUniqueColorKey(theUtility.usedColors, [] { return std::rand(); }));
    color = Color(c.r, c.g, c.b);
}

void ClearUsedColors() { theUtility.usedColors.clear(); }

}  // namespace KRV
