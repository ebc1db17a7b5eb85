/*
 * Opens WinINet sessions and sets proxy credentials according to a ProxySettings. Mode 1 opens
 * directly, mode 2 uses the named proxy but bypasses it for local hosts, and any other mode takes
 * the system's preconfigured settings. ProxyInUse answers from the mode for 1 and 2, and otherwise
 * queries the process-wide proxy option.
 */
#include "net/inet_session.h"

#include <vector>

namespace korvex {

HINTERNET OpenInetSession(const std::wstring& userAgent, const ProxySettings& proxy) {
    switch (proxy.mode) {
        case kProxyDirect: return InternetOpenW(userAgent.c_str(), INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
        case kProxyNamed:
            return InternetOpenW(userAgent.c_str(), INTERNET_OPEN_TYPE_PROXY, proxy.proxy.c_str(), L"<local>", 0);
        default: return InternetOpenW(userAgent.c_str(), INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
    }
}

bool ProxyInUse(const ProxySettings& proxy) {
    if (proxy.mode == kProxyNamed) return true;
    if (proxy.mode == kProxyDirect) return false;
    // The system's configuration: the record is followed by its strings.
    DWORD size = 0;
    // The first query has no buffer and only learns the size the record and its strings need.
    InternetQueryOptionW(nullptr, INTERNET_OPTION_PROXY, nullptr, &size);
    if (size < sizeof(INTERNET_PROXY_INFO)) return false;
    // The buffer is counted in records rather than bytes, so its start is aligned for
    // INTERNET_PROXY_INFO; the extra record rounds the size up.
    std::vector<INTERNET_PROXY_INFO> buffer(size / sizeof(INTERNET_PROXY_INFO) + 1);
    size = static_cast<DWORD>(buffer.size() * sizeof(INTERNET_PROXY_INFO));
    if (!InternetQueryOptionW(nullptr, INTERNET_OPTION_PROXY, buffer.data(), &size)) return false;
    return buffer[0].dwAccessType == INTERNET_OPEN_TYPE_PROXY;
}

void SetProxyCredentials(HINTERNET request, const ProxySettings& proxy) {
    // Without a user name, neither the user name nor the password is set.
    if (proxy.user.empty()) return;
    // The lengths are passed in characters, not bytes.
    InternetSetOptionW(request, INTERNET_OPTION_PROXY_USERNAME, const_cast<wchar_t*>(proxy.user.c_str()),
                       static_cast<DWORD>(proxy.user.size()));
    InternetSetOptionW(request, INTERNET_OPTION_PROXY_PASSWORD, const_cast<wchar_t*>(proxy.password.c_str()),
                       static_cast<DWORD>(proxy.password.size()));
}

}  // namespace korvex
