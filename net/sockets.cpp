/*
 * Keeps, for each run, the count of Winsock start-ups and the sockets the built-ins opened. This
 * lets the table's destructor close leftover sockets and undo unmatched start-ups. It also
 * converts between script values, endpoints and platform sockets. The readable wait uses one
 * direct select for 10 ms or less; longer waits let the run loop step a SocketReadable until the
 * socket is ready, the select fails or the limit passes.
 */
#include "net/sockets.h"

#include <algorithm>

#include "interp/interpreter.h"
#include "interp/run_loop.h"

namespace korvex {

// Runs when the run ends: closes every socket still recorded and calls WSACleanup once per
// start-up still counted, so two TCPStartup calls and one TCPShutdown leave one cleanup here.
SocketTable::~SocketTable() {
    for (SOCKET socket : open_) closesocket(socket);
    for (; startups_ > 0; --startups_) WSACleanup();
}

int SocketTable::Startup() {
    WSADATA data;
    int error = WSAStartup(MAKEWORD(2, 2), &data);
    if (error == 0) ++startups_;
    return error;
}

// The count drops only when WSACleanup succeeds, and never goes below 0.
int SocketTable::Shutdown() {
    if (WSACleanup() != 0) return WSAGetLastError();
    if (startups_ > 0) --startups_;
    return 0;
}

// The socket leaves the record only when closesocket succeeds; a socket that was never recorded is
// still closed.
int SocketTable::Close(SOCKET socket) {
    if (closesocket(socket) != 0) return WSAGetLastError();
    auto found = std::find(open_.begin(), open_.end(), socket);
    if (found != open_.end()) open_.erase(found);
    return 0;
}

SocketTable& Sockets(Interpreter& interp) { return interp.Tables().Get<SocketTable>(); }

sockaddr_in SocketAddress(const Endpoint& endpoint) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(endpoint.address);
    address.sin_port = htons(endpoint.port);
    return address;
}

void SetSendResult(Interpreter& interp, int sent, Variant& result) {
    if (sent == SOCKET_ERROR) {
        interp.SetErrorValue(WSAGetLastError());
        sent = 0;
    }
    result.SetInt32(sent);
}

SOCKET SocketArgument(const Variant& value) { return static_cast<SOCKET>(value.ToInt64()); }

void SetSocketValue(Variant& value, SOCKET socket) {
    // INVALID_SOCKET becomes -1, which SocketArgument casts back to INVALID_SOCKET.
    value.FromInt64(socket == INVALID_SOCKET ? -1 : static_cast<int64_t>(socket), 0);
}

namespace {

// One select on a single socket, at most `milliseconds` long.
Readiness Select(SOCKET socket, uint32_t milliseconds) {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(socket, &readable);
    // Splits the limit into seconds and microseconds: 2500 ms gives 2 s and 500000 us.
    timeval wait{static_cast<long>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000};
    int count = select(0, &readable, nullptr, nullptr, &wait);
    if (count == SOCKET_ERROR) return Readiness::Failed;
    return count > 0 ? Readiness::Ready : Readiness::TimedOut;
}

class SocketReadable : public Wait {
public:
    explicit SocketReadable(SOCKET socket) : socket_(socket) {}
    // Each step polls for 10 ms; returning true ends the wait on readiness or failure. A failure's
    // code is saved here and restored by WaitReadable, because the run loop goes on serving other
    // work before the caller reads it.
    bool Step(Interpreter&) override {
        outcome_ = Select(socket_, 10);
        if (outcome_ == Readiness::Failed) error_ = WSAGetLastError();
        return outcome_ != Readiness::TimedOut;
    }
    Readiness Outcome() const { return outcome_; }
    int Error() const { return error_; }

private:
    SOCKET socket_;
    Readiness outcome_ = Readiness::TimedOut;
    int error_ = 0;
};

}  // namespace

Readiness WaitReadable(Interpreter& interp, SOCKET socket, uint32_t milliseconds, int& status) {
    status = 0;
    // A short wait needs no nested loop; a long one must not freeze the queue.
    if (milliseconds <= 10) return Select(socket, milliseconds);
    SocketReadable wait(socket);
    WaitOutcome outcome = WaitInRunLoop(interp, wait, milliseconds);
    status = outcome.status;
    if (wait.Outcome() == Readiness::Failed) WSASetLastError(wait.Error());
    return wait.Outcome();
}

int64_t PrepareReceive(Interpreter& interp, SOCKET socket, const Variant& maxLength, uint32_t milliseconds,
                       int& status) {
    status = 0;
    if (socket == INVALID_SOCKET) {
        interp.SetErrorValue(-1);
        return 0;
    }
    const int64_t wanted = maxLength.ToInt64();
    if (wanted < 1) {
        interp.SetErrorValue(WSAEINVAL);
        return 0;
    }
    Readiness readiness = WaitReadable(interp, socket, milliseconds, status);
    if (readiness == Readiness::Failed) interp.SetErrorValue(WSAGetLastError());
    return readiness == Readiness::Ready ? wanted : 0;
}

}  // namespace korvex
