// Ping: one ICMP echo request through ICMP.DLL, loaded for the call only, so
// that a machine without it fails the call rather than the start of korvex.
#include <winsock2.h>
#include <windows.h>
#include <ipexport.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "interp/builtin_table.h"
#include "interp/interpreter.h"
#include "net/socket_values.h"
#include "net/sockets.h"
#include "platform/platform.h"

namespace korvex {

namespace {

using IcmpCreateFileFn = HANDLE(WINAPI*)();
using IcmpCloseHandleFn = BOOL(WINAPI*)(HANDLE);
using IcmpSendEchoFn = DWORD(WINAPI*)(HANDLE, IPAddr, LPVOID, WORD, PIP_OPTION_INFORMATION, LPVOID, DWORD, DWORD);

enum PingError : int32_t { kPingTimedOut = 1, kPingUnreachable = 2, kPingBadDestination = 3, kPingFailed = 4 };

constexpr DWORD kDefaultTimeout = 4000;
constexpr size_t kEchoDataSize = 48;
// The reply holds the 64-bit reply record, the echoed data, the 8 bytes of an
// ICMP error message and the status block the driver writes (16 bytes).
constexpr size_t kReplySize = sizeof(ICMP_ECHO_REPLY) + kEchoDataSize + 8 + 16;
static_assert(kReplySize >= 96);

class Library {
public:
    explicit Library(const wchar_t* name) : module_(LoadLibraryW(name)) {}
    ~Library() {
        if (module_) FreeLibrary(module_);
    }
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;
    template <class Fn>
    Fn Get(const char* name) const {
        return module_ ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module_, name))) : nullptr;
    }

private:
    HMODULE module_;
};

int32_t ErrorOfStatus(DWORD status) {
    switch (status) {
        case IP_DEST_NET_UNREACHABLE:
        case IP_DEST_HOST_UNREACHABLE:
        case IP_DEST_PROT_UNREACHABLE:
        case IP_DEST_PORT_UNREACHABLE: return kPingUnreachable;
        case IP_REQ_TIMED_OUT: return kPingTimedOut;
        case IP_BAD_DESTINATION: return kPingBadDestination;
        default: return kPingFailed;
    }
}

// The address to ping in network byte order: the dotted text when it is one,
// else the first address the name resolves to. The name must resolve either way.
std::optional<IPAddr> Destination(const Variant& address) {
    std::string name = platform::WideToAnsi(address.ToText().view());
    const hostent* host = gethostbyname(name.c_str());
    if (!host || host->h_addrtype != AF_INET || !host->h_addr_list[0]) return std::nullopt;
    if (std::optional<uint32_t> dotted = ParseIpv4Address(address.ToText().view())) return htonl(*dotted);
    IPAddr resolved;
    memcpy(&resolved, host->h_addr_list[0], sizeof resolved);
    return resolved;
}

int PingBuiltin(Interpreter& interp, ArgumentList& args, Variant& result) {
    result.SetInt32(0);
    int64_t timeout = args.size() > 1 ? args[1].ToInt64() : 0;
    if (timeout <= 0) timeout = kDefaultTimeout;
    if (timeout > MAXDWORD) timeout = MAXDWORD;

    Library icmp(L"ICMP.DLL");
    auto create = icmp.Get<IcmpCreateFileFn>("IcmpCreateFile");
    auto send = icmp.Get<IcmpSendEchoFn>("IcmpSendEcho");
    auto close = icmp.Get<IcmpCloseHandleFn>("IcmpCloseHandle");
    WinsockSession winsock(MAKEWORD(1, 1));
    std::optional<IPAddr> destination;
    HANDLE handle = INVALID_HANDLE_VALUE;
    if (create && send && close && winsock.Ready()) destination = Destination(args[0]);
    if (destination) handle = create();
    if (handle == INVALID_HANDLE_VALUE) {
        interp.SetErrorValue(kPingFailed);
        return 0;
    }
    std::array<uint8_t, kEchoDataSize> request;
    request.fill(0xAA);
    alignas(ICMP_ECHO_REPLY) std::array<uint8_t, kReplySize> reply{};
    DWORD replies = send(handle, *destination, request.data(), static_cast<WORD>(request.size()), nullptr,
                         reply.data(), static_cast<DWORD>(reply.size()), static_cast<DWORD>(timeout));
    const auto* echo = reinterpret_cast<const ICMP_ECHO_REPLY*>(reply.data());
    DWORD status = replies ? echo->Status : GetLastError();
    if (status == IP_SUCCESS) {
        result.FromInt64(echo->RoundTripTime ? echo->RoundTripTime : 1, 0);
    } else {
        interp.SetErrorValue(ErrorOfStatus(status));
    }
    close(handle);
    return 0;
}

constexpr BuiltinRow kPingBuiltins[] = {
    {u"PING", 1, 2, PingBuiltin},
};

}  // namespace

BuiltinFamily PingBuiltins() { return kPingBuiltins; }

}  // namespace korvex
