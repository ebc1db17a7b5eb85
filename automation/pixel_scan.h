// The work of PixelSearch and PixelChecksum on a captured rectangle. The
// capture is taken the right way round; a rectangle the script gave from
// right to left or bottom to top is walked in that direction instead, so the
// first match is the one nearest the corner the script started from. Pure:
// tested natively on buffers built by hand.
#pragma once

#include <cstdint>
#include <optional>

namespace korvex {

// 32-bit pixels, bytes blue, green, red, unused, rows from top to bottom.
struct CapturedPixels {
    const uint32_t* pixels = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    bool fromRight = false;   // walk each row from its right end
    bool fromBottom = false;  // walk the rows from the bottom
};

// Where a match is, counted in the walk's direction from its first corner.
struct PixelOffset {
    int32_t column = 0;
    int32_t row = 0;
};

// The first pixel, row by row and every `step`-th pixel and row (below 2:
// every one), whose red, green and blue each lie within `shade` (held to
// 0...255) of `color`: 0xRRGGBB when positive, else read as blue-green-red.
std::optional<PixelOffset> FindPixel(const CapturedPixels& capture, int32_t color, int32_t shade, int32_t step);

enum class ChecksumKind : uint8_t { Adler32, Crc32 };

// The checksum (CRC-32 with the reflected polynomial 0xEDB88320, or
// Adler-32) of the red, green and blue bytes of every `step`-th pixel of
// every `step`-th column, column by column from the top.
uint32_t ChecksumPixels(const CapturedPixels& capture, int32_t step, ChecksumKind kind);

}  // namespace korvex
