#include "platform/waveimage.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace morvessa {

namespace {

constexpr std::uint16_t kFormatPcm = 0x0001;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;

// The tail shared by every KSDATAFORMAT_SUBTYPE_* GUID; the first two bytes
// carry the old-style format tag.
constexpr std::array<std::uint8_t, 14> kSubtypeTail = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                                       0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

class Reader {
public:
    explicit Reader(std::span<const std::byte> bytes)
        : bytes_(bytes)
    {
    }

    std::size_t size() const { return bytes_.size(); }
    // Callers check bounds before reading; these only assemble bytes.
    std::uint8_t u8(std::size_t at) const { return std::to_integer<std::uint8_t>(bytes_[at]); }
    std::uint16_t u16(std::size_t at) const { return static_cast<std::uint16_t>(u8(at) | (u8(at + 1) << 8)); }
    std::uint32_t u32(std::size_t at) const
    {
        return static_cast<std::uint32_t>(u16(at)) | (static_cast<std::uint32_t>(u16(at + 2)) << 16);
    }
    bool tagIs(std::size_t at, std::string_view tag) const
    {
        for (std::size_t i = 0; i < tag.size(); ++i)
            if (u8(at + i) != static_cast<std::uint8_t>(tag[i]))
                return false;
        return true;
    }
    std::string tag(std::size_t at) const
    {
        std::string s(4, '\0');
        for (std::size_t i = 0; i < 4; ++i)
            s[i] = static_cast<char>(u8(at + i));
        return s;
    }

private:
    std::span<const std::byte> bytes_;
};

struct Format {
    std::uint16_t channels;
    std::uint32_t sampleRate;
    std::uint16_t bitsPerSample;
};

std::optional<Format> readFormat(const Reader& r, std::size_t at, std::size_t size)
{
    if (size < 16)
        return std::nullopt;
    const std::uint16_t tag = r.u16(at);
    const Format f{r.u16(at + 2), r.u32(at + 4), r.u16(at + 14)};
    const std::uint16_t blockAlign = r.u16(at + 12);

    if (tag == kFormatExtensible) {
        // cbSize, validBits, channel mask, then the sub-format GUID.
        if (size < 40 || r.u16(at + 16) < 22)
            return std::nullopt;
        const std::uint16_t validBits = r.u16(at + 18);
        if (validBits > f.bitsPerSample || r.u16(at + 24) != kFormatPcm)
            return std::nullopt;
        for (std::size_t i = 0; i < kSubtypeTail.size(); ++i)
            if (r.u8(at + 26 + i) != kSubtypeTail[i])
                return std::nullopt;
    } else if (tag != kFormatPcm) {
        return std::nullopt;
    }

    if (f.channels == 0 || f.channels > 8)
        return std::nullopt;
    if (f.sampleRate == 0 || f.sampleRate > 768000)
        return std::nullopt;
    if (f.bitsPerSample != 8 && f.bitsPerSample != 16 && f.bitsPerSample != 24 && f.bitsPerSample != 32)
        return std::nullopt;
    if (blockAlign != f.channels * (f.bitsPerSample / 8))
        return std::nullopt;
    return f;
}

} // namespace

const WaveChunk* WaveImage::chunk(std::string_view id) const
{
    const auto it = std::find_if(chunks.begin(), chunks.end(), [&](const WaveChunk& c) { return c.id == id; });
    return it == chunks.end() ? nullptr : &*it;
}

std::optional<WaveImage> WaveImage::parse(const char* data, std::size_t size)
{
    if (data == nullptr)
        return std::nullopt;
    return parse(std::as_bytes(std::span(data, size)));
}

std::optional<WaveImage> WaveImage::parse(std::span<const std::byte> image)
{
    const Reader r(image);
    if (r.size() < 12 || !r.tagIs(0, "RIFF") || !r.tagIs(8, "WAVE"))
        return std::nullopt;

    // The RIFF size must agree with the buffer: a larger one means the file
    // was cut short. Bytes beyond it are not ours and are ignored.
    const std::size_t riffSize = r.u32(4);
    if (riffSize < 4 || riffSize > r.size() - 8)
        return std::nullopt;
    const std::size_t end = 8 + riffSize;

    WaveImage wave;
    std::optional<Format> format;
    bool haveData = false;
    std::size_t pos = 12;
    while (end - pos >= 8) {
        const std::size_t body = pos + 8;
        const std::size_t size = r.u32(pos + 4);
        if (size > end - body)
            return std::nullopt;
        wave.chunks.push_back({r.tag(pos), body, size});

        if (r.tagIs(pos, "fmt ")) {
            if (format)
                return std::nullopt; // two formats: which one would the samples be in?
            format = readFormat(r, body, size);
            if (!format)
                return std::nullopt;
        } else if (r.tagIs(pos, "data")) {
            if (haveData)
                return std::nullopt;
            haveData = true;
            wave.dataOffset = body;
            wave.dataSize = size;
        }

        // Odd-sized chunks are followed by a pad byte. Some writers leave it
        // off the very last chunk; that is harmless, so stop there.
        const std::size_t padded = size + (size & 1u);
        if (padded >= end - body)
            break;
        pos = body + padded;
    }

    if (!format || !haveData)
        return std::nullopt;
    wave.channels = format->channels;
    wave.sampleRate = format->sampleRate;
    wave.bitsPerSample = format->bitsPerSample;
    wave.dataSize -= wave.dataSize % wave.bytesPerFrame(); // a torn last frame is not played
    return wave;
}

} // namespace morvessa
