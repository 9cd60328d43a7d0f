/*
 * Runs a child process and exchanges framed messages with it, one request and one reply at a time,
 * under a lock held for the whole call. A call starts a process if none is alive, waits for its
 * ready message, writes the request and reads until a whole reply has come. One poll loop serves
 * these waits, watching the deadline and the cancel flag while it empties the child's stderr. A
 * timeout, cancel, crash or malformed reply during the exchange ends the process, so a late reply
 * cannot be taken for the answer to the next request. On Windows each call throws CannotStart.
 */
#include "worker_process.h"

#include "worker_frames.h"

#include <cerrno>
#include <cstring>
#include <thread>

#if !defined(_WIN32)
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
extern char** environ;
#endif

namespace kovela::workers {

#if defined(_WIN32)

struct WorkerProcess::Impl {
    WorkerSetup setup;
    int starts = 0;
};

WorkerProcess::WorkerProcess(WorkerSetup setup) : m_impl(std::make_unique<Impl>()) { m_impl->setup = std::move(setup); }
WorkerProcess::~WorkerProcess() = default;
WorkerMessage WorkerProcess::call(const WorkerMessage&, std::chrono::milliseconds, const std::atomic<bool>*) {
    throw WorkerError(WorkerFault::CannotStart, m_impl->setup.name + " worker: not supported on this system");
}
void WorkerProcess::restart() {}
bool WorkerProcess::running() const { return false; }
int WorkerProcess::starts() const { return m_impl->starts; }

#else

namespace {

using Clock = std::chrono::steady_clock;

// How often a wait looks at the caller's cancel flag.
constexpr std::chrono::milliseconds kCancelTick{50};
// How long a worker whose input was closed may take to leave on its own.
constexpr std::chrono::milliseconds kGraceOnEnd{1000};
// The last bytes of the worker's standard error kept for messages.
constexpr std::size_t kStderrKept = 2000;

std::string exitText(int status) {
    if (WIFEXITED(status)) return "exited with status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return std::string("killed by signal ") + std::to_string(WTERMSIG(status));
    return "ended";
}

// The -1 makes a second close harmless; the old number may by then belong to another open file.
void closeFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

}  // namespace

// The methods take no lock themselves: the WorkerProcess members lock the mutex first and hold it
// throughout.
struct WorkerProcess::Impl {
    WorkerSetup setup;
    mutable std::mutex mutex;
    // -1 when no child is waiting to be reaped. It is reset as soon as the child is reaped,
    // because the system may give the number to another process.
    pid_t pid = -1;
    int toChild = -1;    // our end of the child's stdin (a socket: writes never raise SIGPIPE)
    int fromChild = -1;  // the child's stdout
    int errChild = -1;   // the child's stderr, drained while we wait
    std::string stderrTail;
    FrameReader reader;
    int starts = 0;
    std::string exitNote;  // how the last process ended, once reaped

    // Outcome of one wait on the child's output.
    enum class Wait { Ready, Deadline, Cancel };

    // Relies on errChild being non-blocking: the loop reads until the pipe is empty, and a
    // blocking read would hang there. If nobody emptied the pipe, a talkative child would block on
    // a full one and its reply would not come.
    void drainStderr() {
        if (errChild < 0) return;
        char buf[4096];
        for (;;) {
            ssize_t n = ::read(errChild, buf, sizeof buf);
            if (n > 0) {
                stderrTail.append(buf, static_cast<std::size_t>(n));
                // With 1900 bytes held and 300 added, the oldest 200 go.
                if (stderrTail.size() > kStderrKept) stderrTail.erase(0, stderrTail.size() - kStderrKept);
                continue;
            }
            // Left open after its end, the pipe would make every poll return at once.
            if (n == 0) closeFd(errChild);
            break;  // EAGAIN, EOF or error
        }
    }

