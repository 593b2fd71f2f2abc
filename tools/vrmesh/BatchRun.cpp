// The batch's scheduler: one forked process per job (a conversion that crashes costs that file
// alone), started while slots and memory allow, results read back as JSON from a pipe.
#include "vrmesh/BatchRun.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <thread>

#include "vrmesh/Sheet.h"
#include "vrmesh/Cli.h"

namespace vrmesh {
namespace fs = std::filesystem;

namespace {

// Runs a plan of conversions to its end and turns the outcome into an exit status. RunBatch
// settles the jobs that need no work in its own process, then loops: JobsToStart says how many
// waiting ones fit, ForkJob starts them, and poll watches their pipes; a pipe that ends means its
// child is to be reaped. Results go through the finish lambda, and measured memory peaks correct
// later estimates. The signal handler shares the two globals: it sets gStopSignal, which ends the
// loop, and writes to gWakeFd, which ends the wait. Being process-wide, they allow one run at a
// time.
volatile std::sig_atomic_t gStopSignal = 0;
int gWakeFd = -1;

void OnStopSignal(int signal) {
    gStopSignal = signal;
    if (gWakeFd >= 0) {
        const char byte = 1;
        // The byte makes poll return at once. A failed write needs no answer: if the pipe is full
        // it is readable already, and the flag is set before the write.
        [[maybe_unused]] ssize_t n = write(gWakeFd, &byte, 1);
    }
}

// SIGINT and SIGTERM set the stop flag while the run lasts.
class StopSignals {
public:
    StopSignals() {
        gStopSignal = 0;
        // Without a pipe the run still works: wake[0] stays -1, which poll passes over, and the
        // stop is noticed when its 200 ms run out. Non-blocking ends keep the handler from hanging
        // in write.
        if (pipe(wake) == 0) {
            fcntl(wake[0], F_SETFL, O_NONBLOCK);
            fcntl(wake[1], F_SETFL, O_NONBLOCK);
            fcntl(wake[0], F_SETFD, FD_CLOEXEC);
            fcntl(wake[1], F_SETFD, FD_CLOEXEC);
            gWakeFd = wake[1];
        }
        struct sigaction action {};
        action.sa_handler = OnStopSignal;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, &oldInt);
        sigaction(SIGTERM, &action, &oldTerm);
    }
    ~StopSignals() {
        // The old handlers return before the pipe is closed, so the batch's handler cannot write
        // to a closed or reused descriptor.
        sigaction(SIGINT, &oldInt, nullptr);
        sigaction(SIGTERM, &oldTerm, nullptr);
        gWakeFd = -1;
        if (wake[0] >= 0) close(wake[0]), close(wake[1]);
    }
    int WakeFd() const { return wake[0]; }
    // In a job's process: the program's own handling back (the private folders' clean-up, or the
    // default), and no wake pipe of the parent's.
    void PutBackInChild() const {
        gWakeFd = -1;
        sigaction(SIGINT, &oldInt, nullptr);
        sigaction(SIGTERM, &oldTerm, nullptr);
    }

private:
    int wake[2] = {-1, -1};
    struct sigaction oldInt {
    }, oldTerm{};
};

// fork() with the stop signals held back until the child has put back the program's handling:
// one that arrives in between waits for it there (and ends the child), instead of running the
// batch's handler in the child, which would take it for the parent's stop and convert on.
pid_t ForkJob(const StopSignals& signals) {
    sigset_t stop, previous;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop, &previous);
    const pid_t pid = fork();
    // errno is kept for the caller's message: unblocking may run the handler for a signal held
    // back, and its write can change errno.
    const int forkError = errno;
    if (pid == 0) signals.PutBackInChild();
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    errno = forkError;
    return pid;
}

