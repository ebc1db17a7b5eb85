// The machine as a whole: memory statistics (MEMGETSTATS), shutting it down
// (SHUTDOWN), the administrator test (ISADMIN), and the privileges of this
// process's token that shutting down and the process built-ins enable.
#pragma once

#include <windows.h>

#include <initializer_list>
#include <vector>

namespace korvex {

// Enables privileges of this process's token for as long as it lives, then
// puts back their previous state.
class PrivilegeGrant {
public:
    explicit PrivilegeGrant(std::initializer_list<const wchar_t*> names);
    ~PrivilegeGrant();
    PrivilegeGrant(const PrivilegeGrant&) = delete;
    PrivilegeGrant& operator=(const PrivilegeGrant&) = delete;

    // True when every privilege named is now enabled. When false,
    // GetLastError tells why.
    bool Granted() const { return granted_; }

private:
    HANDLE token_ = nullptr;
    std::vector<BYTE> previous_;  // a TOKEN_PRIVILEGES, for the restore
    bool granted_ = false;
};

}  // namespace korvex