    // Waits until fd is ready for `events`, the deadline passes or cancel is set,
    // draining stderr meanwhile.
    Wait waitFor(int fd, short events, Clock::time_point deadline, const std::atomic<bool>* cancel) {
        for (;;) {
            if (cancel && cancel->load()) return Wait::Cancel;
            auto now = Clock::now();
            if (now >= deadline) return Wait::Deadline;
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
            // The added 1 keeps the loop from spinning near the deadline: 0.4 ms left is cut to 0
            // and waits 1 ms, while 200 ms left waits 51.
            int wait = static_cast<int>(std::min(left, kCancelTick).count()) + 1;
            pollfd fds[2] = {{fd, events, 0}, {errChild, POLLIN, 0}};
            int n = ::poll(fds, errChild >= 0 ? 2 : 1, wait);
            if (n < 0 && errno != EINTR) return Wait::Ready;  // let the read or write report it
            if (n <= 0) continue;
            if (errChild >= 0 && fds[1].revents) drainStderr();
            // Poll also reports hang-ups and errors that were not asked for, so a dead child
            // counts as Ready and the following read or send finds out.
            if (fds[0].revents) return Wait::Ready;
        }
    }

    // The line of the worker's standard error that says why it failed: the
    // last error line (nodejs ends an uncaught error with its own version
    // line, which says nothing), else the last line.
    std::string stderrSummary() {
        drainStderr();
        std::vector<std::string> lines;
        std::size_t at = 0;
        while (at < stderrTail.size()) {
            std::size_t end = stderrTail.find('\n', at);
            if (end == std::string::npos) end = stderrTail.size();
            std::string line = stderrTail.substr(at, end - at);
            while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
            if (line.find_first_not_of(" \t") != std::string::npos && line.rfind("Node.js v", 0) != 0)
                lines.push_back(line);
            at = end + 1;
        }
        // An empty result lets the callers append it without a check.
        if (lines.empty()) return {};
        std::string s = lines.back();
        // Searched from the newest line back: for "TypeError: x", then "at f", then the version
        // line, the result is "TypeError: x".
        for (auto it = lines.rbegin(); it != lines.rend(); ++it)
            if (it->find("Error") != std::string::npos) {
                s = *it;
                break;
            }
        if (s.size() > 300) s = s.substr(0, 300);
        return ": " + s;
    }

