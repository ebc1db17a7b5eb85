// The values the socket built-ins take and give, apart from any socket
// library: dotted IPv4 addresses, ports, the four-element UDP socket array
// and received bytes as a script sees them.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "value/variant.h"

namespace korvex {

// Element 0 of a UDP socket array: tells it apart from any other array.
inline constexpr int32_t kUdpSocketMarker = 45454545;
// Elements of a UDP socket array.
enum UdpElement : int64_t { kUdpMarkerElement = 0, kUdpSocketElement = 1, kUdpIpElement = 2, kUdpPortElement = 3 };
inline constexpr int32_t kUdpArrayElements = 4;

// What @error says about a bad address or port.
enum AddressFault : int32_t { kAddressOk = 0, kBadAddress = 1, kBadPort = 2 };

// Dotted IPv4 text as the socket library reads it: one to four parts
// separated by dots, each decimal, octal (leading 0) or hexadecimal (0x);
// the last part fills the bytes the others left. The address in host byte
// order, or nullopt. "255.255.255.255" parses (the broadcast address), unlike
// the library's own parser, which cannot tell it from its failure value.
std::optional<uint32_t> ParseIpv4Address(std::u16string_view text);

// A port is a number 1 .. 65535.
std::optional<uint16_t> ParsePort(const Variant& port);

// The address and port both checked: what @error says when one is bad.
struct Endpoint {
    uint32_t address = 0;  // host byte order
    uint16_t port = 0;
};
AddressFault ParseEndpoint(const Variant& ip, const Variant& port, Endpoint& endpoint);

// "a.b.c.d" of an address in host byte order.
void SetDottedAddress(uint32_t address, Variant& value);

// 0 for a UDP socket array; -1 for anything but an array; -2 for an array
// that is not one (not one dimension of at least four elements, or element 0
// is not the marker).
int32_t UdpSocketArrayFault(const Variant& value);

// A new UDP socket array; element 0 is the marker, or -1 when `failed`.
void SetUdpSocketArray(Variant& value, bool failed, int64_t socket, const Variant& ip, const Variant& port);

// Received bytes: Binary when asked for, or when they hold a zero byte (no
// text could carry them); otherwise text in the ANSI code page.
void SetReceivedData(Variant& value, std::span<const uint8_t> bytes, bool binary);

}  // namespace korvex
