/*
 * Runs each internet download on a worker thread of its own and keeps the run's list of background
 * transfers. StartTransfer gives the thread a heap copy of the record's shared_ptr; TransferThread
 * runs TransferRun, which splits the URL, opens a session, opens an HTTP, FTP or proxied request
 * and reads chunks into a file or into memory, then closes the handles and signals `done`. Both
 * sides share only the record's atomics and its three handle slots. StopTransfer,
 * TransferList::Close and StopAll first close the handles, which makes a running read fail, and
 * then wait at most kCloseWait for `done`.
 */
#include "net/inet_transfers.h"

#include <algorithm>
#include <cwchar>

#include "interp/interpreter.h"
#include "interp/run_loop.h"
#include "host/run_loop.h"

namespace korvex {

namespace {

// Every ToFile read asks for this many bytes.
constexpr DWORD kFileChunk = 1024;
constexpr DWORD kMemoryChunk = 1024;       // when the library cannot tell what is waiting
// Caps one ToMemory read at 1 MiB, however much the library reports waiting.
constexpr DWORD kLargestMemoryChunk = 1 << 20;
// Milliseconds that StopTransfer and StopAll wait for a thread's `done` event.
constexpr DWORD kCloseWait = 10000;

// The exchange leaves null in the slot, so whichever of the thread or a closer takes the handle
// first is the only one to close it; the other finds null and does nothing.
void CloseOnce(std::atomic<HINTERNET>& slot) {
    if (HINTERNET handle = slot.exchange(nullptr)) InternetCloseHandle(handle);
}

// The URL's parts, copied out of the URL.
struct UrlParts {
    INTERNET_SCHEME scheme = INTERNET_SCHEME_UNKNOWN;
    std::wstring host, user, password, path;  // path: path and extra information
    INTERNET_PORT port = 0;
};

// A part the URL did not give is no part at all (FTP then logs in anonymously).
const wchar_t* OptionalPart(const std::wstring& part) { return part.empty() ? nullptr : part.c_str(); }

// False only when the parser rejects the URL. A part the URL lacks becomes an empty string, and
// the path is joined with the extra information, so a query such as "?a=1" reaches the request.
bool SplitUrl(const std::wstring& url, UrlParts& parts) {
    URL_COMPONENTSW components{};
    components.dwStructSize = sizeof components;
    // Lengths without buffers: the parser points into the URL itself.
    components.dwSchemeLength = components.dwHostNameLength = components.dwUserNameLength = 1;
    components.dwPasswordLength = components.dwUrlPathLength = components.dwExtraInfoLength = 1;
    if (!InternetCrackUrlW(url.c_str(), 0, 0, &components)) return false;
    // The parser's pointers point into `url` and are not terminated at the part's end, so each
    // part is copied by its length; a null pointer means the part is absent.
    auto part = [](const wchar_t* text, DWORD length) { return text ? std::wstring(text, length) : std::wstring(); };
    parts.scheme = components.nScheme;
    parts.host = part(components.lpszHostName, components.dwHostNameLength);
    parts.user = part(components.lpszUserName, components.dwUserNameLength);
    parts.password = part(components.lpszPassword, components.dwPasswordLength);
    parts.path = part(components.lpszUrlPath, components.dwUrlPathLength) +
                 part(components.lpszExtraInfo, components.dwExtraInfoLength);
    // When the URL gives no port, the parser fills in the scheme's default port.
    parts.port = components.nPort;
    return true;
}

// The thread's side of one transfer, from the URL to the last chunk.
class TransferRun {
public:
    // The request flags are derived from the options once, for every open this transfer makes.
    explicit TransferRun(InetTransfer& transfer) : t_(transfer), flags_(InetRequestFlags(transfer.options)) {}

    // Each failure records its codes in the record and returns. Run never signals `done`;
    // TransferThread does that after Run returns.
    void Run() {
        UrlParts url;
        if (!SplitUrl(t_.url, url)) return Fail(kInetBadUrl);
        const bool ftp = url.scheme == INTERNET_SCHEME_FTP;
        if (!ftp && url.scheme != INTERNET_SCHEME_HTTP && url.scheme != INTERNET_SCHEME_HTTPS)
            return Fail(kInetBadScheme);
        const ProxySettings& proxy = ftp ? t_.settings.ftp : t_.settings.http;
        // The session is stored in its slot before anything else is opened, so a concurrent
        // CloseHandles can reach it.
        if (!Keep(t_.session, OpenInetSession(t_.settings.userAgent, proxy))) return Fail(kInetNoSession);
        if (!(t_.options & kInetStayOffline)) {
            INTERNET_CONNECTED_INFO online{INTERNET_STATE_CONNECTED, 0};
            // With a null handle the option applies to the whole process, taking the library out
            // of offline mode unless kInetStayOffline was given.
            InternetSetOptionW(nullptr, INTERNET_OPTION_CONNECTED_STATE, &online, sizeof online);
        }
        bool opened;
        if (!ftp) opened = OpenHttp(url, url.scheme == INTERNET_SCHEME_HTTPS, proxy);
        else if (ProxyInUse(proxy)) opened = OpenThroughProxy(proxy);
        else opened = OpenFtp(url);
        // SizeOnly stops here, because the open step has already stored totalSize.
        if (opened && t_.kind != TransferKind::SizeOnly) Read();
    }

private:
    // Takes GetLastError at once, so it must be called right after the failing library call,
    // before any other call can change the last error.
    void Fail(int32_t error) { FailWith(error, GetLastError()); }
    void FailWith(int32_t error, DWORD extended) {
        t_.extended = static_cast<int32_t>(extended);
        t_.error = error;
    }

