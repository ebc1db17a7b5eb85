/*
 * Parses and formats the values that socket built-ins exchange with scripts: dotted IPv4 text,
 * ports and endpoints, the four-element UDP socket array, and received bytes. ParseIpv4Address
 * splits the text on dots and gives each part to ParsePart; ParseEndpoint checks the address first
 * and then the port.
 */
#include "net/socket_values.h"

#include <array>
#include <string>
#include <string_view>

#include "platform/platform.h"
#include "value/array.h"

namespace korvex {

namespace {

// One part of a dotted address: decimal, octal with a leading 0, hexadecimal
// with 0x. Parts never exceed 32 bits; nullopt for anything else.
std::optional<uint64_t> ParsePart(std::u16string_view part) {
    if (part.empty()) return std::nullopt;
    uint64_t base = 10;
    // A single "0" stays decimal. "0x" with nothing after it is rejected. A part such as "08"
    // fails the digit check below.
    if (part.size() > 1 && part[0] == u'0') {
        if (part[1] == u'x' || part[1] == u'X') {
            base = 16;
            part.remove_prefix(2);
            if (part.empty()) return std::nullopt;
        } else {
            base = 8;
            part.remove_prefix(1);
        }
    }
    uint64_t value = 0;
    for (char16_t unit : part) {
        uint64_t digit;
        if (unit >= u'0' && unit <= u'9') digit = unit - u'0';
        else if (unit >= u'a' && unit <= u'f') digit = unit - u'a' + 10;
        else if (unit >= u'A' && unit <= u'F') digit = unit - u'A' + 10;
        else return std::nullopt;
        if (digit >= base) return std::nullopt;
        value = value * base + digit;
        // Checked after every digit, so the value never grows past 32 bits and one more multiply
        // cannot overflow 64 bits.
        if (value > 0xFFFFFFFFu) return std::nullopt;
    }
    return value;
}

}  // namespace

std::optional<uint32_t> ParseIpv4Address(std::u16string_view text) {
    std::array<uint64_t, 4> parts{};
    size_t count = 0;
    while (true) {
        size_t dot = text.find(u'.');
        // A fifth part is rejected before it is parsed, so "1.2.3.4.5" fails. Empty text, or a
        // trailing dot, gives an empty part and fails.
        if (count == parts.size()) return std::nullopt;
        std::optional<uint64_t> part = ParsePart(text.substr(0, dot));
        if (!part) return std::nullopt;
        parts[count++] = *part;
        if (dot == std::u16string_view::npos) break;
        text.remove_prefix(dot + 1);
    }
    // Every part but the last is one byte; the last fills the rest.
    uint32_t address = 0;
    for (size_t i = 0; i + 1 < count; ++i) {
        if (parts[i] > 0xFF) return std::nullopt;
        // The first part goes into the top byte, and each later part into the byte below it.
        address |= static_cast<uint32_t>(parts[i]) << (24 - 8 * i);
    }
    const unsigned restBits = 32 - 8 * static_cast<unsigned>(count - 1);
    if (restBits < 32 && parts[count - 1] >> restBits) return std::nullopt;
    return address | static_cast<uint32_t>(parts[count - 1]);
}

std::optional<uint16_t> ParsePort(const Variant& port) {
    int64_t number = port.ToInt64();
    // ToInt64's result is checked as it is, so 0, negatives and anything above 65535 are rejected.
    if (number < 1 || number > 65535) return std::nullopt;
    return static_cast<uint16_t>(number);
}

AddressFault ParseEndpoint(const Variant& ip, const Variant& port, Endpoint& endpoint) {
    std::optional<uint32_t> address = ParseIpv4Address(ip.ToText().view());
    if (!address) return kBadAddress;
    std::optional<uint16_t> number = ParsePort(port);
    if (!number) return kBadPort;
    endpoint = {*address, *number};
    return kAddressOk;
}

void SetDottedAddress(uint32_t address, Variant& value) {
    std::string dotted = std::to_string(address >> 24) + '.' + std::to_string((address >> 16) & 0xFF) + '.' +
                         std::to_string((address >> 8) & 0xFF) + '.' + std::to_string(address & 0xFF);
    // The value is first emptied as text, so the ASCII digits are appended to an empty string.
    value.SetText(u"");
    value.AppendAsciiText(dotted);
}

int32_t UdpSocketArrayFault(const Variant& value) {
    const ArrayValue* array = value.AsArray();
    if (!array) return -1;
    // The size is checked before element 0 is read, so the marker read below stays within the
    // array.
    if (array->DimensionCount() != 1 || array->ElementCount() < kUdpArrayElements) return -2;
    const Variant* marker = array->ElementAt(kUdpMarkerElement);
    return marker->ToInt64() == kUdpSocketMarker ? 0 : -2;
}

void SetUdpSocketArray(Variant& value, bool failed, int64_t socket, const Variant& ip, const Variant& port) {
    const int32_t size = kUdpArrayElements;
    ArrayValue array;
    array.Create(std::span<const int32_t>(&size, 1));
    ArrayValue& made = value.SetArray(std::move(array));
    // A failed socket still gets the full array; only the marker differs.
    made.MutableElementAt(kUdpMarkerElement)->SetInt32(failed ? -1 : kUdpSocketMarker);
    made.MutableElementAt(kUdpSocketElement)->FromInt64(socket, 0);
    made.MutableElementAt(kUdpIpElement)->SetText(ip.ToText());
    made.MutableElementAt(kUdpPortElement)->SetText(port.ToText());
}

void SetReceivedData(Variant& value, std::span<const uint8_t> bytes, bool binary) {
    bool hasZero = false;
    for (uint8_t byte : bytes) hasZero |= byte == 0;
    // A single zero byte anywhere makes the result Binary, even if the caller did not ask for it.
    if (binary || hasZero) {
        value.SetBinary(bytes);
        return;
    }
    value.SetText(platform::AnsiToWide(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())));
}

}  // namespace korvex
