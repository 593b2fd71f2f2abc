// What the stand-in keeps of module resources beyond the resources themselves.
#ifndef KORVANE_WIN32_STANDIN_RESOURCES_H
#define KORVANE_WIN32_STANDIN_RESOURCES_H

namespace standin {

// A module's resources in [begin, end) are going: the shared cursors loaded from them are no
// longer found by a later LoadCursorA (a module loaded again gets cursors of its own).
void ForgetModuleCursors(const void* begin, const void* end);

}  // namespace standin

#endif
