// The internet built-ins: InetGet, InetGetInfo, InetClose, InetRead,
// InetGetSize, HttpSetProxy, FtpSetProxy and HttpSetUserAgent.
#include <algorithm>
#include <cstdint>
#include <span>
#include <string>

#include "interp/builtin_table.h"
#include "interp/interpreter.h"
#include "net/inet_session.h"
#include "net/inet_transfers.h"
#include "net/inet_values.h"
#include "platform/win32/wide_text.h"

namespace korvex {

namespace {

// The settings and the transfer list live in the interpreter's process tables, so every call of
// these built-ins shares them.
InetSettings& Settings(Interpreter& interp) { return interp.Tables().Get<InetSettingsTable>().settings; }
TransferList& Transfers(Interpreter& interp) { return interp.Tables().Get<TransferList>(); }

// A missing options argument counts as 0.
uint32_t Options(const ArgumentList& args, size_t index) {
    return Given(args, index) ? static_cast<uint32_t>(args[index].ToInt32()) : 0;
}

// Arguments are converted to plain wide strings because the transfer keeps its own copies, which
// WinINet then uses.
std::wstring WideArgument(const Variant& value) { return platform::WideString(value.ToText().view()); }

// A transfer of `kind` run to its end, its outcome in @error and @extended.
std::shared_ptr<InetTransfer> RunForeground(Interpreter& interp, TransferKind kind, const Variant& url,
                                            std::wstring fileName, uint32_t options, int& status) {
    // A foreground transfer is made but never listed, so InetGetInfo and InetClose cannot find it;
    // FinishInForeground runs it to its end, and its error and extended values are published
    // afterwards.
    auto transfer = Transfers(interp).Make(kind, WideArgument(url), std::move(fileName), options, Settings(interp));
    status = FinishInForeground(interp, transfer);
    interp.SetErrorValue(transfer->error);
    interp.SetExtendedValue(transfer->extended);
    return transfer;
}

int InetGetBuiltin(Interpreter& interp, ArgumentList& args, Variant& result) {
    result.SetInt32(0);
    // The table allows a single argument, but the file name is also needed, so one argument alone
    // fails with kInetBadUrl and returns 0.
    if (args.size() < 2) {
        interp.SetErrorValue(kInetBadUrl);
        return 0;
    }
    // An empty file name keeps the download in memory; any other name writes it to that file.
    TransferKind kind = args[1].ToText().empty() ? TransferKind::ToMemory : TransferKind::ToFile;
    // Only a true fourth argument starts a background download; otherwise the call blocks and
    // returns the number of bytes read.
    if (!(args.size() > 3 && args[3].IsTrue())) {
        int status = 0;
        auto transfer = RunForeground(interp, kind, args[0], WideArgument(args[1]), Options(args, 2), status);
        result.SetInt64(transfer->bytesRead.load());
        return status;
    }
    TransferList& transfers = Transfers(interp);
    auto transfer = transfers.Make(kind, WideArgument(args[0]), WideArgument(args[1]), Options(args, 2),
                                   Settings(interp));
    // Listing the transfer lets InetGetInfo and InetClose find it by its id; StartTransfer does
    // not wait, so @error and @extended reflect the transfer only as it stands right after the
    // start.
    transfers.List(transfer);
    StartTransfer(transfer);
    interp.SetErrorValue(transfer->error);
    interp.SetExtendedValue(transfer->extended);
    result.SetInt64(transfer->id);
    return 0;
}

int InetGetInfoBuiltin(Interpreter& interp, ArgumentList& args, Variant& result) {
    TransferList& transfers = Transfers(interp);
    if (args.empty()) {
        // Without arguments the result is the number of running transfers.
        result.SetInt32(transfers.Running());
        return 0;
    }
    // The result starts as empty text, so an unknown id or a bad index returns "".
    result.SetText(u"");
    const InetTransfer* transfer = transfers.Find(args[0].ToInt64());
    if (!transfer) {
        interp.SetErrorValue(1);
        return 0;
    }
    // A missing index becomes -1, which is handed on to SetTransferInfo.
    const int64_t index = Given(args, 1) ? args[1].ToInt64() : -1;
    // An index that SetTransferInfo rejects sets @error 2; an unknown id has already set 1.
    if (!SetTransferInfo(transfer->Status(), index, result)) interp.SetErrorValue(2);
    return 0;
}

int InetCloseBuiltin(Interpreter& interp, ArgumentList& args, Variant& result) {
    // The result is whatever Close reports for that id, as a boolean.
    result.SetBool(Transfers(interp).Close(args[0].ToInt64()));
    return 0;
}

int InetReadBuiltin(Interpreter& interp, ArgumentList& args, Variant& result) {
    int status = 0;
    auto transfer = RunForeground(interp, TransferKind::ToMemory, args[0], {}, Options(args, 1), status);
    // A transfer cut short by the end of the run may still be writing its
    // buffers: they are read only once it is done.
    if (!transfer->Done() || transfer->error != 0) {
        result.SetText(u"");
        return status;
    }
    // The binary result is sized to the bytes read, and the chunks are copied into it one after
    // another, in their stored order.
    uint8_t* bytes = result.SetBinary(static_cast<size_t>(transfer->bytesRead.load()));
    for (const auto& chunk : transfer->data) bytes = std::copy(chunk.begin(), chunk.end(), bytes);
    Variant count;
    // The byte count is also published through @extended.
    count.FromInt64(transfer->bytesRead.load(), 0);
    interp.SetExtendedVariant(count);
    return status;
}

int InetGetSizeBuiltin(Interpreter& interp, ArgumentList& args, Variant& result) {
    int status = 0;
    // A size-only transfer gives the total size it found rather than any data.
    auto transfer = RunForeground(interp, TransferKind::SizeOnly, args[0], {}, Options(args, 1), status);
    result.SetInt64(transfer->totalSize.load());
    return status;
}

// HttpSetProxy and FtpSetProxy: the mode, then as many of proxy, user and
// password as are given; the others keep their values.
void SetProxy(ProxySettings& proxy, const ArgumentList& args) {
    const int32_t mode = args[0].ToInt32();
    // Any mode other than 1 or 2 becomes the system configuration: mode 5, for example, is stored
    // as 0.
    proxy.mode = mode == kProxyDirect || mode == kProxyNamed ? mode : kProxySystem;
    std::wstring* fields[] = {&proxy.proxy, &proxy.user, &proxy.password};
    // Arguments 1, 2 and 3 go to proxy, user and password in that order; fields without an
    // argument keep their values.
    for (size_t i = 1; i < args.size(); ++i) *fields[i - 1] = WideArgument(args[i]);
}

int HttpSetProxyBuiltin(Interpreter& interp, ArgumentList& args, Variant&) {
    SetProxy(Settings(interp).http, args);
    return 0;
}

int FtpSetProxyBuiltin(Interpreter& interp, ArgumentList& args, Variant&) {
    SetProxy(Settings(interp).ftp, args);
    return 0;
}

int HttpSetUserAgentBuiltin(Interpreter& interp, ArgumentList& args, Variant&) {
    std::wstring agent = Given(args, 0) ? WideArgument(args[0]) : std::wstring();
    // A missing or empty agent restores kDefaultUserAgent.
    Settings(interp).userAgent = agent.empty() ? kDefaultUserAgent : agent;
    return 0;
}

// Each row gives the upper-case name, two argument counts and the handler; the names are what
// scripts call.
constexpr BuiltinRow kInetBuiltins[] = {
    {u"INETGET", 1, 4, InetGetBuiltin},
    {u"INETGETINFO", 0, 2, InetGetInfoBuiltin},
    {u"INETCLOSE", 1, 1, InetCloseBuiltin},
    {u"INETREAD", 1, 2, InetReadBuiltin},
    {u"INETGETSIZE", 1, 2, InetGetSizeBuiltin},
    {u"HTTPSETPROXY", 1, 4, HttpSetProxyBuiltin},
    {u"FTPSETPROXY", 1, 4, FtpSetProxyBuiltin},
    {u"HTTPSETUSERAGENT", 1, 1, HttpSetUserAgentBuiltin},
};

}  // namespace

// The whole table is returned as this family of built-ins.
BuiltinFamily InetBuiltins() { return kInetBuiltins; }

}  // namespace korvex