    // Ends the child and clears everything tied to it, so the next call starts afresh. With force
    // it is killed at once, otherwise it first gets kGraceOnEnd to leave.
    void reap(bool force) {
        if (pid <= 0) return;
        // The child sees the end of its input, which is its cue to leave.
        closeFd(toChild);
        int status = 0;
        pid_t done = 0;
        if (!force) {
            auto until = Clock::now() + kGraceOnEnd;
            while ((done = ::waitpid(pid, &status, WNOHANG)) == 0 && Clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // Reached with no exit seen, either by force or after the grace time. The negative pid
        // addresses the whole process group that start() set up.
        if (done != pid) {
            ::kill(-pid, SIGKILL);
            ::kill(pid, SIGKILL);
            // A signal may interrupt the wait; giving up then would leave a zombie behind.
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
        }
        exitNote = exitText(status);
        pid = -1;
        closeFd(fromChild);
        // The child's last words can still sit in the pipe after it has ended, so they are read
        // before it is closed.
        drainStderr();
        closeFd(errChild);
        // Half a frame from the old process must not be joined to the output of the next.
        reader = FrameReader();
    }

    // True while the child has not exited; reaps it when it has.
    bool alive() {
        if (pid <= 0) return false;
        int status = 0;
        // This check also reaps a child that has exited, so the same clean-up as in reap() has to
        // follow here.
        pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == 0) return true;
        exitNote = exitText(status);
        pid = -1;
        closeFd(toChild);
        closeFd(fromChild);
        drainStderr();
        closeFd(errChild);
        reader = FrameReader();
        return false;
    }

    [[noreturn]] void fail(WorkerFault fault, const std::string& what) {
        // Other faults kill at once, since a worker still busy with a request may not notice that
        // its input was closed.
        bool graceful = fault == WorkerFault::Crashed;
        reap(!graceful);
        throw WorkerError(fault, setup.name + " worker: " + what);
    }

    // Reads one message, or throws; `starting` turns every fault into CannotStart.
    WorkerMessage readMessage(Clock::time_point deadline, const std::atomic<bool>* cancel, bool starting) {
        auto fault = [&](WorkerFault f) { return starting ? WorkerFault::CannotStart : f; };
        for (;;) {
            // Bytes already buffered are tried before waiting; a whole message among them would
            // otherwise sit there until the deadline.
            if (auto message = reader.next()) return *message;
            if (!reader.error().empty()) fail(fault(WorkerFault::Protocol), "malformed reply (" + reader.error() + ")");
            Wait w = waitFor(fromChild, POLLIN, deadline, cancel);
            // A cancel stays Cancelled even during a start, so the caller can tell it from a
            // failed one.
            if (w == Wait::Cancel) fail(WorkerFault::Cancelled, "cancelled");
            if (w == Wait::Deadline)
                fail(fault(WorkerFault::TimedOut), starting ? "no ready message in time" : "no reply in time");
            char buf[65536];
            ssize_t n = ::read(fromChild, buf, sizeof buf);
            // The pipe is non-blocking, so a wake-up without data goes back to the timed wait.
            if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            if (n <= 0) {
                std::string why = stderrSummary();
                // Must come before the message is built, because it sets exitNote. The text then
                // reads like "worker exited with status 1: TypeError: x".
                reap(false);
                throw WorkerError(fault(WorkerFault::Crashed), setup.name + " worker " + exitNote + why);
            }
            reader.feed(buf, static_cast<std::size_t>(n));
        }
    }

    void writeAll(const std::string& bytes, Clock::time_point deadline, const std::atomic<bool>* cancel) {
        std::size_t done = 0;
        while (done < bytes.size()) {
            Wait w = waitFor(toChild, POLLOUT, deadline, cancel);
            if (w == Wait::Cancel) fail(WorkerFault::Cancelled, "cancelled");
            if (w == Wait::Deadline) fail(WorkerFault::TimedOut, "request not taken in time");
            // A send may take only part: if 60000 of 100000 bytes go out, the next round sends
            // from offset 60000. MSG_DONTWAIT keeps a full socket from blocking past the deadline,
            // and MSG_NOSIGNAL turns a vanished reader into an error code.
            ssize_t n = ::send(toChild, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            if (n < 0) {
                std::string why = stderrSummary();
                reap(false);
                throw WorkerError(WorkerFault::Crashed, setup.name + " worker " + exitNote + why);
            }
            done += static_cast<std::size_t>(n);
        }
    }

    // Expects that no child is alive, as call() checks beforehand. Returns once the child has sent
    // its ready message; on failure it throws and leaves no process behind.
    void start(const std::atomic<bool>* cancel) {
        if (setup.argv.empty() || setup.argv[0].empty())
            throw WorkerError(WorkerFault::CannotStart, setup.name + " worker: no runtime found");
        int in[2] = {-1, -1};
        int out[2] = {-1, -1};
        int err[2] = {-1, -1};
        auto closeAll = [&] {
            for (int* p : {in, out, err}) {
                closeFd(p[0]);
                closeFd(p[1]);
            }
        };
        // Close-on-exec keeps these ends out of children started by other threads. A stray copy of
        // our stdin end would stop this child from seeing its input close.
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, in) != 0 || ::pipe2(out, O_CLOEXEC) != 0 ||
            ::pipe2(err, O_CLOEXEC) != 0) {
            // Saved first, because closing may overwrite errno.
            int e = errno;
            closeAll();
            throw WorkerError(WorkerFault::CannotStart, setup.name + " worker: " + std::strerror(e));
        }
        std::vector<char*> args;
        for (const auto& a : setup.argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The duplicates do not inherit the close-on-exec flag, so the child keeps these three
        // while the originals close.
        posix_spawn_file_actions_adddup2(&actions, in[1], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
        posix_spawnattr_t attr;
        posix_spawnattr_init(&attr);
        // Its own process group, so ending it also ends whatever it started; the
        // default signal mask and dispositions, whatever this thread has set.
        sigset_t none;
        sigemptyset(&none);
        sigset_t all;
        sigfillset(&all);
        posix_spawnattr_setsigmask(&attr, &none);
        posix_spawnattr_setsigdefault(&attr, &all);
        // The attribute values set above and below take effect only with their flags.
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
        // Group 0 makes the child leader of a group numbered like its pid, which reap() relies on.
        posix_spawnattr_setpgroup(&attr, 0);
        pid_t child = -1;
        // Does not search PATH, so argv[0] has to be a path. The error comes back as the result,
        // not in errno.
        int rc = ::posix_spawn(&child, setup.argv[0].c_str(), &actions, &attr, args.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attr);
        // The child's ends must be closed here too: while we held the write end of its stdout, its
        // exit would not show as end of file.
        closeFd(in[1]);
        closeFd(out[1]);
        closeFd(err[1]);
        if (rc != 0) {
            closeAll();
            throw WorkerError(WorkerFault::CannotStart,
                              setup.name + " worker: cannot run " + setup.argv[0] + ": " + std::strerror(rc));
        }
        pid = child;
        toChild = in[0];
        fromChild = out[0];
        errChild = err[0];
        ::fcntl(errChild, F_SETFL, ::fcntl(errChild, F_GETFL) | O_NONBLOCK);
        ::fcntl(fromChild, F_SETFL, ::fcntl(fromChild, F_GETFL) | O_NONBLOCK);
        stderrTail.clear();
        reader = FrameReader();
        // Counted before the ready message, so a process that fails to get ready counts as well.
        ++starts;
        WorkerMessage ready = readMessage(Clock::now() + setup.startTimeout, cancel, true);
        if (!ready.header.is_object() || ready.header.value("ready", false) != true) {
            std::string what = ready.header.is_object() && ready.header.contains("error")
                                   ? ready.header["error"].dump()
                                   : "its first message is not a ready message";
            fail(WorkerFault::CannotStart, what);
        }
    }
};

WorkerProcess::WorkerProcess(WorkerSetup setup) : m_impl(std::make_unique<Impl>()) { m_impl->setup = std::move(setup); }

WorkerProcess::~WorkerProcess() {
    std::lock_guard lock(m_impl->mutex);
    // Taking the lock first lets a running call finish; the worker then gets its grace time.
    m_impl->reap(false);
}

WorkerMessage WorkerProcess::call(const WorkerMessage& request, std::chrono::milliseconds timeout,
                                  const std::atomic<bool>* cancel) {
    std::lock_guard lock(m_impl->mutex);
    Impl& d = *m_impl;
    // Checked before anything is sent, so an idle process survives this cancel.
    if (cancel && cancel->load()) throw WorkerError(WorkerFault::Cancelled, d.setup.name + " worker: cancelled");
    // A process that died while idle is replaced before the request is sent.
    if (!d.alive()) d.start(cancel);
    if (timeout.count() <= 0) timeout = d.setup.requestTimeout;
    // One deadline covers writing and reading: of 5000 ms, a write that takes 1000 leaves 4000 for
    // the reply. The start has its own timeout and is not counted.
    auto deadline = Clock::now() + timeout;
    d.writeAll(encodeFrame(request), deadline, cancel);
    WorkerMessage reply = d.readMessage(deadline, cancel, false);
    // An error reply is still a whole frame, so the stream stays in step and the process is kept
    // for the next call.
    if (reply.header.is_object() && reply.header.contains("error")) {
        const auto& e = reply.header["error"];
        throw WorkerError(WorkerFault::Refused, d.setup.name + " worker: " + (e.is_string() ? e.get<std::string>() : e.dump()));
    }
    return reply;
}

void WorkerProcess::restart() {
    std::lock_guard lock(m_impl->mutex);
    // Only ends the process; the next call() starts a new one.
    m_impl->reap(false);
}

bool WorkerProcess::running() const {
    std::lock_guard lock(m_impl->mutex);
    // May reap a child that has exited, even though the method is const.
    return m_impl->alive();
}

int WorkerProcess::starts() const {
    std::lock_guard lock(m_impl->mutex);
    return m_impl->starts;
}

#endif

}  // namespace kovela::workers
