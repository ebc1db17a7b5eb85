// The TCP built-ins and the socket library's start-up: TCPStartup,
// TCPShutdown, TCPListen, TCPConnect, TCPAccept, TCPSend, TCPRecv,
// TCPCloseSocket and TCPNameToIP (UDPStartup and UDPShutdown are the same
// start-up and shutdown).
#include <winsock2.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "interp/builtin_table.h"
#include "interp/interpreter.h"
#include "net/socket_values.h"
#include "net/sockets.h"
#include "platform/platform.h"

namespace korvex {

namespace {

// What a single receive may take at once when less is waiting: a script
// asking for gigabytes gets what arrived, not a buffer of that size.
constexpr int kReceiveChunk = 65536;

// Shared failure path: @error gets the socket error and the result is -1, the value scripts read
// as no socket.
void FailWithSocketError(Interpreter& interp, Variant& result) {
    interp.SetErrorValue(WSAGetLastError());
    result.SetInt32(-1);
}

// @error is the start-up's result code, 0 on success. Each success adds one start-up, which the
// table undoes at the end of the run if no TCPShutdown matches it.
int StartupBuiltin(Interpreter& interp, ArgumentList&, Variant& result) {
    int error = Sockets(interp).Startup();
    interp.SetErrorValue(error);
    result.SetBool(error == 0);
    return 0;
}

int ShutdownBuiltin(Interpreter& interp, ArgumentList&, Variant& result) {
    int error = Sockets(interp).Shutdown();
    interp.SetErrorValue(error);
    result.SetBool(error == 0);
    return 0;
}

// A new TCP socket for `endpoint`, set up by `prepare` (bind and listen, or
// connect); -1 with the socket error when any step fails.
template <class Prepare>
int OpenStream(Interpreter& interp, ArgumentList& args, Variant& result, Prepare prepare) {
    // An address fault is reported before any socket exists, so nothing needs closing.
    Endpoint endpoint;
    if (AddressFault fault = ParseEndpoint(args[0], args[1], endpoint)) {
        interp.SetErrorValue(fault);
        result.SetInt32(-1);
        return 0;
    }
    SOCKET socket = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (socket == INVALID_SOCKET) {
        FailWithSocketError(interp, result);
        return 0;
    }
    sockaddr_in address = SocketAddress(endpoint);
    if (!prepare(socket, reinterpret_cast<const sockaddr*>(&address))) {
        FailWithSocketError(interp, result);
        // The error was read before closesocket could replace it; the socket is closed directly
        // because it was never recorded with Opened.
        closesocket(socket);
        return 0;
    }
    Sockets(interp).Opened(socket);
    SetSocketValue(result, socket);
    return 0;
}

int ListenBuiltin(Interpreter& interp, ArgumentList& args, Variant& result) {
    // The listen backlog defaults to 5 when the third argument is absent.
    const int pending = args.size() > 2 ? args[2].ToInt32() : 5;
    return OpenStream(interp, args, result, [pending](SOCKET socket, const sockaddr* address) {
        return bind(socket, address, sizeof(sockaddr_in)) == 0 && listen(socket, pending) == 0;
    });
}

int ConnectBuiltin(Interpreter& interp, ArgumentList& args, Variant& result) {
    return OpenStream(interp, args, result, [](SOCKET socket, const sockaddr* address) {
        return connect(socket, address, sizeof(sockaddr_in)) == 0;
    });
}

// The TCPTimeout option in milliseconds, with a negative value treated as 0, which makes the wait
// a single immediate select.
uint32_t ReceiveTimeout(Interpreter& interp) {
    return static_cast<uint32_t>(std::max<int32_t>(interp.Options().tcpTimeout, 0));
}

int AcceptBuiltin(Interpreter& interp, ArgumentList& args, Variant& result) {
    // Set first so every early return leaves -1.
    result.SetInt32(-1);
    SOCKET listening = SocketArgument(args[0]);
    int status = 0;
    // A timeout also lands here, leaving in @error whatever WSAGetLastError holds then. Every path
    // returns the status from the wait, so a run stopped during the wait is passed on.
    if (WaitReadable(interp, listening, ReceiveTimeout(interp), status) != Readiness::Ready) {
        interp.SetErrorValue(WSAGetLastError());
        return status;
    }
    SOCKET accepted = accept(listening, nullptr, nullptr);
    if (accepted == INVALID_SOCKET) {
        interp.SetErrorValue(WSAGetLastError());
        return status;
    }
    Sockets(interp).Opened(accepted);
    SetSocketValue(result, accepted);
    return status;
}

int SendBuiltin(Interpreter& interp, ArgumentList& args, Variant& result) {
    // A single send call; the result is the count send reports, which is not checked against the
    // data's length.
    std::vector<uint8_t> data = args[1].ToBinary();
    int sent =
        send(SocketArgument(args[0]), reinterpret_cast<const char*>(data.data()), static_cast<int>(data.size()), 0);
    SetSendResult(interp, sent, result);
    return 0;
}

int RecvBuiltin(Interpreter& interp, ArgumentList& args, Variant& result) {
    // Empty text stays the result on every failure and on a closed connection.
    result.SetText(u"");
    SOCKET socket = SocketArgument(args[0]);
    int status = 0;
    const int64_t wanted = PrepareReceive(interp, socket, args[1], ReceiveTimeout(interp), status);
    // 0 covers refused arguments, a timeout and a failed wait alike.
    if (wanted == 0) return status;

    u_long waiting = 0;
    ioctlsocket(socket, FIONREAD, &waiting);
    // Buffer size is the request capped by the larger of the waiting bytes and one chunk. Asking
    // 1000000 with 300 waiting gives 65536; with 100000 waiting it gives 100000; asking 10 gives
    // 10. If FIONREAD fails, waiting stays 0 and the chunk applies.
    const int64_t room = std::min<int64_t>(wanted, std::max<int64_t>(waiting, kReceiveChunk));
    std::vector<uint8_t> buffer(static_cast<size_t>(room));
    int received = recv(socket, reinterpret_cast<char*>(buffer.data()), static_cast<int>(room), 0);
    if (received == SOCKET_ERROR) {
        interp.SetErrorValue(WSAGetLastError());
    } else if (received == 0) {
        interp.SetErrorValue(-1);  // the peer closed the connection
    } else {
        // A nonzero third argument returns the bytes as binary instead of text.
        const bool binary = args.size() > 2 && args[2].ToInt32() != 0;
        SetReceivedData(result, std::span(buffer.data(), static_cast<size_t>(received)), binary);
    }
    return status;
}

int CloseSocketBuiltin(Interpreter& interp, ArgumentList& args, Variant& result) {
    int error = Sockets(interp).Close(SocketArgument(args[0]));
    interp.SetErrorValue(error);
    result.SetBool(error == 0);
    return 0;
}

int NameToIpBuiltin(Interpreter& interp, ArgumentList& args, Variant& result) {
    // Empty text on failure; only an IPv4 result is accepted, and only the host's first address is
    // used.
    result.SetText(u"");
    std::string name = platform::WideToAnsi(args[0].ToText().view());
    const hostent* host = gethostbyname(name.c_str());
    if (!host || host->h_addrtype != AF_INET || !host->h_addr_list[0]) {
        interp.SetErrorValue(WSAGetLastError());
        return 0;
    }
    in_addr address;
    // Copied out as bytes because the address list holds char pointers.
    memcpy(&address, host->h_addr_list[0], sizeof address);
    // ntohl turns the network-order address into the host-order number, matching the htonl in
    // SocketAddress.
    SetDottedAddress(ntohl(address.s_addr), result);
    return 0;
}

// Each row gives the script name, the minimum and maximum argument counts and the handler. The UDP
// start-up and shutdown names share the TCP handlers, so they count into the same start-up tally.
constexpr BuiltinRow kTcpBuiltins[] = {
    {u"TCPSTARTUP", 0, 0, StartupBuiltin},
    {u"TCPSHUTDOWN", 0, 0, ShutdownBuiltin},
    {u"UDPSTARTUP", 0, 0, StartupBuiltin},
    {u"UDPSHUTDOWN", 0, 0, ShutdownBuiltin},
    {u"TCPLISTEN", 2, 3, ListenBuiltin},
    {u"TCPCONNECT", 2, 2, ConnectBuiltin},
    {u"TCPACCEPT", 1, 1, AcceptBuiltin},
    {u"TCPSEND", 2, 2, SendBuiltin},
    {u"TCPRECV", 2, 3, RecvBuiltin},
    {u"TCPCLOSESOCKET", 1, 1, CloseSocketBuiltin},
    {u"TCPNAMETOIP", 1, 1, NameToIpBuiltin},
};

}  // namespace

BuiltinFamily TcpBuiltins() { return kTcpBuiltins; }

}  // namespace korvex
