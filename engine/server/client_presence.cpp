/*
 * Finds the socket behind an HTTP request by walking the process's open descriptors, then polls
 * that descriptor to tell whether the peer has hung up. The constructor does the search once and
 * stores the result in m_fd; gone() only looks at that descriptor and consumes nothing from it.
 * Outside Linux both are stubs, so work is never cut short there.
 */
#include "server/client_presence.h"

#ifdef __linux__
#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <cstdlib>
#include <cstring>
#include <string>
#endif

namespace kovela::server {

#ifdef __linux__
namespace {

int portOf(const sockaddr_storage& a) {
    if (a.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(a).sin_port);
    if (a.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(a).sin6_port);
    return -1;
}

std::string addressOf(const sockaddr_storage& a) {
    char text[INET6_ADDRSTRLEN] = {};
    if (a.ss_family == AF_INET) inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(a).sin_addr, text, sizeof text);
    else if (a.ss_family == AF_INET6)
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6&>(a).sin6_addr, text, sizeof text);
    return text;
}

bool isConnection(int fd, const httplib::Request& req) {
    sockaddr_storage local{}, peer{};
    socklen_t localLen = sizeof local, peerLen = sizeof peer;
    // Files, pipes and other descriptors that are not sockets fail here.
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localLen) != 0) return false;
    // A listening socket shares the local port but has no peer, so it drops out here.
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerLen) != 0) return false;
    return portOf(local) == req.local_port && portOf(peer) == req.remote_port && addressOf(peer) == req.remote_addr;
}

}  // namespace

ClientPresence::ClientPresence(const httplib::Request& req) {
    if (req.remote_port <= 0 || req.local_port <= 0) return;
    DIR* dir = opendir("/proc/self/fd");
    if (!dir) return;
    while (dirent* e = readdir(dir)) {
        char* end = nullptr;
        long fd = std::strtol(e->d_name, &end, 10);
        // Skips "." and "..", which are not numbers, and the descriptor opened for this listing.
        if (end == e->d_name || *end != '\0' || fd == dirfd(dir)) continue;
        if (isConnection(static_cast<int>(fd), req)) {
            m_fd = static_cast<int>(fd);
            break;
        }
    }
    closedir(dir);
}

bool ClientPresence::gone() const {
    if (m_fd < 0) return false;
    pollfd p{m_fd, POLLIN | POLLRDHUP, 0};
    // A zero timeout makes this a snapshot: no event means the peer is connected and silent.
    if (poll(&p, 1, 0) <= 0) return false;
    if (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) return true;
    // Readable without a hang-up: a peer that closed shows as a read of zero.
    char byte;
    // Peeking leaves a following request's bytes in place for their real reader.
    return recv(m_fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
}

#else

ClientPresence::ClientPresence(const httplib::Request&) {}
bool ClientPresence::gone() const { return false; }

#endif

}  // namespace kovela::server
