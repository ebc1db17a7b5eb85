/*
 * Converts the options bits into the library's request flags, and writes a transfer status into a
 * script value: one field, or all six as an array.
 */
#include "net/inet_values.h"

#include <span>

#include "value/array.h"

namespace korvex {

namespace {

// The library's values (wininet.h), fixed by its interface.
constexpr uint32_t kFlagReload = 0x80000000u;
constexpr uint32_t kFlagIgnoreCertName = 0x1000u;
constexpr uint32_t kFlagIgnoreCertDate = 0x2000u;
constexpr uint32_t kFtpTransferAscii = 1u;
constexpr uint32_t kFtpTransferBinary = 2u;

constexpr int kInfoFields = 6;

}  // namespace

uint32_t InetRequestFlags(uint32_t options) {
    uint32_t flags = 0;
    // Each option bit adds its own library flag or flags.
    if (options & kInetReload) flags |= kFlagReload;
    if (options & kInetIgnoreCertErrors) flags |= kFlagIgnoreCertName | kFlagIgnoreCertDate;
    const uint32_t ftpType = options & (kInetFtpAscii | kInetFtpBinary);
    if (ftpType == kInetFtpAscii) flags |= kFtpTransferAscii;
    // If both FTP bits are set, ftpType is 12 and matches neither test, so no transfer type is
    // added.
    if (ftpType == kInetFtpBinary) flags |= kFtpTransferBinary;
    return flags;
}

bool SetTransferInfo(const TransferStatus& status, int64_t index, Variant& value) {
    switch (index) {
        case 0: value.SetInt64(status.bytesRead); return true;
        case 1: value.SetInt64(status.totalSize); return true;
        case 2: value.SetBool(status.done); return true;
        case 3: value.SetBool(status.done && status.error == 0); return true;
        case 4: value.SetInt32(status.error); return true;
        case 5: value.SetInt32(status.extended); return true;
        // An index of -1 falls through to build the array; any index not listed returns false.
        case -1: break;
        default: return false;
    }
    const int32_t size = kInfoFields;
    ArrayValue array;
    array.Create(std::span<const int32_t>(&size, 1));
    ArrayValue& made = value.SetArray(std::move(array));
    // The recursive calls use indexes 0 through 5, and each fills one element.
    for (int i = 0; i < kInfoFields; ++i) SetTransferInfo(status, i, *made.MutableElementAt(i));
    return true;
}

}  // namespace korvex
