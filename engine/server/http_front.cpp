#include "server/http_front.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kovela::server {

namespace {

using Clock = std::chrono::steady_clock;

// After refusing a request whose body is still coming, the connection is
// read and discarded this long before it is closed: closing at once would
// reset it, and the peer could lose the refusal it had not read yet.
constexpr std::chrono::milliseconds kDrainTime{2000};
constexpr std::chrono::milliseconds kSweepEvery{100};
// Descriptors kept free for files the handlers open (drawings, templates, exports).
constexpr std::size_t kSpareDescriptors = 256;

char lowerAsciiChar(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool sameNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lowerAsciiChar(a[i]) != lowerAsciiChar(b[i])) return false;
    return true;
}

std::string_view trimBlanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

struct Refusal {
    int status = 0;
    const char* reason = "";
    std::string detail;
};

// What the front needs from a request head: where its body ends and whether
// it may be read at all. The router parses the head again in full.
struct RequestHead {
    std::string method, target;
    std::size_t contentLength = 0;
    bool expectContinue = false;
    std::size_t expectBegin = 0, expectEnd = 0;  // the Expect line, removed before routing
};

bool parseLength(std::string_view v, std::size_t& out) {
    if (v.empty() || v.size() > 18) return false;
    std::size_t n = 0;
    for (char c : v) {
        if (c < '0' || c > '9') return false;
        n = n * 10 + static_cast<std::size_t>(c - '0');
    }
    out = n;
    return true;
}

// `head` ends with the blank line's "\r\n\r\n".
std::optional<Refusal> readHead(std::string_view head, std::size_t maxBody, RequestHead& out) {
    const Refusal bad{400, "Bad Request", "请求格式错误"};
    std::size_t eol = head.find("\r\n");
    std::string_view line = head.substr(0, eol);
    const std::size_t sp1 = line.find(' '), sp2 = line.rfind(' ');
    if (sp1 == std::string_view::npos || sp2 == sp1) return bad;
    out.method = std::string(line.substr(0, sp1));
    out.target = std::string(line.substr(sp1 + 1, sp2 - sp1 - 1));
    bool haveLength = false;
    std::size_t pos = eol + 2;
    while (pos < head.size()) {
        const std::size_t end = head.find("\r\n", pos);
        if (end == std::string_view::npos || end == pos) break;
        const std::string_view field = head.substr(pos, end - pos);
        const std::size_t colon = field.find(':');
        if (colon == std::string_view::npos) return bad;
        const std::string_view name = field.substr(0, colon), value = trimBlanks(field.substr(colon + 1));
        if (sameNoCase(name, "Transfer-Encoding")) {
            // The client always sends a length; a chunked body has no limit until it is read.
            return Refusal{411, "Length Required", "不接受分块传输的请求体：请用 Content-Length 发送"};
        }
        if (sameNoCase(name, "Content-Encoding") && !sameNoCase(value, "identity")) {
            // A few megabytes of gzip inflate to gigabytes.
            return Refusal{415, "Unsupported Media Type", "不接受压缩的请求体（Content-Encoding）"};
        }
        if (sameNoCase(name, "Content-Length")) {
            std::size_t n = 0;
            if (!parseLength(value, n) || (haveLength && n != out.contentLength)) return bad;
            haveLength = true;
            out.contentLength = n;
        }
        if (sameNoCase(name, "Expect")) {
            out.expectContinue = sameNoCase(value, "100-continue");
            out.expectBegin = pos;
            out.expectEnd = end + 2;
        }
        pos = end + 2;
    }
    if (out.contentLength > maxBody) {
        return Refusal{413, "Payload Too Large",
                       "请求体过大：上限 " + std::to_string(maxBody / (1024 * 1024)) + " MB"};
    }
    return std::nullopt;
}

std::string replyText(int status, const char* reason, const std::string& detail) {
    nlohmann::json body;
    body["detail"] = detail;
    const std::string text = body.dump();
    return "HTTP/1.1 " + std::to_string(status) + " " + reason +
           "\r\nContent-Type: application/json; charset=utf-8\r\nConnection: close\r\nContent-Length: " +
           std::to_string(text.size()) + "\r\n\r\n" + text;
}

// One request's bytes as the router's input; the reply goes to the socket.
class RequestStream final : public httplib::Stream {
public:
    RequestStream(int fd, std::string request, std::chrono::milliseconds writeStall)
        : m_fd(fd), m_request(std::move(request)), m_writeStall(writeStall) {}

    bool is_readable() const override { return m_pos < m_request.size(); }
    bool is_writable() const override { return true; }

