#pragma once
// The bytes of the workers' framed protocol (see worker_process.h): encoding a
// message, and taking messages out of a byte stream as it arrives.

#include "worker_process.h"

#include <cstddef>
#include <optional>
#include <string>

namespace kovela::workers {

// A header larger than this is not a header but a broken stream.
constexpr std::size_t kMaxHeaderBytes = 16u << 20;
// Page images of A0 at 300 dpi in RGB stay well below this.
constexpr std::size_t kMaxPayloadBytes = 1u << 30;

std::string encodeFrame(const WorkerMessage& message);

class FrameReader {
public:
    void feed(const char* data, std::size_t size);
    // The next whole message, if one has arrived; nothing once error() is set.
    std::optional<WorkerMessage> next();
    // Why the stream cannot be read on; empty while it is sound.
    const std::string& error() const { return m_error; }

private:
    std::string m_buffer;
    std::size_t m_pos = 0;
    std::string m_error;
};

}  // namespace kovela::workers
