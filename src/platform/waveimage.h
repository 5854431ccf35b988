#pragma once

// Reads the layout of a RIFF WAVE file held whole in memory. No Qt here: the
// player uses it, and so do tools and tests that only want to look at a file.
//
// The bytes are treated as untrusted. Every size read from the file is
// checked against the buffer before it is used, and anything that is not
// uncompressed integer PCM is refused rather than guessed at.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace morvessa {

struct WaveChunk {
    std::string id;         // four characters, e.g. "fmt ", "data", "LIST"
    std::size_t offset = 0; // of the chunk's body, from the start of the image
    std::size_t size = 0;   // of the body as declared, without the pad byte
};

struct WaveImage {
    std::uint16_t channels = 0;
    std::uint32_t sampleRate = 0;
    std::uint16_t bitsPerSample = 0; // 8 (unsigned), 16, 24 or 32 (signed)
    std::size_t dataOffset = 0;      // of the first sample, from the start of the image
    std::size_t dataSize = 0;        // in bytes, whole frames only
    std::vector<WaveChunk> chunks;   // every top-level chunk, in file order

    std::uint32_t bytesPerFrame() const { return static_cast<std::uint32_t>(channels) * (bitsPerSample / 8u); }
    std::size_t frameCount() const { return bytesPerFrame() == 0 ? 0 : dataSize / bytesPerFrame(); }
    double durationSeconds() const
    {
        return sampleRate == 0 ? 0.0 : static_cast<double>(frameCount()) / static_cast<double>(sampleRate);
    }

    // The first chunk with this id, if any.
    const WaveChunk* chunk(std::string_view id) const;

    static std::optional<WaveImage> parse(std::span<const std::byte> image);
    static std::optional<WaveImage> parse(const char* data, std::size_t size);
};

} // namespace morvessa
