// host.viewportSnapshot "file.png" [width] [height]: a picture of the scene in the active view.
#pragma once

namespace maxhost {

// Defines host.viewportSnapshot in the interpreter.
void DefineViewportSnapshot();

}  // namespace maxhost
