/*
 * Searches a captured pixel rectangle for a colour and checksums it, reading every pixel through
 * PixelAt, which mirrors the column or row so that the walk starts at the corner the script named.
 * FindPixel walks row by row and ChecksumPixels column by column, both taking every step-th pixel.
 * Checksum keeps a running CRC-32 or Adler-32 state that is fed one byte at a time.
 */
#include "automation/pixel_scan.h"

#include <algorithm>
#include <array>

namespace korvex {

namespace {

// Built at compile time: entry n is byte n run through eight shift-and-xor steps, for the
// byte-at-a-time CRC update in Add.
constexpr std::array<uint32_t, 256> MakeCrcTable() {
    std::array<uint32_t, 256> table{};
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}
constexpr std::array<uint32_t, 256> kCrcTable = MakeCrcTable();

// Both checksums fed a byte at a time; `state` starts as the algorithm's
// initial value.
class Checksum {
public:
    explicit Checksum(ChecksumKind kind) : kind_(kind), state_(kind == ChecksumKind::Crc32 ? 0xFFFFFFFFu : 1u) {}

    void Add(uint8_t byte) {
        if (kind_ == ChecksumKind::Crc32) {
            state_ = kCrcTable[(state_ ^ byte) & 0xFF] ^ (state_ >> 8);
            return;
        }
        // Low half: the byte sum mod 65521, where one subtraction is enough because a stays below
        // 65521 and a byte is at most 255. High half: the sum of the low halves. Example: from
        // state 1, byte 65 gives a 66, b 66, state 0x00420042.
        uint32_t a = (state_ & 0xFFFF) + byte;
        if (a >= kAdlerModulus) a -= kAdlerModulus;
        uint32_t b = ((state_ >> 16) + a) % kAdlerModulus;
        state_ = (b << 16) | a;
    }

    // CRC-32 ends by inverting its state; Adler-32's state is the result as it stands.
    uint32_t Result() const { return kind_ == ChecksumKind::Crc32 ? state_ ^ 0xFFFFFFFFu : state_; }

private:
    static constexpr uint32_t kAdlerModulus = 65521;
    ChecksumKind kind_;
    uint32_t state_;
};

uint32_t PixelAt(const CapturedPixels& capture, int32_t column, int32_t row) {
    // Example: width 5 walked from the right maps column 0 to x 4 and column 4 to x 0.
    int32_t x = capture.fromRight ? capture.width - 1 - column : column;
    int32_t y = capture.fromBottom ? capture.height - 1 - row : row;
    // The index is computed in size_t, so a large y times width cannot overflow int32_t.
    return capture.pixels[static_cast<size_t>(y) * static_cast<size_t>(capture.width) + static_cast<size_t>(x)];
}

struct ChannelRange {
    int32_t low, high;
    bool Holds(uint32_t value) const { return static_cast<int32_t>(value) >= low && static_cast<int32_t>(value) <= high; }
};

ChannelRange RangeAround(uint32_t channel, int32_t shade) {
    // Example: channel 250 with shade 10 gives 240...255; the upper bound is clamped at 255.
    return {std::max(0, static_cast<int32_t>(channel) - shade), std::min(255, static_cast<int32_t>(channel) + shade)};
}

}  // namespace

std::optional<PixelOffset> FindPixel(const CapturedPixels& capture, int32_t color, int32_t shade, int32_t step) {
    shade = std::clamp(shade, 0, 255);
    step = std::max(step, 1);
    auto bits = static_cast<uint32_t>(color);
    // A positive colour is the script's 0xRRGGBB; a negative one is taken
    // as it is, in the system's blue-green-red order.
    uint32_t red = color > 0 ? (bits >> 16) & 0xFF : bits & 0xFF;
    uint32_t blue = color > 0 ? bits & 0xFF : (bits >> 16) & 0xFF;
    const ChannelRange r = RangeAround(red, shade), g = RangeAround((bits >> 8) & 0xFF, shade),
                       b = RangeAround(blue, shade);
    for (int32_t row = 0; row < capture.height; row += step) {
        for (int32_t column = 0; column < capture.width; column += step) {
            uint32_t pixel = PixelAt(capture, column, row);
            // Red is in bits 16–23 and blue in the low byte, so the red range is tested against
            // the high byte.
            if (b.Holds(pixel & 0xFF) && g.Holds((pixel >> 8) & 0xFF) && r.Holds((pixel >> 16) & 0xFF))
                return PixelOffset{column, row};
        }
    }
    return std::nullopt;
}

uint32_t ChecksumPixels(const CapturedPixels& capture, int32_t step, ChecksumKind kind) {
    step = std::max(step, 1);
    Checksum sum(kind);
    for (int32_t column = 0; column < capture.width; column += step) {
        // Columns are the outer loop, the opposite of FindPixel; changing this order changes every
        // checksum.
        for (int32_t row = 0; row < capture.height; row += step) {
            uint32_t pixel = PixelAt(capture, column, row);
            sum.Add(static_cast<uint8_t>(pixel >> 16));
            sum.Add(static_cast<uint8_t>(pixel >> 8));
            sum.Add(static_cast<uint8_t>(pixel));
        }
    }
    return sum.Result();
}

}  // namespace korvex
