// The values of the socket built-ins: dotted addresses, ports, the UDP socket
// array and received bytes.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "net/socket_values.h"
#include "value/array.h"

using namespace korvex;

namespace {

// One parse case: the UTF-16 text and the expected packed address, or nullopt where parsing must
// fail.
struct AddressCase {
    std::u16string text;
    std::optional<uint32_t> address;
};

// Builds an array with the given dimension sizes whose first element holds first, the shape
// UdpSocketArrayFault inspects.
Variant ArrayOf(std::vector<int32_t> sizes, int32_t first) {
    Variant value;
    ArrayValue array;
    array.Create(sizes);
    value.SetArray(std::move(array)).MutableElementAt(0)->SetInt32(first);
    return value;
}

}  // namespace

// The last part fills the remaining bytes: in "1.2.4464", 4464 is 0x1170 in the low two bytes,
// giving 0x01021170. 70000 exceeds 0xFFFF and fails. A leading 0x marks hex and a leading 0 octal.
// Blanks, empty parts, a trailing dot, names and values beyond 32 bits are rejected.
TEST(SocketValuesTest, ParsesAddressesAsTheSocketLibraryDoes) {
    const AddressCase cases[] = {
        {u"127.0.0.1", 0x7F000001u},
        {u"255.255.255.255", 0xFFFFFFFFu},
        {u"0.0.0.0", 0u},
        {u"10.1", 0x0A000001u},           // the last part fills the rest
        {u"10.0x10.010.1", 0x0A100801u},  // hexadecimal and octal parts
        {u"1.2.3.256", std::nullopt},
        {u"1.2.4464", 0x01021170u},
        {u"1.2.70000", std::nullopt},  // more than the two bytes left
        {u"1.2.3.4.5", std::nullopt},
        {u"1..3.4", std::nullopt},
        {u"1.2.3.", std::nullopt},
        {u"", std::nullopt},
        {u"localhost", std::nullopt},
        {u"08.1.1.1", std::nullopt},  // 8 is no octal digit
        {u"4294967296", std::nullopt},
        {u" 1.2.3.4", std::nullopt},
    };
    for (const AddressCase& c : cases) {
        // Narrows the text by casting each code unit, which is enough for these ASCII inputs.
        EXPECT_EQ(ParseIpv4Address(c.text), c.address) << std::string(c.text.begin(), c.text.end());
    }
}

// The address is checked first, so a bad address with a bad port reports kBadAddress. Ports 65536
// and 0 both give kBadPort.
TEST(SocketValuesTest, ChecksAddressBeforePort) {
    Endpoint endpoint;
    Variant ip(Text(u"127.0.0.1")), badIp(Text(u"host")), port, badPort;
    port.SetInt32(80);
    badPort.SetInt32(65536);
    EXPECT_EQ(ParseEndpoint(badIp, badPort, endpoint), kBadAddress);
    EXPECT_EQ(ParseEndpoint(ip, badPort, endpoint), kBadPort);
    badPort.SetInt32(0);
    EXPECT_EQ(ParseEndpoint(ip, badPort, endpoint), kBadPort);
    ASSERT_EQ(ParseEndpoint(ip, port, endpoint), kAddressOk);
    EXPECT_EQ(endpoint.address, 0x7F000001u);
    EXPECT_EQ(endpoint.port, 80);
}

// UdpSocketArrayFault returns -1 for a non-array. It returns 0 for a one-dimensional array of 4 or
// 6 elements that starts with the marker. A wrong size, an extra dimension or a wrong first
// element gives -2.
TEST(SocketValuesTest, TellsUdpSocketArraysApart) {
    Variant number;
    number.SetInt32(kUdpSocketMarker);
    EXPECT_EQ(UdpSocketArrayFault(number), -1);
    EXPECT_EQ(UdpSocketArrayFault(ArrayOf({4}, kUdpSocketMarker)), 0);
    EXPECT_EQ(UdpSocketArrayFault(ArrayOf({6}, kUdpSocketMarker)), 0);
    EXPECT_EQ(UdpSocketArrayFault(ArrayOf({3}, kUdpSocketMarker)), -2);
    EXPECT_EQ(UdpSocketArrayFault(ArrayOf({4, 1}, kUdpSocketMarker)), -2);
    EXPECT_EQ(UdpSocketArrayFault(ArrayOf({4}, 5)), -2);

    Variant made, ip(Text(u"1.2.3.4")), port;
    port.SetInt32(99);
    // The built array passes the check and stores the port as a string. Called with true and -1,
    // it puts -1 in the marker element.
    SetUdpSocketArray(made, false, 7, ip, port);
    EXPECT_EQ(UdpSocketArrayFault(made), 0);
    EXPECT_EQ(made.AsArray()->ElementAt(kUdpPortElement)->Type(), VariantType::String);
    SetUdpSocketArray(made, true, -1, ip, port);
    EXPECT_EQ(made.AsArray()->ElementAt(kUdpMarkerElement)->ToInt32(), -1);
}

// Received bytes become a string unless binary is asked for or they contain a zero byte; both of
// those cases keep all the bytes as Binary.
TEST(SocketValuesTest, ReceivedBytesWithAZeroStayBinary) {
    const std::vector<uint8_t> text = {'A', 'B'}, zero = {'A', 0, 'B'};
    Variant value;
    SetReceivedData(value, text, false);
    EXPECT_EQ(value.Type(), VariantType::String);
    EXPECT_EQ(value.ToText().view(), u"AB");
    SetReceivedData(value, text, true);
    EXPECT_EQ(value.Type(), VariantType::Binary);
    SetReceivedData(value, zero, false);
    ASSERT_EQ(value.Type(), VariantType::Binary);
    EXPECT_EQ(value.BinaryBytes().size(), 3u);
}
