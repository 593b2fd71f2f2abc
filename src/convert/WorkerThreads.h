// The few threads over which the converter's big steps share their work. What a body throws on
// a thread of its own comes back to the thread that waits for it: an exception that left a
// thread would end the process.
#pragma once

#include <algorithm>
#include <exception>
#include <new>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace convert {

// The threads a step takes: `asked`, or for 0 the machine's cores up to eight (beyond that the
// steps running beside each other only compete for memory bandwidth).
inline unsigned WorkerCount(unsigned asked) {
    return asked != 0 ? asked : std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
}

// Runs body(k) for every k in 0 .. count - 1 at once, body(0) on the calling thread, and returns
// once all are done. What the lowest k threw is thrown again then, as is a failure to start a
// thread (the bodies started still run to their end, so they must not wait for each other).
template <typename Body>
void OnThreads(unsigned count, const Body& body) {
    if (count <= 1) {
        body(0u);
        return;
    }
    std::vector<std::exception_ptr> failures(count);
    const auto run = [&body, &failures](unsigned k) {
        try {
            body(k);
        } catch (...) {
            failures[k] = std::current_exception();
        }
    };
    std::vector<std::thread> workers;
    workers.reserve(count - 1);
    std::exception_ptr starting;
    try {
        for (unsigned k = 1; k < count; ++k) workers.emplace_back(run, k);
    } catch (...) {
        starting = std::current_exception();
    }
    if (!starting) run(0u);
    for (std::thread& t : workers) t.join();
    if (starting) std::rethrow_exception(starting);
    for (const std::exception_ptr& failure : failures)
        if (failure) std::rethrow_exception(failure);
}

// A step run on a thread of its own beside the caller's work, joined on every way out of the
// scope that holds it, so that nothing the step uses goes before it ends. What the step threw
// is kept for Wait or Join; the destructor drops it (the scope is then left for another reason).
class Beside {
public:
    template <typename Step>
    explicit Beside(Step step)
        : thread_([this, step = std::move(step)]() mutable {
              try {
                  step();
              } catch (...) {
                  failure_ = std::current_exception();
              }
          }) {}
    ~Beside() {
        if (thread_.joinable()) thread_.join();
    }
    Beside(const Beside&) = delete;
    Beside& operator=(const Beside&) = delete;

    // Waits for the step: what it threw, or null (also on later calls).
    std::exception_ptr Wait() {
        if (thread_.joinable()) thread_.join();
        return std::exchange(failure_, nullptr);
    }
    // Waits for the step and throws again what it threw.
    void Join() {
        if (std::exception_ptr failure = Wait()) std::rethrow_exception(failure);
    }

private:
    std::exception_ptr failure_;
    std::thread thread_;  // last: it starts once the rest is in place
};

// What a step that threw `failure` tells: "out of memory for WHAT" when it ran out of memory,
// else WHAT and the exception's own text.
inline std::string FailureText(const std::exception_ptr& failure, const std::string& what) {
    if (!failure) return what + " failed";
    try {
        std::rethrow_exception(failure);
    } catch (const std::bad_alloc&) {
        return "out of memory for " + what;
    } catch (const std::exception& e) {
        return what + " failed: " + e.what();
    } catch (...) {
        return what + " failed";
    }
}

}  // namespace convert
