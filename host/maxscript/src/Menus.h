// Menus: menuMan's quad menus, action and separator items, and registered menu contexts, kept
// across launches in the host's menu settings file.
#pragma once

#include <string>
#include <vector>

namespace maxscript {

void setMenuFile(const std::string& path);  // "" keeps nothing on disk
void useDefaultMenuFile();                  // beside the start-up scripts folder
std::string menuFile();                     // the file now used ("" when none)
std::vector<std::string> quadMenuTitles(const std::string& quad, int menuIndex);

}  // namespace maxscript