    // Stores a handle just opened where a close can reach it; false when it
    // failed to open or the transfer was closed meanwhile (it is then
    // closed here, unless the closer took it first).
    bool Keep(std::atomic<HINTERNET>& slot, HINTERNET handle) {
        if (!handle) return false;
        // The handle is stored before `closed` is checked. A close that ran earlier is seen here,
        // and the handle is closed below. A close that runs later finds the handle in the slot.
        // Either way it is closed once.
        slot.store(handle);
        if (!t_.closed.load()) return true;
        CloseOnce(slot);
        // This lets the caller's Fail record the cancellation as the extended error.
        SetLastError(ERROR_INTERNET_OPERATION_CANCELLED);
        return false;
    }

    bool OpenHttp(const UrlParts& url, bool secure, const ProxySettings& proxy) {
        HINTERNET connection = InternetConnectW(t_.session.load(), url.host.c_str(), url.port, OptionalPart(url.user),
                                                OptionalPart(url.password), INTERNET_SERVICE_HTTP, 0, 0);
        // The comma expression records the error and then yields false.
        if (!Keep(t_.connection, connection)) return Fail(kInetHttpConnect), false;
        const DWORD flags = flags_ | (secure ? INTERNET_FLAG_SECURE : 0);
        // The null version, referrer and accept types leave them to the library's defaults.
        HINTERNET request = HttpOpenRequestW(connection, L"GET", url.path.c_str(), nullptr, nullptr, nullptr, flags, 0);
        if (!Keep(t_.request, request)) return Fail(kInetHttpRequest), false;
        if (ProxyInUse(proxy)) SetProxyCredentials(request, proxy);
        if (secure && (t_.options & kInetIgnoreCertErrors)) IgnoreUnknownAuthority(request);
        // Any status other than 200 counts as a failed send. A 404, for example, gives
        // kInetHttpSend.
        if (!HttpSendRequestW(request, nullptr, 0, nullptr, 0) || !StatusIsOk(request))
            return Fail(kInetHttpSend), false;
        t_.totalSize = ContentLength(request);
        return true;
    }

    bool OpenFtp(const UrlParts& url) {
        HINTERNET connection = InternetConnectW(t_.session.load(), url.host.c_str(), url.port, OptionalPart(url.user),
                                                OptionalPart(url.password), INTERNET_SERVICE_FTP, 0, 0);
        if (!Keep(t_.connection, connection)) return Fail(kInetFtpConnect), false;
        HINTERNET file = FtpOpenFileW(connection, url.path.c_str(), GENERIC_READ, flags_, 0);
        if (!Keep(t_.request, file)) return Fail(kInetFtpOpen), false;
        DWORD high = 0;
        // A size with a low word of 0xFFFFFFFF is the same value as INVALID_FILE_SIZE. Clearing
        // the last error first lets such a size be told apart from a failure. If the size query
        // fails, totalSize stays 0 and the transfer goes on.
        SetLastError(NO_ERROR);
        DWORD low = FtpGetFileSize(file, &high);
        if (low != INVALID_FILE_SIZE || GetLastError() == NO_ERROR)
            t_.totalSize = (static_cast<int64_t>(high) << 32) | low;
        return true;
    }

    // An FTP URL through a proxy is an HTTP request to the proxy.
    bool OpenThroughProxy(const ProxySettings& proxy) {
        HINTERNET request =
            InternetOpenUrlW(t_.session.load(), t_.url.c_str(), nullptr, 0, flags_ & INTERNET_FLAG_RELOAD, 0);
        if (!Keep(t_.request, request)) return Fail(kInetProxyOpen), false;
        // The library has already sent the request. With a proxy user, the credentials are set and
        // the request is sent again.
        if (!proxy.user.empty()) {
            SetProxyCredentials(request, proxy);
            if (!HttpSendRequestW(request, nullptr, 0, nullptr, 0)) return Fail(kInetProxySend), false;
        }
        if (!StatusIsOk(request)) return Fail(kInetProxySend), false;
        t_.totalSize = ContentLength(request);
        return true;
    }

