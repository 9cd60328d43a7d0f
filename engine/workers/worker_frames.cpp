/*
 * Turns a message into one frame and cuts whole frames back out of a byte stream that may arrive
 * in arbitrary pieces. A frame is a 4-byte header length, the JSON header, a 4-byte payload length
 * and the payload. FrameReader collects bytes in one buffer and moves a read position past each
 * frame it hands out. A bad length or header sets an error that stops feed() and next() for good,
 * since the start of the following frame can no longer be found.
 */
#include "worker_frames.h"

#include <cstdint>

namespace kovela::workers {

namespace {

// Lowest byte first: 300 is 0x012C and goes out as 2C 01 00 00.
void appendLength(std::string& out, std::size_t n) {
    auto v = static_cast<std::uint32_t>(n);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

std::uint32_t lengthAt(const std::string& s, std::size_t pos) {
    std::uint32_t v = 0;
    // Without the unsigned char step a byte of 0x80 or more could sign-extend and spoil the higher
    // bits.
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(static_cast<unsigned char>(s[pos + i])) << (8 * i);
    return v;
}

}  // namespace

std::string encodeFrame(const WorkerMessage& message) {
    std::string header = message.header.dump();
    std::string out;
    out.reserve(8 + header.size() + message.payload.size());
    appendLength(out, header.size());
    out += header;
    appendLength(out, message.payload.size());
    out += message.payload;
    return out;
}

void FrameReader::feed(const char* data, std::size_t size) {
    if (!m_error.empty()) return;
    if (m_pos > 0 && m_pos == m_buffer.size()) {
        m_buffer.clear();
        m_pos = 0;
    }
    m_buffer.append(data, size);
}

std::optional<WorkerMessage> FrameReader::next() {
    if (!m_error.empty()) return std::nullopt;
    std::size_t avail = m_buffer.size() - m_pos;
    if (avail < 4) return std::nullopt;
    std::size_t headerSize = lengthAt(m_buffer, m_pos);
    if (headerSize == 0 || headerSize > kMaxHeaderBytes) {
        m_error = "header length " + std::to_string(headerSize);
        return std::nullopt;
    }
    if (avail < 4 + headerSize + 4) return std::nullopt;
    std::size_t payloadSize = lengthAt(m_buffer, m_pos + 4 + headerSize);
    if (payloadSize > kMaxPayloadBytes) {
        m_error = "payload length " + std::to_string(payloadSize);
        return std::nullopt;
    }
    // Nothing is consumed until the frame is whole: a 2-byte header with a 3-byte payload needs 13
    // bytes.
    if (avail < 8 + headerSize + payloadSize) return std::nullopt;
    WorkerMessage message;
    message.header = nlohmann::json::parse(m_buffer.begin() + static_cast<std::ptrdiff_t>(m_pos + 4),
                                           m_buffer.begin() + static_cast<std::ptrdiff_t>(m_pos + 4 + headerSize),
                                           nullptr, false);
    if (message.header.is_discarded() || !message.header.is_object()) {
        m_error = "header is not a JSON object";
        return std::nullopt;
    }
    message.payload = m_buffer.substr(m_pos + 8 + headerSize, payloadSize);
    m_pos += 8 + headerSize + payloadSize;
    // Keep the buffer from growing with every message of a long-lived worker.
    if (m_pos > (1u << 20) && m_pos * 2 > m_buffer.size()) {
        m_buffer.erase(0, m_pos);
        m_pos = 0;
    }
    return message;
}

}  // namespace kovela::workers
