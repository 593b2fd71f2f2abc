// Callbacks: the registry behind callbacks.addScript, fired by the host's events.
#pragma once

#include <string>
#include <vector>

namespace maxscript {

// Runs the scripts registered for the event (name without '#'), in registration order.
void broadcastEvent(const std::string& eventName);

// What is registered, for tests: "event id" per entry (id empty when none).
std::vector<std::string> registeredCallbacks();

}  // namespace maxscript
