// How the script of this run was given, which decides how it is loaded.
#pragma once

#include <cstdint>

namespace korvex {

enum class RunMode : int32_t {
    Refused = 0,         // a run switch given to an executable that holds a script
    Line = 1,            // /Korvex3ExecuteLine
    SourceFile = 2,      // set by the loader when the script turned out to be source text
    ScriptFile = 3,      // /Korvex3ExecuteScript
    StoredScript = 4,    // the script stored in the executable itself
};

}  // namespace korvex
