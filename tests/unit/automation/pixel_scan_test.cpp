// PixelSearch and PixelChecksum on hand-made captures: walking directions,
// shade, step, and the two checksums against their published check values.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "automation/pixel_scan.h"

using namespace korvex;

namespace {

// Pixels as the capture holds them: 0x00RRGGBB.
constexpr uint32_t kWhite = 0xFFFFFF, kRed = 0xFF0000, kNearRed = 0xF0100A;

// 4 x 3: white but for red at (1,0) and (3,0), near-red at (0,2) and (2,2).
const std::vector<uint32_t> kPicture = {
    kWhite,   kRed,   kWhite,   kRed,    //
    kWhite,   kWhite, kWhite,   kWhite,  //
    kNearRed, kWhite, kNearRed, kWhite,
};

CapturedPixels Picture(bool fromRight = false, bool fromBottom = false) {
    return {kPicture.data(), 4, 3, fromRight, fromBottom};
}

struct SearchCase {
    CapturedPixels capture;
    int32_t color, shade, step;
    std::optional<std::pair<int32_t, int32_t>> found;  // column, row in the walk's direction
};

std::optional<std::pair<int32_t, int32_t>> Search(const SearchCase& c) {
    auto offset = FindPixel(c.capture, c.color, c.shade, c.step);
    if (!offset) return std::nullopt;
    return std::pair{offset->column, offset->row};
}

// The bytes of `text` as the red, green and blue of one column of pixels.
std::vector<uint32_t> BytesAsPixels(std::string_view text) {
    std::vector<uint32_t> pixels;
    for (size_t i = 0; i + 2 < text.size(); i += 3)
        pixels.push_back(uint32_t(uint8_t(text[i])) << 16 | uint32_t(uint8_t(text[i + 1])) << 8 | uint8_t(text[i + 2]));
    return pixels;
}

}  // namespace

TEST(PixelScanTest, FindsTheFirstMatchInTheWalksDirection) {
    const SearchCase cases[] = {
        {Picture(), 0xFF0000, 0, 1, std::pair{1, 0}},
        {Picture(true), 0xFF0000, 0, 1, std::pair{0, 0}},  // the right-most red of the first row
        {Picture(false, true), 0xFF0000, 0, 1, std::pair{1, 2}},
        {Picture(false, true), 0xFF0000, 16, 1, std::pair{0, 0}},  // near-red is within 16 of red
        {Picture(), 0xFF0000, 15, 1, std::pair{1, 0}},
        {Picture(), 0xF0100A, 0, 1, std::pair{0, 2}},
        {Picture(), 0xF0100A, -5, 1, std::pair{0, 2}},
        {Picture(), 0xF0100A, 300, 1, std::pair{0, 0}},  // shade 255 matches anything
        {Picture(), 0xFF0000, 0, 2, std::nullopt},        // columns 0 and 2 only
        {Picture(true), 0xFF0000, 0, 2, std::pair{0, 0}},
        {Picture(), 0x0000FF, 0, 1, std::nullopt},
        // A negative colour is already blue-green-red: -16 is 0xFFFFF0.
        {Picture(), -16, 15, 1, std::pair{0, 0}},
    };
    for (const SearchCase& c : cases)
        EXPECT_EQ(Search(c), c.found) << std::hex << c.color << " shade " << c.shade << " step " << c.step
                                      << " right " << c.capture.fromRight << " bottom " << c.capture.fromBottom;
}

TEST(PixelScanTest, ChecksumsMatchTheirCheckValues) {
    std::vector<uint32_t> column = BytesAsPixels("123456789");
    CapturedPixels capture{column.data(), 1, 3};
    EXPECT_EQ(ChecksumPixels(capture, 1, ChecksumKind::Crc32), 0xCBF43926u);
    EXPECT_EQ(ChecksumPixels(capture, 1, ChecksumKind::Adler32), 0x091E01DEu);
    // Adler-32's sums wrap at 65521: a long run of 0xFF bytes.
    std::vector<uint32_t> white(100000, 0xFFFFFF);
    CapturedPixels big{white.data(), 1000, 100};
    uint32_t a = 1, b = 0;
    for (int i = 0; i < 300000; ++i) {
        a = (a + 0xFF) % 65521;
        b = (b + a) % 65521;
    }
    EXPECT_EQ(ChecksumPixels(big, 1, ChecksumKind::Adler32), b << 16 | a);
}

TEST(PixelScanTest, ChecksumWalksColumnsWithTheStep) {
    // 2 x 2: the bytes fed are those of the top-left pixel, the bottom-left,
    // the top-right, the bottom-right; a step of 2 keeps only the first.
    std::vector<uint32_t> square = {0x010203, 0x070809, 0x040506, 0x0A0B0C};
    std::vector<uint32_t> columnOrder = BytesAsPixels("\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B\x0C");
    CapturedPixels walked{square.data(), 2, 2}, inOrder{columnOrder.data(), 1, 4}, first{square.data(), 1, 1};
    EXPECT_EQ(ChecksumPixels(walked, 1, ChecksumKind::Crc32), ChecksumPixels(inOrder, 1, ChecksumKind::Crc32));
    EXPECT_EQ(ChecksumPixels(walked, 2, ChecksumKind::Crc32), ChecksumPixels(first, 1, ChecksumKind::Crc32));
    // Walked from the right, the right column comes first.
    CapturedPixels mirrored{square.data(), 2, 2, true};
    EXPECT_NE(ChecksumPixels(mirrored, 1, ChecksumKind::Crc32), ChecksumPixels(walked, 1, ChecksumKind::Crc32));
}
