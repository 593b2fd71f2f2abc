// Turns automation on for the host's run and prints each message box as it is shown.
#include "MessageBoxEcho.h"

#include "MessageBoxLine.h"

#include <UiAutomation.h>

#include <ostream>

namespace maxhost {

MessageBoxEcho::MessageBoxEcho(std::ostream& err) {
    uiauto::SetEnabled(true);
    uiauto::SetMessageBoxObserver([&err](const uiauto::MessageBoxRecord& box) {
        err << FormatMessageBoxLine(box.title.c_str(), box.text.c_str()) << std::endl;
    });
}

MessageBoxEcho::~MessageBoxEcho() {
    uiauto::SetMessageBoxObserver(nullptr);
    uiauto::SetEnabled(false);
}

}  // namespace maxhost
