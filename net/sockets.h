// The socket library of the run: its start-ups, the sockets the built-ins
// handed out (closed at the end of the run if the script left them open) and
// the wait for a socket to become readable, served by the run loop.
#pragma once

#include <winsock2.h>

#include <cstdint>
#include <vector>

#include "interp/process_tables.h"
#include "net/socket_values.h"
#include "value/variant.h"

namespace korvex {

class Interpreter;

class SocketTable : public ProcessTable {
public:
    ~SocketTable() override;

    // TCPStartup / TCPShutdown: the library's result code (0 on success).
    int Startup();
    int Shutdown();

    // Sockets are the platform's handles, which scripts see as numbers.
    void Opened(SOCKET socket) { open_.push_back(socket); }
    // Closes `socket`; the library's error code, or 0.
    int Close(SOCKET socket);

private:
    std::vector<SOCKET> open_;
    int startups_ = 0;  // successful Startup calls not yet matched by Shutdown
};

SocketTable& Sockets(Interpreter& interp);

// The socket a script argument names (-1 is no socket).
SOCKET SocketArgument(const Variant& value);
// A socket as scripts see it.
void SetSocketValue(Variant& value, SOCKET socket);

sockaddr_in SocketAddress(const Endpoint& endpoint);

// The result of TCPSend and UDPSend from what send/sendto returned: the
// bytes sent, or 0 with the library's error code in @error.
void SetSendResult(Interpreter& interp, int sent, Variant& result);

// For the calls that work without TCPStartup (Ping): the library started for
// one call and released after it.
class WinsockSession {
public:
    explicit WinsockSession(WORD version) : error_(WSAStartup(version, &data_)) {}
    ~WinsockSession() {
        if (error_ == 0) WSACleanup();
    }
    WinsockSession(const WinsockSession&) = delete;
    WinsockSession& operator=(const WinsockSession&) = delete;
    bool Ready() const { return error_ == 0; }

private:
    WSADATA data_{};
    int error_;
};

enum class Readiness { Ready, TimedOut, Failed };

// Waits at most `milliseconds` for `socket` to become readable (data, a
// connection to accept, or the peer's close). The wait is stepped by the run
// loop, which goes on serving messages and events; Failed leaves the socket
// error in WSAGetLastError. `status` is the built-in's: 1 when the run stops.
Readiness WaitReadable(Interpreter& interp, SOCKET socket, uint32_t milliseconds, int& status);

// The start of TCPRecv and UDPRecv: socket -1 (@error -1) and a length below
// 1 (@error WSAEINVAL) are refused without receiving, then the socket is
// waited for. The buffer size to receive into when there is something to
// receive, else 0 with @error set as the wait ended; `status` as above.
int64_t PrepareReceive(Interpreter& interp, SOCKET socket, const Variant& maxLength, uint32_t milliseconds,
                       int& status);

}  // namespace korvex