// Reads name, value and unit in threes until the wanted name; the value is in kB, so 16,000,000
// gives 16,384,000,000 bytes. Where the file or the entry is absent, 8 GiB is assumed.
uint64_t AvailableMemory() {
    std::ifstream in("/proc/meminfo");
    std::string key;
    uint64_t value = 0;
    std::string unit;
    while (in >> key >> value >> unit)
        if (key == "MemAvailable:") return value * 1024;
    return 8ull << 30;
}

struct Child {
    pid_t pid = -1;
    int fd = -1;
    std::size_t job = 0;
    uint64_t memory = 0;  // its estimate when it started
    std::string text;
};

std::string ExtensionOf(const std::string& path) {
    std::string ext = fs::path(path).extension().string();
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

}  // namespace

// Takes jobs strictly in order and stops at the first that does not fit, so a big one is not
// overtaken forever by small ones. With 4 slots, a budget of 100, nothing running and 60, 50, 10
// waiting, the answer is 1: 60 + 50 is over, and the 10 behind is not tried.
std::size_t JobsToStart(const std::vector<uint64_t>& waiting, std::size_t running, uint64_t runningMemory,
                        unsigned slots, uint64_t budget) {
    std::size_t start = 0;
    for (uint64_t memory : waiting) {
        if (running + start >= slots) break;
        // With nothing running the first job starts whatever its size; otherwise one larger than
        // the budget would never start and the caller's loop would not end.
        const bool alone = running + start == 0;
        if (!alone && runningMemory + memory > budget) break;
        runningMemory += memory;
        ++start;
    }
    return start;
}

