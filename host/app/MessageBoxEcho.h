// While it lives, the modal calls are automated and every message box is one line on a stream.
#pragma once

#include <iosfwd>

namespace maxhost {

class MessageBoxEcho {
public:
    explicit MessageBoxEcho(std::ostream& err);
    ~MessageBoxEcho();
    MessageBoxEcho(const MessageBoxEcho&) = delete;
    MessageBoxEcho& operator=(const MessageBoxEcho&) = delete;
};

}  // namespace maxhost
