// FileBaseName: a path's file name without folder and last extension, bounded in length.
#include "import/FileBaseName.h"

namespace KRV {

void GetFileBaseName(std::string_view path, std::string& baseName) {
    const std::size_t slash = path.find_last_of("\\/");
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    if (dot != std::string_view::npos) name = name.substr(0, dot);
    if (name.size() > kMaxBaseNameLength) name = name.substr(0, kMaxBaseNameLength);
    baseName.assign(name);
}

}  // namespace KRV
