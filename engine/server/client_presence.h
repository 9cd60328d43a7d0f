#pragma once
// Whether the client that sent a request is still waiting for its reply. A
// long handler (an AI check making paid calls) asks this between steps, so it
// stops working for a client that gave up or closed. The HTTP library does
// not hand its socket to handlers; the connection is found among the
// process's sockets by its two addresses, which stay bound to it until the
// handler returns.

#include <httplib.h>

namespace kovela::server {

class ClientPresence {
public:
    explicit ClientPresence(const httplib::Request& req);
    // True once the client has closed or reset its connection. Always false
    // where the connection could not be found (then nothing is cut short).
    bool gone() const;
    bool found() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

}  // namespace kovela::server
