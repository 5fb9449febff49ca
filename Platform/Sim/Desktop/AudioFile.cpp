/*
 * Works out how long a WAV or AIFF recording plays from its headers, without decoding samples. The
 * first 12 bytes select the container, and with it the byte order and the parser. Both parsers
 * hand a callback to one chunk walker, which reads only the 8-byte chunk headers; the callback
 * reads the format fields it needs and ends the walk once it has both a format and sound data. An
 * unrecognised container, a failed read or a missing half gives no duration.
 */
#include "Platform/Sim/Desktop/AudioFile.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>

namespace lv::sim {

namespace {

// Each byte is widened before its shift: as a plain int, a top byte of 0x80 or more would not fit
// when shifted by 24.
std::uint32_t le32(const unsigned char* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}
std::uint16_t le16(const unsigned char* p) {
    return std::uint16_t(p[0] | p[1] << 8);
}
std::uint32_t be32(const unsigned char* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 |
           std::uint32_t(p[3]);
}
std::uint16_t be16(const unsigned char* p) {
    return std::uint16_t(p[0] << 8 | p[1]);
}

// The 80-bit extended float in which AIFF stores its sample rate.
double extended80(const unsigned char* p) {
    const int exponent = ((p[0] & 0x7F) << 8) | p[1];
    std::uint64_t mantissa = 0;
    for (int i = 2; i < 10; ++i)
        mantissa = mantissa << 8 | p[i];
    if (exponent == 0x7FFF) return 0;  // infinity or NaN: no usable rate
    // The mantissa has 63 fraction bits and the exponent a bias of 16383. For 44100 Hz the
    // exponent is 16398 and the mantissa 44100 * 2^48, so the scale is 2^-48 and the result 44100.
    const double value = std::ldexp(double(mantissa), exponent - 16383 - 63);
    return (p[0] & 0x80) ? -value : value;
}

bool readAt(std::ifstream& in, std::uint64_t offset, unsigned char* out, std::size_t n) {
    // An earlier read that ran past the end leaves the stream failed, and a seek would then do
    // nothing.
    in.clear();
    in.seekg(std::streamoff(offset));
    return bool(in.read(reinterpret_cast<char*>(out), std::streamsize(n)));
}

struct Chunk {
    char id[4];
    std::uint64_t size;    // as declared
    std::uint64_t offset;  // of its body
};

// Walks the chunks of a RIFF or IFF container; `visit` sees each one until it answers false.
template <typename Visit>
void walkChunks(std::ifstream& in, std::uint64_t fileSize, bool bigEndian, Visit visit) {
    std::uint64_t pos = 12;
    // A chunk needs its whole header in the file. This also keeps chunk.offset within fileSize, so
    // waveDuration can subtract it without wrapping.
    while (pos + 8 <= fileSize) {
        unsigned char header[8];
        if (!readAt(in, pos, header, 8)) return;
        Chunk chunk;
        std::memcpy(chunk.id, header, 4);
        chunk.size = bigEndian ? be32(header + 4) : le32(header + 4);
        chunk.offset = pos + 8;
        if (!visit(chunk)) return;
        // A 5-byte body at offset 20 puts the next header at 26. The sum is 64-bit, so a 32-bit
        // size cannot wrap it back.
        pos = chunk.offset + chunk.size + (chunk.size & 1);  // bodies are padded to even sizes
    }
}

std::optional<double> waveDuration(std::ifstream& in, std::uint64_t fileSize) {
    std::optional<double> bytesPerSecond;
    std::optional<std::uint64_t> dataBytes;
    walkChunks(in, fileSize, false, [&](const Chunk& c) {
        if (std::memcmp(c.id, "fmt ", 4) == 0 && c.size >= 16) {
            unsigned char f[16];
            if (!readAt(in, c.offset, f, 16)) return false;
            const std::uint16_t format = le16(f), channels = le16(f + 2), blockAlign = le16(f + 12),
                                bits = le16(f + 14);
            const std::uint32_t rate = le32(f + 4);
            const bool known = format == 1 || format == 3 || format == 0xFFFE;
            if (known && channels > 0 && rate > 0 && blockAlign > 0 && bits > 0)
                bytesPerSecond = double(rate) * blockAlign;
        } else if (std::memcmp(c.id, "data", 4) == 0) {
            // A truncated file plays what it holds.
            dataBytes = std::min<std::uint64_t>(c.size, fileSize - c.offset);
        }
        // The two chunks may come in either order. For 44100 Hz with 4-byte blocks, 352800 data
        // bytes at 176400 per second give 2 seconds.
        return !(bytesPerSecond && dataBytes);
    });
    if (!bytesPerSecond || !dataBytes) return std::nullopt;
    return double(*dataBytes) / *bytesPerSecond;
}

std::optional<double> aiffDuration(std::ifstream& in, std::uint64_t fileSize) {
    std::optional<double> seconds;
    bool soundData = false;
    walkChunks(in, fileSize, true, [&](const Chunk& c) {
        if (std::memcmp(c.id, "COMM", 4) == 0 && c.size >= 18) {
            unsigned char f[18];
            if (!readAt(in, c.offset, f, 18)) return false;
            const std::uint16_t channels = be16(f), bits = be16(f + 6);
            const double rate = extended80(f + 8);
            if (channels > 0 && bits > 0 && rate > 0 && std::isfinite(rate))
                seconds = double(be32(f + 2)) / rate;
        } else if (std::memcmp(c.id, "SSND", 4) == 0 && c.size >= 8) {
            // Only the presence of sound data counts here; the length comes from the frame count
            // in COMM, 88200 frames at 44100 Hz being 2 seconds.
            soundData = true;
        }
        return !(seconds && soundData);
    });
    if (!seconds || !soundData) return std::nullopt;
    return seconds;
}

}  // namespace

std::optional<double> audioFileDuration(const std::filesystem::path& file) {
    // With an error code these calls report a missing or unreadable path instead of throwing.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return std::nullopt;
    const std::uint64_t size = std::filesystem::file_size(file, ec);
    if (ec || size < 12) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    unsigned char head[12];
    if (!in || !in.read(reinterpret_cast<char*>(head), 12)) return std::nullopt;
    if (std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WAVE", 4) == 0)
        return waveDuration(in, size);
    if (std::memcmp(head, "FORM", 4) == 0 &&
        (std::memcmp(head + 8, "AIFF", 4) == 0 || std::memcmp(head + 8, "AIFC", 4) == 0))
        return aiffDuration(in, size);
    return std::nullopt;
}

}  // namespace lv::sim
