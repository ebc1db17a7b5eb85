// The process-wide internet settings (proxies and user agent) and the
// sessions a transfer opens from its own copy of them. The settings are
// plain wide strings: a transfer's thread holds its copy, never a script's
// shared text.
#pragma once

#include <windows.h>
#include <wininet.h>

#include <string>

#include "interp/process_tables.h"

namespace korvex {

// 0: the system's configuration; 1: direct; 2: the proxy given here.
enum ProxyMode : int { kProxySystem = 0, kProxyDirect = 1, kProxyNamed = 2 };

struct ProxySettings {
    int mode = kProxySystem;
    std::wstring proxy;  // host:port
    std::wstring user;
    std::wstring password;
};

inline constexpr wchar_t kDefaultUserAgent[] = L"Korvex";

struct InetSettings {
    ProxySettings http;
    ProxySettings ftp;
    std::wstring userAgent = kDefaultUserAgent;
};

// The settings HttpSetProxy, FtpSetProxy and HttpSetUserAgent change.
class InetSettingsTable : public ProcessTable {
public:
    InetSettings settings;
};

// A session with the user agent and the access `proxy` asks for; nullptr on
// failure (GetLastError tells why).
HINTERNET OpenInetSession(const std::wstring& userAgent, const ProxySettings& proxy);

// Whether requests of a session made with `proxy` go through a proxy.
bool ProxyInUse(const ProxySettings& proxy);

// Sets the proxy's user name and password on a request, when a user is set.
void SetProxyCredentials(HINTERNET request, const ProxySettings& proxy);

}  // namespace korvex