    static void IgnoreUnknownAuthority(HINTERNET request) {
        DWORD flags = 0, size = sizeof flags;
        // The current flags are read first, so the three ignore flags are added to them and
        // replace none.
        InternetQueryOptionW(request, INTERNET_OPTION_SECURITY_FLAGS, &flags, &size);
        flags |= SECURITY_FLAG_IGNORE_UNKNOWN_CA | SECURITY_FLAG_IGNORE_CERT_CN_INVALID |
                 SECURITY_FLAG_IGNORE_CERT_DATE_INVALID;
        InternetSetOptionW(request, INTERNET_OPTION_SECURITY_FLAGS, &flags, sizeof flags);
    }

    static bool StatusIsOk(HINTERNET request) {
        DWORD status = 0, size = sizeof status;
        return HttpQueryInfoW(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr) &&
               status == HTTP_STATUS_OK;
    }

    // Content-Length as a decimal number; 0 when absent or not a number.
    static int64_t ContentLength(HINTERNET request) {
        wchar_t text[32] = {};
        // The size in bytes leaves room for one wide character, so the zeroed array always stays
        // terminated.
        DWORD size = sizeof text - sizeof text[0];
        if (!HttpQueryInfoW(request, HTTP_QUERY_CONTENT_LENGTH, text, &size, nullptr)) return 0;
        long long length = wcstoll(text, nullptr, 10);
        // For example, "1234" gives 1234, while "abc" or "-5" gives 0.
        return length > 0 ? length : 0;
    }

