// The UDP built-ins: UDPOpen, UDPBind, UDPSend, UDPRecv and UDPCloseSocket.
// A UDP socket is a four-element array that carries the socket and the
// address given when it was made (see net/socket_values.h).
#include <winsock2.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "interp/builtin_table.h"
#include "interp/interpreter.h"
#include "interp/library/builtins_string.h"
#include "net/socket_values.h"
#include "net/sockets.h"
#include "value/array.h"

namespace korvex {

namespace {

// The largest datagram there is.
constexpr int64_t kMaxDatagram = 65536;
// A datagram is waited for this long, whatever TCPTimeout says.
constexpr uint32_t kDatagramWait = 100;

// Assumes `array` holds that element; every caller runs CheckSocketArray first.
const Variant& Element(const Variant& array, int64_t index) { return *array.AsArray()->ElementAt(index); }

// The array's fault as @error, or 0 when it is a UDP socket array.
int32_t CheckSocketArray(Interpreter& interp, const Variant& value) {
    // A nonzero fault means the value is not a UDP socket array; the built-ins then return at
    // once, keeping the result they already set.
    int32_t fault = UdpSocketArrayFault(value);
    if (fault) interp.SetErrorValue(fault);
    return fault;
}

// A UDP socket array for a new datagram socket set up by `prepare` (the
// broadcast option, or the bind); element 0 is -1 when a step fails.
template <class Prepare>
void MakeSocketArray(Interpreter& interp, ArgumentList& args, Variant& result, Prepare prepare) {
    SOCKET socket = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    // Short-circuit evaluation runs prepare only on a valid socket.
    const bool failed = socket == INVALID_SOCKET || !prepare(socket);
    if (failed) {
        interp.SetErrorValue(WSAGetLastError());
        // The error is captured before closesocket; a failed socket is closed here because it was
        // never recorded.
        if (socket != INVALID_SOCKET) closesocket(socket);
        socket = INVALID_SOCKET;
    } else {
        Sockets(interp).Opened(socket);
    }
    // The array is built even on failure, with -1 in the socket element and the first two
    // arguments kept as the address and port.
    SetUdpSocketArray(result, failed, failed ? -1 : static_cast<int64_t>(socket), args[0], args[1]);
}

int OpenBuiltin(Interpreter& interp, ArgumentList& args, Variant& result) {
    // Bit value 1 of the third argument asks for broadcast; without it, prepare succeeds at once.
    const bool broadcast = args.size() > 2 && (args[2].ToInt32() & 1);
    MakeSocketArray(interp, args, result, [broadcast](SOCKET socket) {
        BOOL on = TRUE;
        return !broadcast ||
               setsockopt(socket, SOL_SOCKET, SO_BROADCAST, reinterpret_cast<const char*>(&on), sizeof on) == 0;
    });
    return 0;
}

// Unlike the failures in MakeSocketArray, an address fault gives a plain -1, not a socket array.
int BindBuiltin(Interpreter& interp, ArgumentList& args, Variant& result) {
    Endpoint endpoint;
    if (AddressFault fault = ParseEndpoint(args[0], args[1], endpoint)) {
        interp.SetErrorValue(fault);
        result.SetInt32(-1);
        return 0;
    }
    const sockaddr_in address = SocketAddress(endpoint);
    MakeSocketArray(interp, args, result, [&address](SOCKET socket) {
        return bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    });
    return 0;
}

int SendBuiltin(Interpreter& interp, ArgumentList& args, Variant& result) {
    // The result stays 0 when the argument is not a socket array; -1 marks an unusable stored
    // address.
    result.SetInt32(0);
    if (CheckSocketArray(interp, args[0])) return 0;
    Endpoint endpoint;
    const Variant& ip = Element(args[0], kUdpIpElement);
    // The destination is the address stored in the array, parsed again on every send.
    if (AddressFault fault = ParseEndpoint(ip, Element(args[0], kUdpPortElement), endpoint)) {
        interp.SetErrorValue(fault);
        result.SetInt32(-1);
        return 0;
    }
    sockaddr_in address = SocketAddress(endpoint);
    std::vector<uint8_t> data = args[1].ToBinary();
    int sent = sendto(SocketArgument(Element(args[0], kUdpSocketElement)), reinterpret_cast<const char*>(data.data()),
                      static_cast<int>(data.size()), 0, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    SetSendResult(interp, sent, result);
    return 0;
}

int RecvBuiltin(Interpreter& interp, ArgumentList& args, Variant& result) {
    result.SetText(u"");
    if (CheckSocketArray(interp, args[0])) return 0;
    SOCKET socket = SocketArgument(Element(args[0], kUdpSocketElement));
    int status = 0;
    // The fixed 100 ms wait is above 10 ms, so it goes through the run loop rather than a single
    // select.
    const int64_t wanted = PrepareReceive(interp, socket, args[1], kDatagramWait, status);
    if (wanted == 0) return status;

    // The buffer is the smaller of the request and the largest datagram: asking 10 gives 10 bytes,
    // asking 1000000 gives 65536. A datagram larger than the buffer makes recvfrom fail with
    // WSAEMSGSIZE, leaving the empty result.
    std::vector<uint8_t> buffer(static_cast<size_t>(std::min(wanted, kMaxDatagram)));
    sockaddr_in sender{};
    int senderSize = sizeof sender;
    int received = recvfrom(socket, reinterpret_cast<char*>(buffer.data()), static_cast<int>(buffer.size()), 0,
                            reinterpret_cast<sockaddr*>(&sender), &senderSize);
    if (received == SOCKET_ERROR) {
        interp.SetErrorValue(WSAGetLastError());
        return status;
    }
    // flag & 1 selects binary data; flag & 2 makes the result a three-element array of the data,
    // the sender's address and the sender's port.
    const int32_t flag = args.size() > 2 ? args[2].ToInt32() : 0;
    Variant data;
    SetReceivedData(data, std::span(buffer.data(), static_cast<size_t>(received)), flag & 1);
    if (!(flag & 2)) {
        result = std::move(data);
        return status;
    }
    std::span<Variant> parts = *MakeListArray(result, 3);
    parts[0] = std::move(data);
    // The sender's address and port are turned from network order into host order.
    SetDottedAddress(ntohl(sender.sin_addr.s_addr), parts[1]);
    parts[2].SetInt32(ntohs(sender.sin_port));
    return status;
}

int CloseSocketBuiltin(Interpreter& interp, ArgumentList& args, Variant& result) {
    // The result is 0 both for a bad array and for a failed close; it is 1 only when closesocket
    // succeeds.
    result.SetInt32(0);
    if (CheckSocketArray(interp, args[0])) return 0;
    int error = Sockets(interp).Close(SocketArgument(Element(args[0], kUdpSocketElement)));
    interp.SetErrorValue(error);
    result.SetInt32(error == 0 ? 1 : 0);
    return 0;
}

constexpr BuiltinRow kUdpBuiltins[] = {
    {u"UDPOPEN", 2, 3, OpenBuiltin},
    {u"UDPBIND", 2, 2, BindBuiltin},
    {u"UDPSEND", 2, 2, SendBuiltin},
    {u"UDPRECV", 2, 3, RecvBuiltin},
    {u"UDPCLOSESOCKET", 1, 1, CloseSocketBuiltin},
};

}  // namespace

BuiltinFamily UdpBuiltins() { return kUdpBuiltins; }

}  // namespace korvex
