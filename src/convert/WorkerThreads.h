// The few threads over which the converter's big steps share their work.
#pragma once

#include <algorithm>
#include <thread>
#include <vector>

namespace convert {

// The threads a step takes: `asked`, or for 0 the machine's cores up to eight (beyond that the
// steps running beside each other only compete for memory bandwidth).
inline unsigned WorkerCount(unsigned asked) {
    return asked != 0 ? asked : std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
}

// Runs body(k) for every k in 0 .. count - 1 at once, body(0) on the calling thread.
template <typename Body>
void OnThreads(unsigned count, const Body& body) {
    std::vector<std::thread> workers;
    for (unsigned k = 1; k < count; ++k) workers.emplace_back([&body, k] { body(k); });
    body(0u);
    for (std::thread& t : workers) t.join();
}

}  // namespace convert
