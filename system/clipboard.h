// The clipboard as text: CLIPGET and CLIPPUT.
#pragma once

namespace korvex {

void RegisterClipboardBuiltins();

}  // namespace korvex
