// WriteEncodedText: the write side of a TextFile. Nothing waits in a buffer
// of ours: the text is encoded a slice at a time and every slice goes to the
// system within the call, so a write that reports success is in the file
// even if the process is killed next, and one the system refuses is known at
// once. A text of up to a slice, an ordinary line with its break, goes out in
// a single write, so lines appended by several writers at once stay whole; a
// longer one is never held a second time whole in encoded form.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/platform.h"

namespace korvex {

enum class TextEncoding;  // source/text_file.h

// Units encoded and written at a time.
inline constexpr size_t kWriteSliceUnits = size_t{1} << 20;

// Writes `text` and then `end` (a line break, or nothing) in `encoding`:
// ANSI and UTF-8 through the system's converters, UTF-16 unit by unit.
// Returns the bytes written, or -1 when the system refused some of them
// (the slices before may be in the file).
int64_t WriteEncodedText(platform::File& file, std::u16string_view text, std::u16string_view end, TextEncoding encoding);

}  // namespace korvex