    void Read() {
        HANDLE file = INVALID_HANDLE_VALUE;
        if (t_.kind == TransferKind::ToFile) {
            // CREATE_ALWAYS empties an existing file. FILE_SHARE_READ lets others read the file
            // while it is being written.
            file = CreateFileW(t_.fileName.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
            if (file == INVALID_HANDLE_VALUE) return Fail(kInetFileCreate);
        }
        std::vector<uint8_t> chunk;
        while (true) {
            DWORD size = kFileChunk;
            if (t_.kind == TransferKind::ToMemory) {
                DWORD waiting = 0;
                // For example, 5,000,000 bytes waiting gives a read of 1,048,576. A failed query,
                // or 0 waiting, gives 1024.
                if (!InternetQueryDataAvailable(t_.request.load(), &waiting, 0, 0) || waiting == 0)
                    waiting = kMemoryChunk;
                size = std::min(waiting, kLargestMemoryChunk);
            }
            chunk.resize(size);
            DWORD got = 0;
            HINTERNET request = t_.request.load();
            // The slot and `closed` are checked again before each read, because a closer may have
            // nulled the slot since the last chunk.
            if (t_.closed.load() || !request || !InternetReadFile(request, chunk.data(), size, &got)) {
                // After a close the cancellation is reported instead of whatever error the closed
                // handle produced.
                DWORD why = t_.closed.load() ? ERROR_INTERNET_OPERATION_CANCELLED : GetLastError();
                if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
                return FailWith(kInetRead, why);
            }
            // A successful read of zero bytes is the end of the data.
            if (got == 0) break;
            if (file != INVALID_HANDLE_VALUE) {
                DWORD written = 0;
                if (!WriteFile(file, chunk.data(), got, &written, nullptr) || written != got) {
                    DWORD why = GetLastError();
                    CloseHandle(file);
                    return FailWith(kInetRead, why);
                }
            } else {
                // Each chunk is kept as its own vector of exactly `got` bytes. The interpreter
                // reads them only once `done` is signalled.
                t_.data.emplace_back(chunk.begin(), chunk.begin() + got);
            }
            // Updated after each chunk, so Status shows progress while the read runs.
            t_.bytesRead += got;
        }
        if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
        // A body of zero bytes counts as a failure. In ToFile mode the empty file created above is
        // left in place.
        if (t_.bytesRead == 0) FailWith(kInetNothingRead, GetLastError());
    }

    // The record stays alive through the shared_ptr that TransferThread holds for the whole run.
    InetTransfer& t_;
    const uint32_t flags_;
};

DWORD WINAPI TransferThread(void* parameter) {
    // Takes ownership of the heap copy made by StartTransfer. Its destruction on return drops this
    // thread's reference to the record.
    std::unique_ptr<std::shared_ptr<InetTransfer>> held(static_cast<std::shared_ptr<InetTransfer>*>(parameter));
    InetTransfer& transfer = **held;
    TransferRun(transfer).Run();
    transfer.CloseHandles();
    // `done` is signalled last, after the outcome is written and the handles are closed, so a
    // waiter that sees it reads final values.
    SetEvent(transfer.done);
    return 0;
}

class TransferEnds : public Wait {
public:
    explicit TransferEnds(HANDLE done) : done_(done) {}
    // Polled by the run loop; each Step blocks at most 10 ms on `done`.
    bool Step(Interpreter&) override { return WaitForSingleObject(done_, 10) == WAIT_OBJECT_0; }

private:
    HANDLE done_;
};

}  // namespace

InetTransfer::InetTransfer(int32_t id_, std::wstring url_, TransferKind kind_, std::wstring fileName_,
                           uint32_t options_, const InetSettings& settings_)
    : id(id_), url(std::move(url_)), kind(kind_), fileName(std::move(fileName_)), options(options_),
      settings(settings_), done(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

InetTransfer::~InetTransfer() {
    // Closes any handles still open when the last reference is dropped.
    CloseHandles();
    if (done) CloseHandle(done);
}

TransferStatus InetTransfer::Status() const {
    TransferStatus status;
    status.done = Done();
    status.bytesRead = bytesRead.load();
    status.totalSize = totalSize.load();
    status.error = error.load();
    status.extended = extended.load();
    return status;
}

void InetTransfer::CloseHandles() {
    // `closed` is set before the handles are closed, so the thread's next Keep or read sees it.
    // Handles are closed child first: request, then connection, then session.
    closed = true;
    CloseOnce(request);
    CloseOnce(connection);
    CloseOnce(session);
}

void StartTransfer(const std::shared_ptr<InetTransfer>& transfer) {
    auto held = std::make_unique<std::shared_ptr<InetTransfer>>(transfer);
    HANDLE thread = CreateThread(nullptr, 0, TransferThread, held.get(), 0, nullptr);
    if (thread) {
        // If the thread was never created, `held` deletes its copy here instead.
        held.release();  // the thread owns its reference now
        // Closing the thread handle does not stop the thread.
        CloseHandle(thread);
        return;
    }
    // Recording an error and signalling `done` lets any waiter see the transfer as finished and
    // failed.
    transfer->extended = static_cast<int32_t>(GetLastError());
    transfer->error = kInetNoSession;
    SetEvent(transfer->done);
}

int FinishInForeground(Interpreter& interp, const std::shared_ptr<InetTransfer>& transfer) {
    StartTransfer(transfer);
    TransferEnds wait(transfer->done);
    WaitOutcome outcome = WaitInRunLoop(interp, wait, 0);
    // The wait ended without `done`, so the run is stopping and the transfer is closed.
    if (!transfer->Done()) StopTransfer(*transfer);
    return outcome.status;
}

void StopTransfer(InetTransfer& transfer) {
    transfer.CloseHandles();
    // If the wait times out, the thread keeps running on its own reference to the record.
    WaitForSingleObject(transfer.done, kCloseWait);
}

TransferList::~TransferList() { StopAll(); }

void TransferList::StopAll() {
    // Every transfer is closed before any wait begins, so the threads wind down together rather
    // than one after another.
    for (const auto& transfer : listed_) transfer->CloseHandles();
    for (const auto& transfer : listed_) WaitForSingleObject(transfer->done, kCloseWait);
}

void InstallInternetTransfers(Interpreter& interp) {
    // Adds a stop callback that stops every listed transfer when the run's transfer stops are run.
    interp.Tables().Get<TransferStops>().Add([](Interpreter& run) { run.Tables().Get<TransferList>().StopAll(); });
}

std::shared_ptr<InetTransfer> TransferList::Make(TransferKind kind, std::wstring url, std::wstring fileName,
                                                 uint32_t options, const InetSettings& settings) {
    // Ids start at 1 and increase by one. Make does not list the transfer; List does.
    return std::make_shared<InetTransfer>(nextId_++, std::move(url), kind, std::move(fileName), options, settings);
}

InetTransfer* TransferList::Find(int64_t id) const {
    for (const auto& transfer : listed_)
        if (transfer->id == id) return transfer.get();
    // nullptr when no listed transfer has the id.
    return nullptr;
}

bool TransferList::Close(int64_t id) {
    auto found = std::find_if(listed_.begin(), listed_.end(), [id](const auto& t) { return t->id == id; });
    if (found == listed_.end()) return false;
    // The transfer is stopped, with its wait, before the list drops its reference.
    StopTransfer(**found);
    listed_.erase(found);
    return true;
}

int32_t TransferList::Running() const {
    // Counts listed transfers whose `done` event is not yet signalled.
    return static_cast<int32_t>(
        std::count_if(listed_.begin(), listed_.end(), [](const auto& t) { return !t->Done(); }));
}

}  // namespace korvex