int RunBatch(const BatchRequest& request, std::ostream& out, std::ostream& err) {
    const auto begin = std::chrono::steady_clock::now();
    auto elapsed = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count(); };
    batch::Plan plan;
    std::string error;
    if (!batch::MakePlan(request.sources, request.destination, request.options, &plan, &error)) {
        err << "vrmesh: " << error << "\n";
        return kExitFailure;
    }
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const unsigned slots = request.jobs ? request.jobs : cores;
    const uint64_t budget = request.memoryBudget ? request.memoryBudget : AvailableMemory() * 9 / 10;
    batch::Record record(plan.destination);
    batch::Summary summary;
    summary.orphans = plan.orphans;
    std::ostream& talk = request.json ? err : out;
    const bool showProgress = !request.quiet && &err == &std::cerr && isatty(STDERR_FILENO);
    std::size_t done = 0;
    uint64_t bytesDone = 0, bytesToDo = 0;
    std::string current;
    bool progressShown = false;
    auto clearProgress = [&] {
        if (progressShown) err << "\r\033[K" << std::flush;
        progressShown = false;
    };
    auto finish = [&](const batch::Result& result) {
        summary.Add(result);
        ++done;
        if (!record.Add(result, &error)) {
            clearProgress();
            err << "vrmesh: " << error << "\n";
        }
        if (!result.warning.empty()) {
            clearProgress();
            err << "vrmesh: warning: " << result.output << ": " << result.warning << "\n";
        }
        if (request.json) out << batch::JsonLine(result) << "\n" << std::flush;
    };

    // Jobs with nothing to run first; the others biggest first, so the long ones are not last.
    std::vector<std::size_t> waiting;
    for (std::size_t i = 0; i < plan.jobs.size(); ++i) {
        const batch::Job& job = plan.jobs[i];
        if (job.upToDate || !job.error.empty()) {
            finish(batch::RunOne(job, request.options));
        } else {
            waiting.push_back(i);
            bytesToDo += job.size;
        }
    }
    std::stable_sort(waiting.begin(), waiting.end(),
                     [&](std::size_t a, std::size_t b) { return plan.jobs[a].memory > plan.jobs[b].memory; });
    std::reverse(waiting.begin(), waiting.end());  // taken from the back

    StopSignals signals;
    std::vector<Child> running;
    uint64_t runningMemory = 0;
    std::map<std::string, double> growth;  // measured peak over estimate, by input extension
    auto estimate = [&](const batch::Job& job) {
        auto it = growth.find(ExtensionOf(job.input));
        return it == growth.end() ? job.memory : static_cast<uint64_t>(job.memory * it->second);
    };
    auto lastShown = std::chrono::steady_clock::now() - std::chrono::seconds(1);
    int stopped = 0;

    while ((!waiting.empty() || !running.empty()) && !gStopSignal) {
        std::vector<uint64_t> next;
        for (auto it = waiting.rbegin(); it != waiting.rend() && next.size() < slots; ++it)
            next.push_back(estimate(plan.jobs[*it]));
        for (std::size_t n = JobsToStart(next, running.size(), runningMemory, slots, budget); n > 0; --n) {
            const std::size_t index = waiting.back();
            waiting.pop_back();
            const batch::Job& job = plan.jobs[index];
            batch::BatchOptions options = request.options;
            // The number of jobs expected side by side, this one included. With 16 cores, 8 slots
            // and many jobs waiting, each gets 16 / 8 = 2 threads; the last job, left alone, would
            // get 16 and is held to 8.
            const unsigned sharing =
                static_cast<unsigned>(std::min<std::size_t>(slots, running.size() + 1 + waiting.size()));
            options.convert.threads =
                request.threads ? request.threads : std::clamp(cores / std::max(1u, sharing), 1u, 8u);
            if (!record.Claim(job, options, &error)) {
                clearProgress();
                err << "vrmesh: " << error << "\n";
            }
            int fds[2];
            if (pipe(fds) != 0) {
                finish(batch::FailedResult(job, "cannot start a process: " + std::string(std::strerror(errno)), 0));
                continue;
            }
            // Pending output is flushed before the fork, so the child has no copy of it that could
            // be printed a second time.
            out.flush();
            err.flush();
            const pid_t pid = ForkJob(signals);
            if (pid == 0) {
                // The child: the conversion, its result on the pipe, and out without cleaning up
                // the parent's state.
                close(fds[0]);
                for (const Child& c : running) close(c.fd);
                const std::string text = batch::ResultToJson(batch::RunOne(job, options)) + "\n";
                std::size_t written = 0;
                while (written < text.size()) {
                    ssize_t n = write(fds[1], text.data() + written, text.size() - written);
                    if (n <= 0) break;
                    written += static_cast<std::size_t>(n);
                }
                _exit(0);
            }
            // The parent has to drop its write end, or read would never report the end of the pipe
            // and the child would never count as done.
            close(fds[1]);
            if (pid < 0) {
                close(fds[0]);
                finish(batch::FailedResult(job, "cannot start a process: " + std::string(std::strerror(errno)), 0));
                continue;
            }
            fcntl(fds[0], F_SETFD, FD_CLOEXEC);
            // The estimate is stored with the child because growth can change while it runs; the
            // same amount has to come off runningMemory at the end.
            running.push_back(Child{pid, fds[0], index, estimate(job), {}});
            runningMemory += running.back().memory;
            current = job.relative;
        }

        std::vector<pollfd> fds;
        // The wake pipe takes entry 0, so running[k] is found at fds[k + 1]. Its byte is not read
        // back: by then the flag is set and the loop ends.
        fds.push_back({signals.WakeFd(), POLLIN, 0});
        for (const Child& c : running) fds.push_back({c.fd, POLLIN, 0});
        poll(fds.data(), fds.size(), 200);
        // Backwards, because erasing element k moves only those behind it, which have been dealt
        // with, and leaves the pairing with fds intact for the rest.
        for (std::size_t k = running.size(); k-- > 0;) {
            if (!(fds[k + 1].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            Child& c = running[k];
            char buffer[4096];
            // One read per child and pass; a longer text is collected over several passes until
            // read returns 0, which happens when the child has exited.
            const ssize_t n = read(c.fd, buffer, sizeof buffer);
            if (n > 0) {
                c.text.append(buffer, static_cast<std::size_t>(n));
                continue;
            }
            // The child is done: its result, or what ended it.
            close(c.fd);
            int status = 0;
            struct rusage usage {};
            while (wait4(c.pid, &status, 0, &usage) < 0 && errno == EINTR) {
            }
            const batch::Job& job = plan.jobs[c.job];
            batch::Result result;
            if (!batch::ResultFromJson(c.text, &result)) {
                std::string why = WIFSIGNALED(status)
                                      ? "the conversion was ended by signal " + std::to_string(WTERMSIG(status)) +
                                            " (" + strsignal(WTERMSIG(status)) + ")"
                                      : "the conversion ended without a result (exit status " +
                                            std::to_string(WEXITSTATUS(status)) + ")";
                batch::RemovePending(job.output, c.pid);
                batch::RemovePending(job.thumbnail, c.pid);
                result = batch::FailedResult(job, why, 0);
            }
            result.peakMemory = static_cast<uint64_t>(usage.ru_maxrss) * 1024;
            const uint64_t guessed = c.memory;
            runningMemory -= std::min(runningMemory, guessed);
            // The ratio is taken against the plan's own estimate, not guessed, which may contain
            // an earlier ratio already. A job planned at 100 MB that peaks at 250 gives 2.5, and a
            // later one of the same extension planned at 200 counts as 500. The largest ratio is
            // kept.
            if (job.memory > 0 && result.peakMemory > guessed) {
                double& g = growth[ExtensionOf(job.input)];
                g = std::max(g, static_cast<double>(result.peakMemory) / static_cast<double>(job.memory));
            }
            bytesDone += job.size;
            // A conversion ended by the stop (Ctrl-C reaches the children too) did not run.
            if (!gStopSignal || result.status != batch::Status::Failed) finish(result);
            else ++stopped;
            running.erase(running.begin() + static_cast<std::ptrdiff_t>(k));
        }

        if (showProgress && std::chrono::steady_clock::now() - lastShown > std::chrono::milliseconds(200)) {
            lastShown = std::chrono::steady_clock::now();
            err << "\r\033[K"
                << batch::ProgressLine(done, plan.jobs.size(), summary.failed, current, elapsed(), bytesDone, bytesToDo)
                << std::flush;
            progressShown = true;
        }
    }

    if (gStopSignal) {
        // Stopped: the running conversions go at once, and nothing of theirs stays.
        for (const Child& c : running) kill(c.pid, SIGKILL);
        for (const Child& c : running) {
            close(c.fd);
            while (waitpid(c.pid, nullptr, 0) < 0 && errno == EINTR) {
            }
            batch::RemovePending(plan.jobs[c.job].output, c.pid);
            batch::RemovePending(plan.jobs[c.job].thumbnail, c.pid);
        }
        summary.interrupted = true;
        // Children already reaped in the loop are gone from running, so those ended by the stop
        // are added from stopped.
        summary.notRun = static_cast<int>(running.size() + waiting.size()) + stopped;
    }
    clearProgress();
    if (!record.Compact(&error)) err << "vrmesh: " << error << "\n";

    if (request.sheet && !gStopSignal) {
        std::string page;
        std::size_t cards = 0;
        if (!WriteLibrarySheet(plan.destination, request.options.thumbnailSize, &page, &cards, &error)) {
            err << "vrmesh: " << page << ": " << error << "\n";
            summary.failed += 1;
        } else {
            talk << "wrote " << page << ": " << cards << " cards\n";
        }
    }
    summary.seconds = elapsed();
    talk << summary.Text() << std::flush;
    // The shell's convention for a program ended by a signal: 130 for SIGINT (2), 143 for SIGTERM
    // (15).
    if (summary.interrupted) return 128 + static_cast<int>(gStopSignal);
    return summary.failed > 0 ? kExitFailure : kExitOk;
}

}  // namespace vrmesh
