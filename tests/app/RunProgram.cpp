// Program runner for the tests: fork/exec on POSIX, CreateProcess on Windows; output goes
// through files so that a chatty program can never block on a full pipe.
#include "RunProgram.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace maxhost_test {
namespace {

// Returns a file's text with each CR LF pair cut to LF, so tests can expect the same output on all
// platforms. A CR without a LF after it stays: "a\r\n" becomes "a\n", but "a\rb" is unchanged. A
// file that cannot be opened gives an empty string.
std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    std::string text = s.str(), out;
    for (size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) out += text[i];
    return out;
}

#ifdef _WIN32
// Quotes one argument by the rules CommandLineToArgvW and the C runtime read it back with.
std::string QuoteArgument(const std::string& arg) {
    // An empty argument must still be quoted, or it would vanish from the command line.
    if (!arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string::npos) return arg;
    std::string q = "\"";
    // The loop has no condition of its own, because backslashes at the very end still need
    // handling; it leaves through the break.
    for (size_t i = 0;; ++i) {
        size_t slashes = 0;
        while (i < arg.size() && arg[i] == '\\') ++i, ++slashes;
        if (i == arg.size()) {
            q.append(slashes * 2, '\\');
            break;
        }
        if (arg[i] == '"') {
            // Doubled backslashes stand for themselves and the one extra escapes the quote: one
            // backslash before a quote becomes three.
            q.append(slashes * 2 + 1, '\\');
        } else {
            // Backslashes not followed by a quote are plain text, so ordinary paths pass
            // unchanged.
            q.append(slashes, '\\');
        }
        q += arg[i];
    }
    return q + "\"";
}

HANDLE OpenInheritable(const fs::path& p, bool write) {
    // TRUE makes the handle inheritable, without which the child could not use it as a standard
    // stream.
    SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
    return CreateFileA(p.string().c_str(), write ? GENERIC_WRITE : GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       &sa, write ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}
#endif

}  // namespace

// Runs the program to its end and returns status and output; there is no time limit. workDir must
// exist, since the stream files are made there, and each call overwrites those of the last. When
// the program cannot be started, error is set and the output stays empty.
ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args, const std::string& stdinText,
                         const std::string& workDir) {
    ProgramResult result;
    fs::path dir(workDir);
    fs::path inPath = dir / "run.stdin", outPath = dir / "run.stdout", errPath = dir / "run.stderr";
    std::ofstream(inPath, std::ios::binary) << stdinText;

#ifdef _WIN32
    // No separate program name is passed to CreateProcessA, so it takes the program from the first
    // word here; a path with spaces needs the quotes.
    std::string commandLine = QuoteArgument(program);
    for (const std::string& a : args) commandLine += " " + QuoteArgument(a);
    HANDLE in = OpenInheritable(inPath, false), out = OpenInheritable(outPath, true),
           err = OpenInheritable(errPath, true);
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = in;
    si.hStdOutput = out;
    si.hStdError = err;
    PROCESS_INFORMATION pi = {};
    std::string mutableLine = commandLine;
    BOOL started =
        CreateProcessA(nullptr, mutableLine.data(), nullptr, nullptr, TRUE, 0, nullptr, workDir.c_str(), &si, &pi);
    // The child has inherited its own handles by now, so the parent's can go whether or not the
    // start succeeded.
    CloseHandle(in);
    CloseHandle(out);
    CloseHandle(err);
    if (!started) {
        result.error = "cannot run " + program + ": error " + std::to_string(GetLastError());
        return result;
    }
    WaitForSingleObject(pi.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    result.exitCode = static_cast<int>(code);
#else
    pid_t pid = fork();
    if (pid < 0) {
        result.error = "cannot fork";
        return result;
    }
    if (pid == 0) {
        int in = open(inPath.c_str(), O_RDONLY);
        int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // The files are opened before chdir, so relative paths still mean what they meant in the
        // parent. Status 126 marks a failed set-up, 127 a failed execv.
        if (in < 0 || out < 0 || err < 0 || chdir(workDir.c_str()) != 0) _exit(126);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) {
        result.error = "cannot wait for " + program;
        return result;
    }
    if (WIFEXITED(status)) {
        result.exitCode = WEXITSTATUS(status);
        // The child can report a failed execv only through its status, so 127 is read as "could
        // not run", even if the program itself returned it.
        if (result.exitCode == 127) result.error = "cannot run " + program;
    } else {
        result.error = program + " ended by signal " + std::to_string(WTERMSIG(status));
    }
#endif
    // Read only after the program has ended, when its output is complete.
    result.out = ReadAll(outPath);
    result.err = ReadAll(errPath);
    return result;
}

}  // namespace maxhost_test
