// The clipboard as text: CLIPGET and CLIPPUT.
#include <windows.h>
#include <shellapi.h>

#include <cstring>
#include <string>

#include "interp/builtin_table.h"
#include "interp/interpreter.h"
#include "platform/platform.h"
#include "platform/win32/wide_text.h"

namespace korvex {

namespace {

// Holds the clipboard open for one built-in call.
class OpenedClipboard {
public:
    // OpenClipboard(nullptr) ties the clipboard to no window. The destructor closes it only when
    // this call opened it, so every early return in the built-ins below leaves it closed.
    OpenedClipboard() : open_(OpenClipboard(nullptr) != FALSE) {}
    ~OpenedClipboard() {
        if (open_) CloseClipboard();
    }
    OpenedClipboard(const OpenedClipboard&) = delete;
    OpenedClipboard& operator=(const OpenedClipboard&) = delete;
    bool IsOpen() const { return open_; }

private:
    bool open_;
};

// The locked bytes of a global memory block, bounded by its size: another
// program put them there, so their terminator is not to be trusted.
class LockedBlock {
public:
    // When GlobalLock fails, data_ is null and the size is taken as 0, so readers see no bytes.
    // GlobalSize gives the whole block, which may be larger than the text it holds.
    explicit LockedBlock(HANDLE block) : block_(block), data_(GlobalLock(block)), size_(data_ ? GlobalSize(block) : 0) {}
    ~LockedBlock() {
        if (data_) GlobalUnlock(block_);
    }
    LockedBlock(const LockedBlock&) = delete;
    LockedBlock& operator=(const LockedBlock&) = delete;

    const void* Data() const { return data_; }
    size_t Size() const { return size_; }

private:
    HANDLE block_;
    void* data_;
    size_t size_;
};

// Error values CLIPGET reports through the interpreter; the result is then an empty text.
enum ClipGetError : int32_t { kClipEmpty = 1, kClipNoText = 2, kClipUnreadable = 3, kClipUnlockable = 4 };

// The length in units is the block size divided by two, rounded down, and the text stops at the
// first NUL or at the block's end. For example, a 10-byte block holding "ab", a NUL and other
// units gives 5 units, the NUL is found at 2, and the result is "ab".
Text UnicodeText(const LockedBlock& block) {
    auto units = static_cast<const char16_t*>(block.Data());
    std::u16string_view whole(units, block.Size() / sizeof(char16_t));
    return Text(whole.substr(0, whole.find(u'\0')));
}

Text AnsiText(const LockedBlock& block) {
    auto bytes = static_cast<const char*>(block.Data());
    // strnlen stops at the block's end when no NUL byte comes first.
    return Text(platform::AnsiToWide(std::string_view(bytes, strnlen(bytes, block.Size()))));
}

// The dropped file names, one per line.
Text DroppedFiles(HANDLE block) {
    auto drop = static_cast<HDROP>(block);
    // With the index 0xFFFFFFFF, DragQueryFileW returns the number of files in the drop.
    UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    Text names;
    for (UINT i = 0; i < count; ++i) {
        // The length query leaves out the terminator, so one more unit is allotted for the name to
        // be written in full.
        std::wstring name(DragQueryFileW(drop, i, nullptr, 0) + 1, L'\0');
        UINT length = DragQueryFileW(drop, i, name.data(), static_cast<UINT>(name.size()));
        // The break goes between names, so the last one has none.
        if (i) names.Append(u'\n');
        names.Append(platform::AsUtf16(name).substr(0, length));
    }
    return names;
}

int ClipGetBuiltin(Interpreter& interp, ArgumentList&, Variant& result) {
    result.SetText(u"");
    OpenedClipboard clipboard;
    if (!clipboard.IsOpen()) {
        interp.SetErrorValue(kClipUnreadable);
        return 0;
    }
    if (CountClipboardFormats() == 0) {
        interp.SetErrorValue(kClipEmpty);
        return 0;
    }
    // Unicode text is preferred over ANSI text, and both over a file drop list.
    UINT format = IsClipboardFormatAvailable(CF_UNICODETEXT) ? CF_UNICODETEXT
                  : IsClipboardFormatAvailable(CF_TEXT)      ? CF_TEXT
                  : IsClipboardFormatAvailable(CF_HDROP)     ? CF_HDROP
                                                             : 0;
    if (!format) {
        interp.SetErrorValue(kClipNoText);
        return 0;
    }
    HANDLE block = GetClipboardData(format);
    if (!block) {
        interp.SetErrorValue(kClipUnreadable);
        return 0;
    }
    // The drop handle is passed as it is, not locked. An extended value of 1 tells the script that
    // the text is file names.
    if (format == CF_HDROP) {
        result.SetText(DroppedFiles(block));
        interp.SetExtendedValue(1);
        return 0;
    }
    LockedBlock locked(block);
    if (!locked.Data()) {
        interp.SetErrorValue(kClipUnlockable);
        return 0;
    }
    result.SetText(format == CF_UNICODETEXT ? UnicodeText(locked) : AnsiText(locked));
    return 0;
}

enum ClipPutError : int32_t { kClipSetFailed = 1, kClipNoMemory = 3, kClipLockFailed = 4 };

int ClipPutBuiltin(Interpreter& interp, ArgumentList& arguments, Variant& result) {
    const Text& text = arguments[0].ToText();
    HGLOBAL block = nullptr;
    if (!text.empty()) {
        // The block is filled before the clipboard is opened, so the clipboard stays open only for
        // the swap.
        block = GlobalAlloc(GMEM_MOVEABLE, (static_cast<SIZE_T>(text.size()) + 1) * sizeof(char16_t));
        if (!block) {
            result.SetInt32(0);
            interp.SetErrorValue(kClipNoMemory);
            return 0;
        }
        void* units = GlobalLock(block);
        if (!units) {
            GlobalFree(block);
            result.SetInt32(0);
            interp.SetErrorValue(kClipLockFailed);
            return 0;
        }
        // The copy holds size()+1 units, the last being the terminator after the text.
        std::memcpy(units, text.data(), (text.size() + 1) * sizeof(char16_t));
        GlobalUnlock(block);
    }
    // An empty text only empties the clipboard.
    OpenedClipboard clipboard;
    // The && chain stops at the first failing step: EmptyClipboard runs only once the clipboard is
    // open, and SetClipboardData is skipped for an empty text. Once SetClipboardData succeeds, the
    // system owns the block, so it is freed only on failure.
    bool done = clipboard.IsOpen() && EmptyClipboard() && (!block || SetClipboardData(CF_UNICODETEXT, block));
    if (!done) {
        if (block) GlobalFree(block);
        result.SetInt32(0);
        interp.SetErrorValue(kClipSetFailed);
    }
    return 0;
}

}  // namespace

// Each row gives the name, the fewest and the most arguments, and the function that runs the
// built-in.
constexpr BuiltinRow kClipboardBuiltins[] = {
    {u"CLIPGET", 0, 0, ClipGetBuiltin},
    {u"CLIPPUT", 1, 1, ClipPutBuiltin},
};

BuiltinFamily ClipboardBuiltins() { return kClipboardBuiltins; }

}  // namespace korvex
