// MAXException: what the host throws when an SDK call cannot do what it was asked.
#pragma once

#include "cstr.h"

class MAXException {
public:
    explicit MAXException(const char* msg, int code = 0) : message(msg), error(code) {}
    TSTR message;  // shown to the user as it stands
    int error;
};
