// The pixel built-ins: PIXELGETCOLOR, PIXELSEARCH and PIXELCHECKSUM. They
// read the screen as it is shown; coordinates are relative to the given
// window (else the foreground window) as Opt("PixelCoordMode") says.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>

#include "automation/pixel_scan.h"
#include "automation/screen_coordinates.h"
#include "interp/builtin_table.h"
#include "interp/interpreter.h"

namespace korvex {

namespace {

// The largest capture: 8192 x 8192 pixels, 256 MiB. A rectangle from a
// script can name billions of pixels; it fails as "nothing found" instead.
constexpr int64_t kMaxCapturePixels = int64_t{1} << 26;

// Argument `index` names the window when it is one; else the foreground
// window does.
HWND WindowArgument(const ArgumentList& arguments, size_t index) {
    if (index < arguments.size()) {
        auto window = reinterpret_cast<HWND>(static_cast<uintptr_t>(arguments[index].ToPointer()));
        if (window && IsWindow(window)) return window;
    }
    return GetForegroundWindow();
}

struct FreeDeleter {
    void operator()(uint32_t* pixels) const { std::free(pixels); }
};

// A rectangle of the screen in 32-bit pixels, and the corner the script
// named first: a scan starts there.
struct Capture {
    std::unique_ptr<uint32_t, FreeDeleter> buffer;
    CapturedPixels pixels;
    int64_t firstX = 0, firstY = 0;  // in the script's coordinates
    int64_t StepX() const { return pixels.fromRight ? -1 : 1; }
    int64_t StepY() const { return pixels.fromBottom ? -1 : 1; }
};

bool FitsScreen(int64_t value) { return value >= INT32_MIN && value <= INT32_MAX; }

// Copies the screen's pixels through a bitmap of the rectangle's size. Fails
// (nullopt) when the rectangle is too large, the memory or a GDI object
// cannot be had, or the copy fails.
std::optional<Capture> CaptureRectangle(int32_t left, int32_t top, int32_t right, int32_t bottom, POINT origin) {
    Capture capture;
    capture.firstX = left;
    capture.firstY = top;
    capture.pixels.fromRight = right < left;
    capture.pixels.fromBottom = bottom < top;
    const int64_t x = int64_t{std::min(left, right)} + origin.x, y = int64_t{std::min(top, bottom)} + origin.y;
    const int64_t width = std::abs(int64_t{right} - left) + 1, height = std::abs(int64_t{bottom} - top) + 1;
    // Each side first: two sides of 2^32 pixels would overflow their product.
    if (width > kMaxCapturePixels || height > kMaxCapturePixels || width * height > kMaxCapturePixels ||
        !FitsScreen(x) || !FitsScreen(y))
        return std::nullopt;
    // malloc, not new: a failed allocation must fail this call, not the run.
    capture.buffer.reset(static_cast<uint32_t*>(std::malloc(static_cast<size_t>(width * height) * 4)));
    if (!capture.buffer) return std::nullopt;
    capture.pixels.pixels = capture.buffer.get();
    capture.pixels.width = static_cast<int32_t>(width);
    capture.pixels.height = static_cast<int32_t>(height);

    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, capture.pixels.width, capture.pixels.height);
    bool copied = false;
    if (memory && bitmap) {
        HGDIOBJ previous = SelectObject(memory, bitmap);
        copied = BitBlt(memory, 0, 0, capture.pixels.width, capture.pixels.height, screen, static_cast<int>(x),
                        static_cast<int>(y), SRCCOPY) != FALSE;
        SelectObject(memory, previous);
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = capture.pixels.width;
        info.bmiHeader.biHeight = -capture.pixels.height;  // top row first
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        copied = copied && GetDIBits(memory, bitmap, 0, static_cast<UINT>(capture.pixels.height), capture.buffer.get(),
                                     &info, DIB_RGB_COLORS) == capture.pixels.height;
    }
    if (bitmap) DeleteObject(bitmap);
    if (memory) DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    if (!copied) return std::nullopt;
    return capture;
}

POINT PixelOrigin(Interpreter& interp, const ArgumentList& arguments, size_t windowIndex) {
    return CoordinateOrigin(interp.Options().pixelCoordMode, WindowArgument(arguments, windowIndex));
}

int PixelGetColorBuiltin(Interpreter& interp, ArgumentList& arguments, Variant& result) {
    POINT origin = PixelOrigin(interp, arguments, 2);
    const int64_t x = int64_t{arguments[0].ToInt32()} + origin.x, y = int64_t{arguments[1].ToInt32()} + origin.y;
    COLORREF color = CLR_INVALID;
    if (FitsScreen(x) && FitsScreen(y)) {
        HDC screen = GetDC(nullptr);
        color = GetPixel(screen, static_cast<int>(x), static_cast<int>(y));
        ReleaseDC(nullptr, screen);
    }
    // A pixel that cannot be read is no colour, least of all white.
    if (color == CLR_INVALID) {
        result.SetInt32(-1);
        interp.SetErrorValue(1);
        return 0;
    }
    result.SetInt32(static_cast<int32_t>(GetRValue(color) << 16 | GetGValue(color) << 8 | GetBValue(color)));
    return 0;
}

int PixelSearchBuiltin(Interpreter& interp, ArgumentList& arguments, Variant& result) {
    std::optional<Capture> capture =
        CaptureRectangle(arguments[0].ToInt32(), arguments[1].ToInt32(), arguments[2].ToInt32(),
                         arguments[3].ToInt32(), PixelOrigin(interp, arguments, 7));
    std::optional<PixelOffset> found;
    if (capture)
        found = FindPixel(capture->pixels, arguments[4].ToInt32(), IntArgument(arguments, 5, 0),
                          IntArgument(arguments, 6, 1));
    if (!found) {
        result.SetInt32(0);
        interp.SetErrorValue(1);
        return 0;
    }
    SetPointResult(result, capture->firstX + capture->StepX() * found->column,
                   capture->firstY + capture->StepY() * found->row);
    return 0;
}

int PixelChecksumBuiltin(Interpreter& interp, ArgumentList& arguments, Variant& result) {
    std::optional<Capture> capture =
        CaptureRectangle(arguments[0].ToInt32(), arguments[1].ToInt32(), arguments[2].ToInt32(),
                         arguments[3].ToInt32(), PixelOrigin(interp, arguments, 5));
    ChecksumKind kind = IntArgument(arguments, 6, 0) == 1 ? ChecksumKind::Crc32 : ChecksumKind::Adler32;
    result.SetDouble(capture ? ChecksumPixels(capture->pixels, IntArgument(arguments, 4, 1), kind) : 0);
    return 0;
}

constexpr BuiltinRow kPixelBuiltins[] = {
    {u"PIXELCHECKSUM", 4, 7, PixelChecksumBuiltin},
    {u"PIXELGETCOLOR", 2, 3, PixelGetColorBuiltin},
    {u"PIXELSEARCH", 5, 8, PixelSearchBuiltin},
};

}  // namespace

BuiltinFamily PixelBuiltins() { return kPixelBuiltins; }

}  // namespace korvex
