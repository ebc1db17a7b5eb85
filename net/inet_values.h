// The values of internet transfers apart from the internet library: the
// request flags an options argument stands for, and a transfer's state as
// InetGetInfo shows it.
#pragma once

#include <cstdint>

#include "value/variant.h"

namespace korvex {

// The options argument of InetGet, InetRead and InetGetSize.
enum InetOption : uint32_t {
    kInetReload = 1,           // bypass every cache
    kInetIgnoreCertErrors = 2, // certificate name, date and (HTTPS) authority
    kInetFtpAscii = 4,
    kInetFtpBinary = 8,
    kInetStayOffline = 16,     // do not force the library online
};

// The library's request flags for `options`. Asking for both FTP transfer
// types asks for neither.
uint32_t InetRequestFlags(uint32_t options);

// What a transfer reports, read from its record in one go.
struct TransferStatus {
    int64_t bytesRead = 0;
    int64_t totalSize = 0;
    bool done = false;
    int32_t error = 0;
    int32_t extended = 0;
};

// InetGetInfo's index: 0 bytes read, 1 total size, 2 done, 3 done without
// error, 4 error, 5 extended; -1 all six as an array. False for any other
// index.
bool SetTransferInfo(const TransferStatus& status, int64_t index, Variant& value);

}  // namespace korvex
