// The message catalogue: the texts of the errors that stop a script, by id.
#pragma once

#include <cstdint>
#include <string_view>

#include "source/message_ids.h"

namespace korvex {

// The text of a message; empty for an id the catalogue does not hold.
std::u16string_view CatalogueMessage(int32_t id);

}  // namespace korvex
