// Sounds and the CD drive: BEEP, SOUNDPLAY (through the media control
// interface), SOUNDSETWAVEVOLUME and CDTRAY.
#pragma once

namespace korvex {

void RegisterSoundBuiltins();

}  // namespace korvex
