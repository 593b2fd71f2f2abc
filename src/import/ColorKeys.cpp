// ColorKeys: random colour keys drawn until one not used yet comes up.
#include "import/ColorKeys.h"

namespace KRV {

std::uint32_t DrawUniqueColorKey(std::set<std::uint32_t>& used, const std::function<int()>& random) {
    for (;;) {
        const int r = random() % 255;
        const int g = random() % 255;
        const int b = random() % 255;
        const std::uint32_t key = PackColorKey(r, g, b);
        if (used.insert(key).second) return key;
    }
}

}  // namespace KRV
