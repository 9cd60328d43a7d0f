/*
 * Starts a child process, polls it until it ends, and kills it with its descendants on a time-out
 * or a cancel. The Windows build groups the processes in a job object, the POSIX build in a
 * process group. Both fill ProcessOutcome alike: error without started when the launch fails,
 * timedOut or cancelled after a kill, and otherwise the exit code. A time-out wins when both stop
 * reasons hold at the same poll.
 */
#include "pipeline/process_runner.h"

#include <chrono>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
extern char** environ;
#endif

namespace kovela::pipeline {

#ifdef _WIN32

namespace {

std::wstring widen(const std::string& s) {
    if (s.empty()) return {};
    // The first call only measures. As the length is given explicitly, no terminating null is
    // counted.
    int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
    std::wstring w(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
    return w;
}

// Quotes one argument so that CommandLineToArgvW gives it back unchanged.
std::wstring quoteArg(const std::wstring& a) {
    // An empty argument must go on to be quoted, or it would vanish from the command line.
    if (!a.empty() && a.find_first_of(L" \t\"") == std::wstring::npos) return a;
    std::wstring q = L"\"";
    std::size_t backslashes = 0;
    for (wchar_t c : a) {
        if (c == L'\\') { ++backslashes; continue; }
        // Backslashes are special only before a quote: there each is doubled and one more escapes
        // the quote, so one backslash becomes three. Before other characters they stay as they
        // are.
        if (c == L'"') q.append(backslashes * 2 + 1, L'\\');
        else q.append(backslashes, L'\\');
        backslashes = 0;
        q.push_back(c);
    }
    q.append(backslashes * 2, L'\\');
    q.push_back(L'"');
    return q;
}

}  // namespace

ProcessOutcome runProcess(const std::vector<std::string>& argv, int timeoutSec, const std::atomic<bool>* cancel) {
    ProcessOutcome out;
    if (argv.empty()) { out.error = "empty command"; return out; }
    std::wstring cmd;
    for (const auto& a : argv) {
        if (!cmd.empty()) cmd.push_back(L' ');
        cmd += quoteArg(widen(a));
    }
    std::wstring program = widen(argv[0]);
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi{};
    HANDLE job = CreateJobObjectW(nullptr, nullptr);
    // CreateProcessW may write into the command line, hence the mutable buffer. The child starts
    // suspended so that it runs no code before it is put in the job.
    if (!CreateProcessW(program.c_str(), cmd.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW | CREATE_SUSPENDED,
                        nullptr, nullptr, &si, &pi)) {
        out.error = "CreateProcess failed (" + std::to_string(GetLastError()) + ")";
        if (job) CloseHandle(job);
        return out;
    }
    if (job) AssignProcessToJobObject(job, pi.hProcess);
    ResumeThread(pi.hThread);
    out.started = true;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSec);
    for (;;) {
        // The 50 ms wait also sets how often the deadline and the cancel flag are looked at.
        if (WaitForSingleObject(pi.hProcess, 50) == WAIT_OBJECT_0) break;
        bool late = std::chrono::steady_clock::now() >= deadline;
        bool stop = cancel && cancel->load();
        if (late || stop) {
            if (job) TerminateJobObject(job, 1);
            TerminateProcess(pi.hProcess, 1);
            // Termination is asynchronous, so wait until the process has really ended before
            // returning to the caller.
            WaitForSingleObject(pi.hProcess, INFINITE);
            out.timedOut = late;
            out.cancelled = !late && stop;
            break;
        }
    }
    DWORD code = 0;
    // After a kill exitCode stays -1, as the code would only be the 1 passed to the terminate
    // calls.
    if (!out.timedOut && !out.cancelled && GetExitCodeProcess(pi.hProcess, &code)) out.exitCode = static_cast<int>(code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    if (job) CloseHandle(job);
    return out;
}

#else

ProcessOutcome runProcess(const std::vector<std::string>& argv, int timeoutSec, const std::atomic<bool>* cancel) {
    ProcessOutcome out;
    if (argv.empty()) { out.error = "empty command"; return out; }
    std::vector<char*> args;
    // The pointers refer to the strings in argv, which outlive the spawn call; the list must end
    // with a null pointer.
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // A child that reads its input gets end of file at once instead of waiting for a terminal.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // Its own process group, so a time-out also ends what the child started.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    // Group 0 means a new group whose id is the child's own pid, which is what makes kill(-pid)
    // below reach it.
    posix_spawnattr_setpgroup(&attr, 0);

    pid_t pid = 0;
    // posix_spawn does not search PATH, and it returns the error number instead of setting errno.
    int rc = posix_spawn(&pid, argv[0].c_str(), &actions, &attr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) {
        out.error = std::strerror(rc);
        return out;
    }
    out.started = true;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSec);
    int status = 0;
    for (;;) {
        // With WNOHANG a result of 0 means still running, so the loop goes on to the stop checks.
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        if (done < 0 && errno != EINTR) { out.error = std::strerror(errno); return out; }
        bool late = std::chrono::steady_clock::now() >= deadline;
        bool stop = cancel && cancel->load();
        if (late || stop) {
            kill(-pid, SIGKILL);
            kill(pid, SIGKILL);
            // Reaps the killed child so that no zombie remains; a signal that interrupts the wait
            // just repeats it.
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
            out.timedOut = late;
            out.cancelled = !late && stop;
            return out;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // A child ended by a signal is reported the way shells do: signal 9 gives 137.
    if (WIFEXITED(status)) out.exitCode = WEXITSTATUS(status);
    else if (WIFSIGNALED(status)) out.exitCode = 128 + WTERMSIG(status);
    return out;
}

#endif

}  // namespace kovela::pipeline
