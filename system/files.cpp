// The file built-ins: FileOpen, FileClose, FileRead, FileReadLine, FileWrite,
// FileWriteLine, FileSetPos, FileGetPos, FileFlush and FileGetEncoding, over
// TextFile and the handle table.
#include <algorithm>
#include <memory>
#include <vector>

#include "interp/builtin_table.h"
#include "interp/interpreter.h"
#include "system/file_paths.h"
#include "system/handle_table.h"

namespace korvex {

namespace {

// Reads stop here: a String or Binary holds at most this many units or bytes.
constexpr int64_t kMaxRead = 2147483647;

// A "file" argument: a String names a file opened for this one call with
// `oneShotFlags` (and closed again with the argument); anything else is a handle.
class FileArgument {
public:
    FileArgument(Interpreter& interp, const Variant& argument, uint32_t oneShotFlags) {
        if (argument.Type() != VariantType::String) {
            file_ = FileHandles::Of(interp).FileAt(argument);
            return;
        }
        own_ = std::make_unique<TextFile>();
        if (own_->Open(argument.ToText(), oneShotFlags)) file_ = own_.get();
    }
    explicit operator bool() const { return file_ != nullptr; }
    TextFile* operator->() const { return file_; }
    TextFile& operator*() const { return *file_; }

private:
    std::unique_ptr<TextFile> own_;
    TextFile* file_ = nullptr;
};

int32_t EncodingId(const TextFile& file) {
    if (file.IsBinary()) return kTextBinary;
    switch (file.Encoding()) {
    case TextEncoding::Utf16Le: return kTextUtf16Le;
    case TextEncoding::Utf16Be: return kTextUtf16Be;
    case TextEncoding::Utf8: return file.BomLength() > 0 ? kTextUtf8WithBom : kTextUtf8NoBom;
    case TextEncoding::Ansi: break;
    }
    return 0;
}

// FileOpen(name [, mode])
int FileOpenBuiltin(Interpreter& interp, ArgumentList& args, Variant& result) {
    const Text& name = args[0].ToText();
    uint32_t mode = args.size() > 1 ? static_cast<uint32_t>(args[1].ToInt32()) : kTextRead;
    result.SetInt32(-1);
    if ((mode & kTextCreatePath) && (mode & (kTextAppend | kTextWrite)) && !CreateFolderOf(SystemPath(name))) return 0;
    auto file = std::make_unique<TextFile>();
    if (!file->Open(name, mode & ~kTextCreatePath)) {
        interp.SetExtendedValue(static_cast<int32_t>(file->OpenError()));
        return 0;
    }
    return HandOut(interp, FileHandles::Of(interp).AddFile(std::move(file)), result);
}

// FileClose(handle): files and searches alike.
int FileCloseBuiltin(Interpreter& interp, ArgumentList& args, Variant& result) {
    result.SetInt32(FileHandles::Of(interp).Close(args[0]) ? 1 : 0);
    return 0;
}

// Sized from the bytes left, so a huge count on a small file costs nothing;
// a file of unknown size (a pipe) is read on in pieces.
int64_t ReadBinary(TextFile& file, int64_t limit, Variant& result) {
    int64_t expected = std::min(limit, file.BytesLeft());
    uint8_t* bytes = result.SetBinary(static_cast<size_t>(expected));
    int64_t got = std::max<int64_t>(file.ReadBytes(bytes, expected), 0);
    if (got < expected) {
        std::vector<uint8_t> kept(bytes, bytes + got);
        result.SetBinary(kept);
    }
    std::vector<uint8_t> piece(TextFile::kBufferSize);
    while (got < limit) {
        int64_t n = file.ReadBytes(piece.data(), std::min<int64_t>(limit - got, static_cast<int64_t>(piece.size())));
        if (n <= 0) break;
        result.AppendBytes(std::span<const uint8_t>(piece.data(), static_cast<size_t>(n)));
        got += n;
    }
    return got;
}

// FileRead(file [, count])
int FileReadBuiltin(Interpreter& interp, ArgumentList& args, Variant& result) {
    FileArgument file(interp, args[0], kTextRead);
    result.SetText(u"");
    if (!file) {
        interp.SetErrorValue(1);
        return 0;
    }
    int64_t count = args.size() > 1 ? args[1].ToInt64() : -1;
    int64_t limit = count < 0 ? kMaxRead : std::min(count, kMaxRead);
    int64_t got;
    if (file->IsBinary()) {
        got = ReadBinary(*file, limit, result);
    } else {
        Text text;
        got = std::max<int64_t>(file->ReadText(limit, text), 0);
        result.SetText(std::move(text));
    }
    interp.SetExtendedValue(static_cast<int32_t>(got));
    if (got == 0 && limit > 0) interp.SetErrorValue(-1);
    return 0;
}

// FileReadLine(file [, line])
int FileReadLineBuiltin(Interpreter& interp, ArgumentList& args, Variant& result) {
    FileArgument file(interp, args[0], kTextRead);
    result.SetText(u"");
    int64_t wanted = args.size() > 1 ? args[1].ToInt64() : 0;
    if (!file || (args.size() > 1 && wanted < 1 && wanted != -1)) {
        interp.SetErrorValue(1);
        return 0;
    }
    // A line number counts from the start of the data, after the BOM.
    if (wanted == -1 || (wanted >= 1 && !file->IsWritable())) file->Seek(file->BomLength(), platform::SeekOrigin::Begin);
    Text line;
    if (wanted == -1) {
        Text last;
        while (file->ReadLine(line) == TextFile::ReadResult::Line) last = std::move(line);
        result.SetText(std::move(last));
        return 0;
    }
    for (int64_t i = 0; i < std::max<int64_t>(wanted, 1); ++i) {
        if (file->ReadLine(line) != TextFile::ReadResult::Line) {
            interp.SetErrorValue(-1);
            return 0;
        }
    }
    result.SetText(std::move(line));
    return 0;
}

bool EndsWithBreak(const Text& text) {
    return !text.empty() && (text[text.size() - 1] == u'\r' || text[text.size() - 1] == u'\n');
}

// FileWrite and FileWriteLine. A Binary, or anything written to a file in
// binary mode, goes out as bytes and never gets a line break. A line and its
// break go in one write, so lines appended by several scripts stay whole.
int WriteData(Interpreter& interp, ArgumentList& args, Variant& result, bool asLine) {
    FileArgument file(interp, args[0], kTextAppend);
    const Variant& data = args[1];
    bool written = file && file->IsWritable();
    if (written && data.Type() == VariantType::Binary) {
        written = file->WriteBytes(data.BinaryBytes());
    } else if (written && file->IsBinary()) {
        written = file->WriteBytes(data.ToBinary());
    } else if (written) {
        const Text& text = data.ToText();
        written = file->WriteText(text.view(), asLine && !EndsWithBreak(text) ? u"\r\n" : u"");
    }
    result.SetInt32(written ? 1 : 0);
    return 0;
}

int FileWriteBuiltin(Interpreter& interp, ArgumentList& args, Variant& result) {
    return WriteData(interp, args, result, false);
}

int FileWriteLineBuiltin(Interpreter& interp, ArgumentList& args, Variant& result) {
    return WriteData(interp, args, result, true);
}

// FileSetPos(handle, offset, origin)
int FileSetPosBuiltin(Interpreter& interp, ArgumentList& args, Variant& result) {
    TextFile* file = FileHandles::Of(interp).FileAt(args[0]);
    int32_t origin = args[2].ToInt32();
    result.SetBool(file && origin >= 0 && origin <= 2 &&
                   file->Seek(args[1].ToInt64(), static_cast<platform::SeekOrigin>(origin)));
    return 0;
}

// FileGetPos(handle)
int FileGetPosBuiltin(Interpreter& interp, ArgumentList& args, Variant& result) {
    TextFile* file = FileHandles::Of(interp).FileAt(args[0]);
    if (!file) {
        interp.SetErrorValue(1);
        result.SetInt32(0);
        return 0;
    }
    result.SetInt64(file->Position());
    return 0;
}

// FileFlush(handle)
int FileFlushBuiltin(Interpreter& interp, ArgumentList& args, Variant& result) {
    TextFile* file = FileHandles::Of(interp).FileAt(args[0]);
    result.SetBool(file && file->Flush());
    return 0;
}

// FileGetEncoding(file [, mode]): a name is tested whole for UTF-8, or only
// its first 64 KiB with mode 2.
int FileGetEncodingBuiltin(Interpreter& interp, ArgumentList& args, Variant& result) {
    bool quick = args.size() > 1 && args[1].ToInt32() == 2;
    FileArgument file(interp, args[0], quick ? kTextRead : kTextFullUtf8Check);
    result.SetInt32(file ? EncodingId(*file) : -1);
    return 0;
}

}  // namespace

constexpr BuiltinRow kFileBuiltins[] = {
    {u"FILEOPEN", 1, 2, FileOpenBuiltin},
    {u"FILECLOSE", 1, 1, FileCloseBuiltin},
    {u"FILEREAD", 1, 2, FileReadBuiltin},
    {u"FILEREADLINE", 1, 2, FileReadLineBuiltin},
    {u"FILEWRITE", 2, 2, FileWriteBuiltin},
    {u"FILEWRITELINE", 2, 2, FileWriteLineBuiltin},
    {u"FILESETPOS", 3, 3, FileSetPosBuiltin},
    {u"FILEGETPOS", 1, 1, FileGetPosBuiltin},
    {u"FILEFLUSH", 1, 1, FileFlushBuiltin},
    {u"FILEGETENCODING", 1, 2, FileGetEncodingBuiltin},
};

BuiltinFamily FileBuiltins() { return kFileBuiltins; }

}  // namespace korvex