    ssize_t read(char* ptr, size_t size) override {
        const std::size_t n = std::min(size, m_request.size() - m_pos);
        std::memcpy(ptr, m_request.data() + m_pos, n);
        m_pos += n;
        return static_cast<ssize_t>(n);
    }

    ssize_t write(const char* ptr, size_t size) override {
        std::size_t done = 0;
        while (done < size) {
            const ssize_t n = ::send(m_fd, ptr + done, size - done, MSG_NOSIGNAL);
            if (n > 0) {
                done += static_cast<std::size_t>(n);
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                pollfd p{m_fd, POLLOUT, 0};
                if (::poll(&p, 1, static_cast<int>(m_writeStall.count())) > 0) continue;
            }
            return -1;  // the peer went away or stopped reading
        }
        return static_cast<ssize_t>(done);
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override { address(false, ip, port); }
    void get_local_ip_and_port(std::string& ip, int& port) const override { address(true, ip, port); }
    socket_t socket() const override { return m_fd; }

private:
    void address(bool local, std::string& ip, int& port) const {
        sockaddr_in a{};
        socklen_t len = sizeof a;
        const int rc = local ? ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &len)
                             : ::getpeername(m_fd, reinterpret_cast<sockaddr*>(&a), &len);
        ip = "127.0.0.1";
        port = rc == 0 ? ntohs(a.sin_port) : 0;
    }

    int m_fd;
    std::string m_request;
    std::size_t m_pos = 0;
    std::chrono::milliseconds m_writeStall;
};

struct Conn {
    int fd = -1;
    std::string buf;
    std::size_t scanned = 0;                      // bytes searched for the end of the head
    std::size_t headEnd = std::string::npos;      // bytes of the head, once it is complete
    std::size_t total = 0;                        // bytes of the whole request, once the head is read
    RequestHead head;
    Clock::time_point deadline;
    Clock::time_point lastActive;
    bool busy = false;      // a worker has it
    bool draining = false;  // refused; reading what is still coming before closing
};

}  // namespace

// The event loop's state and its steps; a nested class, so it reads the
// front's limits and handlers directly.
struct HttpFront::Loop {
    explicit Loop(HttpFront& owner) : front(owner) {}

    HttpFront& front;
    int epoll = -1;
    int wake = -1;
    int spare = -1;  // a descriptor given up to accept-and-close when none are left
    std::size_t maxConnections = 0;
    std::unordered_map<int, std::unique_ptr<Conn>> conns;
    std::mutex returnedMutex;
    std::vector<std::pair<Conn*, bool>> returned;  // handed back by workers: keep alive?
    std::unique_ptr<httplib::ThreadPool> workers, quick;

    ~Loop() {
        for (auto& [fd, c] : conns) ::close(fd);
        if (epoll >= 0) ::close(epoll);
        if (wake >= 0) ::close(wake);
        if (spare >= 0) ::close(spare);
    }

    void start();
    void watch(int fd);
    void closeConn(Conn* c);
    void refuse(Conn* c, const Refusal& r);
    bool evictLongestIdle();
    void serveOne(Conn* c, std::string request);
    void advance(Conn* c);
    void onReadable(Conn* c, Clock::time_point now);
    void acceptAll(Clock::time_point now);
    void takeReturned(Clock::time_point now);
    void sweep(Clock::time_point now);
    void finish();
};

HttpFront::HttpFront(FrontLimits limits, Serve serve, IsQuick isQuick)
    : m_limits(limits), m_serve(std::move(serve)), m_isQuick(std::move(isQuick)), m_loop(std::make_unique<Loop>(*this)) {
    m_loop->epoll = ::epoll_create1(EPOLL_CLOEXEC);
    m_loop->wake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

HttpFront::~HttpFront() {
    stop();
    if (m_listenFd >= 0) ::close(m_listenFd);
}

int HttpFront::bind(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    const int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    socklen_t len = sizeof a;
    // The system's largest backlog: twenty pollers connecting at once overflow
    // a small one, and a dropped attempt waits a full second for the retry.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, SOMAXCONN) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        ::close(fd);
        return -1;
    }
    if (m_listenFd >= 0) ::close(m_listenFd);
    m_listenFd = fd;
    return ntohs(a.sin_port);
}

void HttpFront::stop() {
    m_stopping = true;
    if (m_loop && m_loop->wake >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] ssize_t n = ::write(m_loop->wake, &one, sizeof one);
    }
}

// Sizes the loop to the descriptors the system allows and starts the pools.
void HttpFront::Loop::start() {
    // Idle connections are descriptors: allow as many as the system lets us.
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = std::min<rlim_t>(files.rlim_max, 65536);
        ::setrlimit(RLIMIT_NOFILE, &files);
    }
    ::getrlimit(RLIMIT_NOFILE, &files);
    const std::size_t allowed = files.rlim_cur > kSpareDescriptors * 2 ? files.rlim_cur - kSpareDescriptors : 64;
    maxConnections = std::min(front.m_limits.maxConnections, allowed);
    spare = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    workers = std::make_unique<httplib::ThreadPool>(front.m_limits.workers);
    quick = std::make_unique<httplib::ThreadPool>(front.m_limits.quickWorkers);
}

