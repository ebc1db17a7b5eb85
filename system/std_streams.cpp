#include "system/std_streams.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "interp/builtin_table.h"
#include "interp/interpreter.h"
#include "platform/platform.h"

namespace korvex {

namespace {

constexpr DWORD kChunkBytes = 65535;
// A Binary holds at most this many bytes; more waits for the next read.
constexpr size_t kMaxBytesPerRead = 0x7FFFFFFF;

// The length of the longest prefix of `bytes` that ends on a character
// boundary of the ANSI code page. Only a multi-byte code page can cut a
// character in two at the end of a pipe read.
size_t WholeCharacterPrefix(std::span<const uint8_t> bytes) {
    static const UINT codePage = GetACP();
    static const std::array<bool, 256> leadBytes = [] {
        std::array<bool, 256> table{};
        CPINFO info{};
        if (codePage != CP_UTF8 && GetCPInfo(codePage, &info) && info.MaxCharSize == 2) {
            for (int i = 0; i + 1 < MAX_LEADBYTES && info.LeadByte[i]; i += 2)
                for (int b = info.LeadByte[i]; b <= info.LeadByte[i + 1]; ++b) table[b] = true;
        }
        return table;
    }();
    size_t n = bytes.size();
    if (codePage == CP_UTF8) {
        size_t start = n;  // the start of the last sequence
        while (start > 0 && n - start < 4 && (bytes[start - 1] & 0xC0) == 0x80) --start;
        if (start == 0) return n;
        uint8_t lead = bytes[start - 1];
        size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        return n - (start - 1) < length ? start - 1 : n;
    }
    // Trail bytes of a double-byte code page may look like lead bytes, so
    // the boundaries are only known walking from the start.
    size_t i = 0;
    while (i < n) i += leadBytes[bytes[i]] ? 2 : 1;
    return i > n ? n - 1 : n;
}

// One thread that reads a handle until it ends and keeps what it read in a
// buffer for the main thread. The thread holds a share of the reader, so a
// reader that is stopped while its thread still waits in ReadFile stays
// valid until that thread is done.
class BackgroundReader {
public:
    // Takes over `handle`. nullptr when no thread can start (the handle is
    // then closed).
    static std::shared_ptr<BackgroundReader> Start(HANDLE handle) {
        auto reader = std::shared_ptr<BackgroundReader>(new BackgroundReader(handle));
        auto* share = new std::shared_ptr<BackgroundReader>(reader);
        reader->thread_ = CreateThread(nullptr, 0, ThreadMain, share, 0, nullptr);
        if (!reader->thread_) {
            delete share;
            return nullptr;
        }
        return reader;
    }

    ~BackgroundReader() {
        if (thread_) CloseHandle(thread_);
        CloseHandle(handle_);
        DeleteCriticalSection(&lock_);
    }
    BackgroundReader(const BackgroundReader&) = delete;
    BackgroundReader& operator=(const BackgroundReader&) = delete;

    // True while the stream has not ended or bytes wait in the buffer.
    bool Alive() {
        Lock lock(lock_);
        return !ended_ || !buffer_.empty();
    }

    // Copies (peek) or takes the buffered bytes. With wholeCharacters a
    // character cut in two by a read stays in the buffer, to be returned
    // whole once its second part has arrived or the stream has ended.
    std::vector<uint8_t> Read(bool peek, bool wholeCharacters) {
        Lock lock(lock_);
        size_t n = std::min(buffer_.size(), kMaxBytesPerRead);
        if (wholeCharacters && (!ended_ || n < buffer_.size()))
            n = WholeCharacterPrefix(std::span<const uint8_t>(buffer_.data(), n));
        std::vector<uint8_t> bytes;
        if (!peek && n == buffer_.size()) {
            bytes.swap(buffer_);
        } else {
            bytes.assign(buffer_.begin(), buffer_.begin() + static_cast<ptrdiff_t>(n));
            if (!peek) buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<ptrdiff_t>(n));
        }
        return bytes;
    }

    // Ends the thread's work: a read in progress is cancelled, and whatever
    // arrives later is dropped. The thread closes nothing we still use.
    void Stop() {
        stopping_ = true;
        CancelSynchronousIo(thread_);
    }

private:
    class Lock {
    public:
        explicit Lock(CRITICAL_SECTION& section) : section_(section) { EnterCriticalSection(&section_); }
        ~Lock() { LeaveCriticalSection(&section_); }
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

    private:
        CRITICAL_SECTION& section_;
    };

    explicit BackgroundReader(HANDLE handle) : handle_(handle) {
        InitializeCriticalSection(&lock_);
        buffer_.reserve(kChunkBytes);
    }

