/*
 * Decides administrator rights by trying to lock the service database.
 */
#include "system/privileges.h"

#include <windows.h>

namespace korvex {

bool IsAdmin() {
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_LOCK);
    if (!manager) return false;
    bool admin = false;
    if (SC_LOCK lock = LockServiceDatabase(manager)) {
        UnlockServiceDatabase(lock);
        admin = true;
    } else {
        // A lock held by someone else still means the lock access was granted.
        admin = GetLastError() == ERROR_SERVICE_DATABASE_LOCKED;
    }
    CloseServiceHandle(manager);
    return admin;
}

}  // namespace korvex
