// The message catalogue: the texts of the errors that stop a script, by id.
#pragma once

#include <cstdint>
#include <string_view>

namespace korvex {

// Ids the reporters use by name; the others come from the lexer, the
// interpreter and the built-ins.
enum CatalogueId : int32_t {
    kMsgPausedPrefix = 101,
    kMsgErrorCaption = 102,
    kMsgIllegalTextAtEnd = 114,
    kMsgCannotOpenScript = 5001,
};

// The text of a message; empty for an id the catalogue does not hold.
std::u16string_view CatalogueMessage(int32_t id);

}  // namespace korvex
