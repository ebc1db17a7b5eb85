// Internet transfers: one download (to a file, into memory, or only its size)
// run on a thread of its own, and the list of the run's background
// transfers.
//
// The thread and the interpreter share the record without a lock: the thread
// writes the counters and the outcome (atomics), the interpreter reads them;
// the outcome is written before `done` is signalled, so a reader that saw
// `done` sees the final values. The thread keeps its data in plain buffers
// that the interpreter reads only once `done` is signalled. Either side may
// close the library handles: each is taken with an atomic exchange before it
// is closed, so it is closed exactly once, and the thread looks at `closed`
// after every open so that a handle opened after a close is not kept.
#pragma once

#include <windows.h>
#include <wininet.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "interp/process_tables.h"
#include "net/inet_session.h"
#include "net/inet_values.h"

namespace korvex {

class Interpreter;

// @error after a transfer.
enum InetError : int32_t {
    kInetBadUrl = 1,
    kInetBadScheme = 2,
    kInetNoSession = 3,
    kInetHttpConnect = 11,
    kInetHttpRequest = 12,
    kInetHttpSend = 13,
    kInetFtpConnect = 21,
    kInetFtpOpen = 22,
    kInetFileCreate = 31,
    kInetRead = 32,
    kInetNothingRead = 33,
    kInetProxyOpen = 41,
    kInetProxySend = 42,
};

enum class TransferKind { ToFile, ToMemory, SizeOnly };

struct InetTransfer {
    InetTransfer(int32_t id, std::wstring url, TransferKind kind, std::wstring fileName, uint32_t options,
                 const InetSettings& settings);
    ~InetTransfer();
    InetTransfer(const InetTransfer&) = delete;
    InetTransfer& operator=(const InetTransfer&) = delete;

    // Read on any thread.
    TransferStatus Status() const;
    bool Done() const { return WaitForSingleObject(done, 0) == WAIT_OBJECT_0; }

    // Closes the library handles (a running read then fails); the transfer
    // ends soon after.
    void CloseHandles();

    const int32_t id;
    const std::wstring url;
    const TransferKind kind;
    const std::wstring fileName;
    const uint32_t options;
    const InetSettings settings;  // the snapshot taken when it was made

    std::atomic<int64_t> bytesRead{0};
    std::atomic<int64_t> totalSize{0};
    std::atomic<int32_t> error{0};
    std::atomic<int32_t> extended{0};
    HANDLE done;  // manual reset

    std::atomic<HINTERNET> session{nullptr};
    std::atomic<HINTERNET> connection{nullptr};
    std::atomic<HINTERNET> request{nullptr};
    std::atomic<bool> closed{false};

    // ToMemory: the chunks read, for the interpreter once `done` is set.
    std::vector<std::vector<uint8_t>> data;
};

// The transfers of the run: the background ones stay listed until InetClose
// or the end of the run, which closes every one still listed.
class TransferList : public ProcessTable {
public:
    ~TransferList() override;

    // A new transfer, with the next id (ids are never reused).
    std::shared_ptr<InetTransfer> Make(TransferKind kind, std::wstring url, std::wstring fileName, uint32_t options,
                                       const InetSettings& settings);
    void List(std::shared_ptr<InetTransfer> transfer) { listed_.push_back(std::move(transfer)); }
    InetTransfer* Find(int64_t id) const;
    // Closes and forgets a listed transfer; false when none has that id.
    bool Close(int64_t id);
    // Listed transfers that have not finished.
    int32_t Running() const;
    // Closes the handles of every listed transfer and waits for their
    // threads; they stay listed, finished.
    void StopAll();

private:
    std::vector<std::shared_ptr<InetTransfer>> listed_;
    int32_t nextId_ = 1;
};

// Starts the transfer on a thread of its own.
void StartTransfer(const std::shared_ptr<InetTransfer>& transfer);
// Runs it to its end while the run loop serves the queue; the built-in's
// status (1 when the run stopped, in which case the transfer was closed).
int FinishInForeground(Interpreter& interp, const std::shared_ptr<InetTransfer>& transfer);
// Closes the handles and waits at most 10 seconds for the thread to end; a
// thread still running then keeps the record alive itself.
void StopTransfer(InetTransfer& transfer);

}  // namespace korvex