void HttpFront::Loop::watch(int fd) {
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.fd = fd;
    ::epoll_ctl(epoll, EPOLL_CTL_ADD, fd, &ev);
}

void HttpFront::Loop::closeConn(Conn* c) {
    ::epoll_ctl(epoll, EPOLL_CTL_DEL, c->fd, nullptr);
    const int fd = c->fd;
    ::close(fd);
    conns.erase(fd);
}

// Sends a short refusal and keeps reading (and dropping) what still comes.
void HttpFront::Loop::refuse(Conn* c, const Refusal& r) {
    const std::string text = replyText(r.status, r.reason, r.detail);
    [[maybe_unused]] ssize_t n = ::send(c->fd, text.data(), text.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    ::shutdown(c->fd, SHUT_WR);
    c->buf.clear();
    c->buf.shrink_to_fit();
    c->draining = true;
    c->deadline = Clock::now() + kDrainTime;
}

bool HttpFront::Loop::evictLongestIdle() {
    Conn* oldest = nullptr;
    for (auto& [fd, c] : conns)
        if (!c->busy && (!oldest || c->lastActive < oldest->lastActive)) oldest = c.get();
    if (!oldest) return false;
    closeConn(oldest);
    return true;
}

// On a worker: serves the request, then hands the connection back to the loop.
void HttpFront::Loop::serveOne(Conn* c, std::string request) {
    bool keep = false;
    try {
        RequestStream stream(c->fd, std::move(request), front.m_limits.writeStall);
        bool closed = false;
        keep = front.m_serve(stream, front.m_stopping.load(), closed) && !closed;
    } catch (...) {
        keep = false;
    }
    {
        std::lock_guard lock(returnedMutex);
        returned.emplace_back(c, keep);
    }
    const std::uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(wake, &one, sizeof one);
}

// Hands a complete request to a worker, or refuses it from its head.
void HttpFront::Loop::advance(Conn* c) {
    const FrontLimits& limits = front.m_limits;
    if (c->draining || c->busy) return;
    if (c->headEnd == std::string::npos) {
        const std::size_t from = c->scanned > 3 ? c->scanned - 3 : 0;
        const std::size_t end = c->buf.find("\r\n\r\n", from);
        c->scanned = c->buf.size();
        if (end == std::string::npos) {
            if (c->buf.size() > limits.maxHeaderBytes)
                refuse(c, Refusal{431, "Request Header Fields Too Large", "请求头过大"});
            return;
        }
        c->headEnd = end + 4;
        c->head = RequestHead{};
        if (auto r = readHead(std::string_view(c->buf).substr(0, c->headEnd), limits.maxBodyBytes, c->head)) {
            refuse(c, *r);
            return;
        }
        if (c->head.expectEnd > c->head.expectBegin) {
            // Answered here, so the router must not answer it again.
            c->buf.erase(c->head.expectBegin, c->head.expectEnd - c->head.expectBegin);
            c->headEnd -= c->head.expectEnd - c->head.expectBegin;
            if (c->head.expectContinue && c->head.contentLength > 0) {
                static const char kContinue[] = "HTTP/1.1 100 Continue\r\n\r\n";
                [[maybe_unused]] ssize_t n =
                    ::send(c->fd, kContinue, sizeof kContinue - 1, MSG_NOSIGNAL | MSG_DONTWAIT);
            }
        }
        c->total = c->headEnd + c->head.contentLength;
    }
    if (c->buf.size() < c->total) return;
    std::string request = c->buf.substr(0, c->total);
    c->buf.erase(0, c->total);
    const bool isQuick = front.m_isQuick && front.m_isQuick(c->head.method, c->head.target);
    c->headEnd = std::string::npos;
    c->scanned = 0;
    c->total = 0;
    c->busy = true;
    ::epoll_ctl(epoll, EPOLL_CTL_DEL, c->fd, nullptr);
    (isQuick ? quick : workers)->enqueue([this, c, request = std::move(request)]() mutable {
        serveOne(c, std::move(request));
    });
}

void HttpFront::Loop::onReadable(Conn* c, Clock::time_point now) {
    const FrontLimits& limits = front.m_limits;
    char chunk[64 * 1024];
    const bool wasEmpty = c->buf.empty();
    const std::size_t cap = limits.maxHeaderBytes + limits.maxBodyBytes + sizeof chunk;
    // At most a megabyte per turn: a peer that never stops sending gets
    // its turn again, after everyone else's.
    for (int round = 0; round < 16; ++round) {
        const ssize_t n = ::recv(c->fd, chunk, sizeof chunk, 0);
        if (n > 0) {
            if (!c->draining) c->buf.append(chunk, static_cast<std::size_t>(n));
            if (!c->draining && (c->buf.size() >= cap || (c->total && c->buf.size() >= c->total))) break;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        closeConn(c);  // the peer closed, or the connection broke
        return;
    }
    if (c->draining) return;
    c->lastActive = now;
    // One deadline for the whole request, from its first byte: a peer that
    // trickles a byte a second gets no more time than one that stalls.
    if (wasEmpty && !c->buf.empty()) c->deadline = now + limits.requestTime;
    advance(c);
}

void HttpFront::Loop::acceptAll(Clock::time_point now) {
    const int listenFd = front.m_listenFd;
    for (;;) {
        int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            if (errno == EMFILE || errno == ENFILE) {
                if (evictLongestIdle()) continue;
                // Nothing to give up: take the connection with the spare
                // descriptor and close it, rather than leave it queued.
                if (spare >= 0) {
                    ::close(spare);
                    const int drop = ::accept(listenFd, nullptr, nullptr);
                    if (drop >= 0) ::close(drop);
                    spare = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
                }
            }
            return;
        }
        if (conns.size() >= maxConnections) evictLongestIdle();
        const int yes = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        auto c = std::make_unique<Conn>();
        c->fd = fd;
        c->lastActive = now;
        c->deadline = now + front.m_limits.idleTime;
        conns.emplace(fd, std::move(c));
        watch(fd);
    }
}

// Connections the workers are done with: closed, or watched again.
void HttpFront::Loop::takeReturned(Clock::time_point now) {
    std::uint64_t count = 0;
    [[maybe_unused]] ssize_t n = ::read(wake, &count, sizeof count);
    std::vector<std::pair<Conn*, bool>> back;
    {
        std::lock_guard lock(returnedMutex);
        back.swap(returned);
    }
    for (auto [c, keep] : back) {
        c->busy = false;
        if (!keep || front.m_stopping) {
            ::close(c->fd);
            conns.erase(c->fd);
            continue;
        }
        c->lastActive = now;
        c->deadline = now + (c->buf.empty() ? front.m_limits.idleTime : front.m_limits.requestTime);
        watch(c->fd);
        advance(c);  // a request that arrived behind the last one
    }
}

void HttpFront::Loop::sweep(Clock::time_point now) {
    std::vector<Conn*> late;
    for (auto& [fd, c] : conns)
        if (!c->busy && c->deadline <= now) late.push_back(c.get());
    for (Conn* c : late) {
        if (c->draining || c->buf.empty()) closeConn(c);
        else refuse(c, Refusal{408, "Request Timeout",
                               "请求超时：请求须在 " + std::to_string(front.m_limits.requestTime.count() / 1000) +
                                   " 秒内发完"});
    }
}

// Running handlers finish (they see the engine's stop), then every
// connection is closed.
void HttpFront::Loop::finish() {
    ::epoll_ctl(epoll, EPOLL_CTL_DEL, front.m_listenFd, nullptr);
    ::close(front.m_listenFd);
    front.m_listenFd = -1;
    workers->shutdown();
    quick->shutdown();
    {
        std::lock_guard lock(returnedMutex);
        returned.clear();
    }
    for (auto& [fd, c] : conns) ::close(fd);
    conns.clear();
}

bool HttpFront::run() {
    Loop& L = *m_loop;
    if (m_listenFd < 0 || L.epoll < 0 || L.wake < 0) return false;
    L.start();
    L.watch(m_listenFd);
    L.watch(L.wake);
    Clock::time_point lastSweep = Clock::now();
    std::vector<epoll_event> events(256);
    while (!m_stopping) {
        const int n = ::epoll_wait(L.epoll, events.data(), static_cast<int>(events.size()),
                                   static_cast<int>(kSweepEvery.count()));
        const Clock::time_point now = Clock::now();
        for (int i = 0; i < n; ++i) {
            const int fd = events[static_cast<std::size_t>(i)].data.fd;
            if (fd == m_listenFd) {
                L.acceptAll(now);
            } else if (fd == L.wake) {
                L.takeReturned(now);
            } else if (auto it = L.conns.find(fd); it != L.conns.end() && !it->second->busy) {
                L.onReadable(it->second.get(), now);
            }
        }
        if (now - lastSweep >= kSweepEvery) {
            L.sweep(now);
            lastSweep = now;
        }
    }
    L.finish();
    return true;
}

}  // namespace kovela::server