    static DWORD WINAPI ThreadMain(void* parameter) {
        std::unique_ptr<std::shared_ptr<BackgroundReader>> share(static_cast<std::shared_ptr<BackgroundReader>*>(parameter));
        (*share)->ReadUntilEnd();
        return 0;
    }

    // Blocks in ReadFile until bytes arrive. A read of nothing is the end
    // for every kind of handle, pipes included: a closed Unix pipe answers
    // Wine's reads with success and no bytes rather than a broken pipe, and
    // reading on would spin for the rest of the run. (A writer's zero-byte
    // write, which also reads as nothing, is not told apart; StdinWrite
    // never makes one.)
    void ReadUntilEnd() {
        std::vector<uint8_t> chunk(kChunkBytes);
        for (;;) {
            DWORD got = 0;
            BOOL ok = ::ReadFile(handle_, chunk.data(), kChunkBytes, &got, nullptr);
            if (!ok || got == 0 || stopping_) break;
            Lock lock(lock_);
            size_t needed = buffer_.size() + got;
            if (needed > buffer_.capacity()) buffer_.reserve(needed + needed / 2);
            buffer_.insert(buffer_.end(), chunk.begin(), chunk.begin() + got);
        }
        Lock lock(lock_);
        ended_ = true;
    }

    HANDLE handle_;
    HANDLE thread_ = nullptr;
    CRITICAL_SECTION lock_;
    std::vector<uint8_t> buffer_;  // under lock_
    bool ended_ = false;           // under lock_
    std::atomic<bool> stopping_{false};
};

using ReaderShare = std::shared_ptr<BackgroundReader>;

bool IsAlive(const ReaderShare& reader) { return reader && reader->Alive(); }

ReaderShare StartReader(HANDLE handle) { return handle ? BackgroundReader::Start(handle) : nullptr; }

void StopReader(ReaderShare& reader) {
    if (reader) reader->Stop();
    reader.reset();
}

// The pipes of one child started with redirected streams.
struct StdStreamRecord {
    DWORD processId = 0;
    uint32_t flags = 0;
    HANDLE stdinWrite = nullptr;  // nullptr once closed
    ReaderShare stdoutReader;
    ReaderShare stderrReader;  // none when merged into standard output

    void CloseStdin() {
        if (stdinWrite) CloseHandle(stdinWrite);
        stdinWrite = nullptr;
    }
    void Close() {
        CloseStdin();
        StopReader(stdoutReader);
        StopReader(stderrReader);
    }
    // Nothing more can be read or written: the record may go.
    bool Finished() const { return !stdinWrite && !IsAlive(stdoutReader) && !IsAlive(stderrReader); }
    const ReaderShare& ReaderFor(bool errorStream) const {
        return errorStream && !(flags & kStdioMerged) ? stderrReader : stdoutReader;
    }
};

// Every child's record and the reader of the interpreter's own standard
// input, a table of the run. Only the main thread touches this.
struct StdStreams : ProcessTable {
    std::vector<std::unique_ptr<StdStreamRecord>> records;
    ReaderShare stdinReader;

    ~StdStreams() override {
        for (auto& record : records) record->Close();
        records.clear();
        StopReader(stdinReader);
    }

