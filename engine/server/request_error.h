#pragma once
// A request the engine refuses: the message is shown to the user as the reply's
// "detail", so it names the problem in words a user can act on.

#include <stdexcept>
#include <string>

namespace kovela::server {

class RequestError : public std::runtime_error {
public:
    explicit RequestError(const std::string& detail, int status = 400)
        : std::runtime_error(detail), m_status(status) {}
    int status() const { return m_status; }

private:
    int m_status;
};

}  // namespace kovela::server
