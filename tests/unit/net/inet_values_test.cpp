// The request flags of the transfer options and InetGetInfo's view of a
// transfer.
#include <gtest/gtest.h>

#include "net/inet_values.h"
#include "value/array.h"

using namespace korvex;

// InetRequestFlags maps option bits to request flags. The ASCII and binary transfer options cancel
// out when both are set, and staying offline adds no flag.
TEST(InetValuesTest, OptionsBecomeRequestFlags) {
    EXPECT_EQ(InetRequestFlags(0), 0u);
    EXPECT_EQ(InetRequestFlags(kInetReload), 0x80000000u);
    EXPECT_EQ(InetRequestFlags(kInetIgnoreCertErrors), 0x3000u);
    EXPECT_EQ(InetRequestFlags(kInetFtpAscii), 1u);
    EXPECT_EQ(InetRequestFlags(kInetFtpBinary), 2u);
    EXPECT_EQ(InetRequestFlags(kInetFtpAscii | kInetFtpBinary), 0u);  // contradictory: neither
    EXPECT_EQ(InetRequestFlags(kInetStayOffline), 0u);
}

// Five billion bytes in the first field checks that index 0 is read as a 64-bit value. Index 3 is
// false both for a finished transfer with an error and for a running one without.
TEST(InetValuesTest, InfoOfATransfer) {
    TransferStatus failed{5000000000, 7, true, 13, 12029};
    Variant value;
    ASSERT_TRUE(SetTransferInfo(failed, 0, value));
    EXPECT_EQ(value.ToInt64(), 5000000000);
    ASSERT_TRUE(SetTransferInfo(failed, 3, value));
    EXPECT_FALSE(value.IsTrue());  // done, but with an error

    TransferStatus running{10, 100, false, 0, 0};
    ASSERT_TRUE(SetTransferInfo(running, 3, value));
    EXPECT_FALSE(value.IsTrue());  // no error yet, but not done either

    // -1 returns every field as a six-element array, with the last two fields at elements 4 and 5.
    // Indices 6 and -2 are rejected.
    ASSERT_TRUE(SetTransferInfo(failed, -1, value));
    ASSERT_NE(value.AsArray(), nullptr);
    ASSERT_EQ(value.AsArray()->ElementCount(), 6);
    EXPECT_EQ(value.AsArray()->ElementAt(4)->ToInt32(), 13);
    EXPECT_EQ(value.AsArray()->ElementAt(5)->ToInt32(), 12029);

    EXPECT_FALSE(SetTransferInfo(failed, 6, value));
    EXPECT_FALSE(SetTransferInfo(failed, -2, value));
}
