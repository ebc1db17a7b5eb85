// Whether the process runs with administrator rights.
#pragma once

namespace korvex {

// True when the process may lock the service database, the administrator test
// shared by #RequireAdmin and IsAdmin().
bool IsAdmin();

}  // namespace korvex