    StdStreamRecord* Find(DWORD processId) {
        for (auto& record : records)
            if (record->processId == processId) return record.get();
        return nullptr;
    }
    void Remove(StdStreamRecord* record) {
        record->Close();
        std::erase_if(records, [record](const auto& r) { return r.get() == record; });
    }
};

StdStreams& Streams(Interpreter& interp) { return interp.Tables().Get<StdStreams>(); }

// The record named by a script's process id argument, or nullptr.
StdStreamRecord* FindRecord(Interpreter& interp, const Variant& processId) {
    double id = processId.ToDouble();
    if (!(id >= 0 && id <= 4294967295.0)) return nullptr;
    return Streams(interp).Find(static_cast<DWORD>(id));
}

// Fills `result` from `reader`: a Binary, or text converted from the ANSI
// code page; @extended = the byte count. False when the stream has ended and
// nothing is left (@error 1).
bool ReadStream(Interpreter& interp, BackgroundReader* reader, bool alive, bool peek, bool binary, Variant& result) {
    if (!alive) {
        interp.SetErrorValue(1);
        return false;
    }
    std::vector<uint8_t> bytes = reader->Read(peek, !binary);
    if (binary) {
        result.SetBinary(bytes);
    } else {
        std::string_view ansi(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        result.SetText(Text(platform::AnsiToWide(ansi)));
    }
    Variant count;
    count.FromInt64(static_cast<int64_t>(bytes.size()), 0);
    interp.SetExtendedVariant(count);
    return true;
}

bool ArgumentIsTrue(const ArgumentList& arguments, size_t index) {
    return index < arguments.size() && arguments[index].IsTrue();
}

int ReadChildStream(Interpreter& interp, ArgumentList& arguments, Variant& result, bool errorStream) {
    result.SetText(u"");
    StdStreamRecord* record = FindRecord(interp, arguments[0]);
    if (!record) {
        interp.SetErrorValue(2);
        return 0;
    }
    const ReaderShare& reader = record->ReaderFor(errorStream);
    ReadStream(interp, reader.get(), IsAlive(reader), ArgumentIsTrue(arguments, 1), ArgumentIsTrue(arguments, 2), result);
    if (record->Finished()) Streams(interp).Remove(record);
    return 0;
}

int StdoutReadBuiltin(Interpreter& interp, ArgumentList& arguments, Variant& result) {
    return ReadChildStream(interp, arguments, result, false);
}

int StderrReadBuiltin(Interpreter& interp, ArgumentList& arguments, Variant& result) {
    return ReadChildStream(interp, arguments, result, true);
}

int StdinWriteBuiltin(Interpreter& interp, ArgumentList& arguments, Variant& result) {
    StdStreamRecord* record = FindRecord(interp, arguments[0]);
    if (!record) {
        interp.SetErrorValue(2);
        return 0;
    }
    if (!record->stdinWrite) {
        interp.SetErrorValue(1);
        return 0;
    }
    if (arguments.size() < 2) {
        record->CloseStdin();
        return 0;
    }
    const Variant& data = arguments[1];
    std::string bytes;
    if (data.Type() == VariantType::Binary) {
        std::span<const uint8_t> binary = data.BinaryBytes();
        bytes.assign(binary.begin(), binary.end());
    } else {
        bytes = platform::WideToAnsi(data.ToText().view());
    }
    // A zero-byte write would reach the child as a read of nothing, which
    // many programs take for the end of their input.
    uint64_t written = 0;
    while (written < bytes.size()) {
        DWORD part = static_cast<DWORD>(std::min<uint64_t>(bytes.size() - written, 0x10000000));
        DWORD done = 0;
        if (!WriteFile(record->stdinWrite, bytes.data() + written, part, &done, nullptr)) {
            record->CloseStdin();
            break;
        }
        written += done;
    }
    result.FromInt64(static_cast<int64_t>(written), 0);
    return 0;
}

int StdioCloseBuiltin(Interpreter& interp, ArgumentList& arguments, Variant& result) {
    StdStreamRecord* record = FindRecord(interp, arguments[0]);
    if (!record) {
        result.SetInt32(0);
        return 0;
    }
    Streams(interp).Remove(record);
    return 0;
}

int ConsoleReadBuiltin(Interpreter& interp, ArgumentList& arguments, Variant& result) {
    result.SetText(u"");
    ReaderShare& reader = Streams(interp).stdinReader;
    if (!reader) {
        interp.SetErrorValue(2);
        return 0;
    }
    if (!ReadStream(interp, reader.get(), reader->Alive(), ArgumentIsTrue(arguments, 0), ArgumentIsTrue(arguments, 1), result))
        StopReader(reader);
    return 0;
}

}  // namespace

void AddStdStreamRecord(Interpreter& interp, DWORD processId, uint32_t flags, HANDLE stdinWrite, HANDLE stdoutRead,
                        HANDLE stderrRead) {
    StdStreams& streams = Streams(interp);
    if (StdStreamRecord* stale = streams.Find(processId)) streams.Remove(stale);
    auto record = std::make_unique<StdStreamRecord>();
    record->processId = processId;
    record->flags = flags;
    record->stdinWrite = stdinWrite;
    record->stdoutReader = StartReader(stdoutRead);
    record->stderrReader = StartReader(stderrRead);
    streams.records.push_back(std::move(record));
}

void StartStdinReader(Interpreter& interp) {
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    if (!input || input == INVALID_HANDLE_VALUE) return;
    // The reader owns what it reads, so it gets a handle of its own.
    HANDLE own = nullptr;
    if (DuplicateHandle(GetCurrentProcess(), input, GetCurrentProcess(), &own, 0, FALSE, DUPLICATE_SAME_ACCESS))
        Streams(interp).stdinReader = BackgroundReader::Start(own);
}

constexpr BuiltinRow kStdStreamBuiltins[] = {
    {u"STDOUTREAD", 1, 3, StdoutReadBuiltin},
    {u"STDERRREAD", 1, 3, StderrReadBuiltin},
    {u"STDINWRITE", 1, 2, StdinWriteBuiltin},
    {u"STDIOCLOSE", 1, 1, StdioCloseBuiltin},
    {u"CONSOLEREAD", 0, 2, ConsoleReadBuiltin},
};

BuiltinFamily StdStreamBuiltins() { return kStdStreamBuiltins; }

}  // namespace korvex
