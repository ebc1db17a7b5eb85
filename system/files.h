// The file built-ins: FileOpen, FileClose, FileRead, FileReadLine, FileWrite,
// FileWriteLine, FileSetPos, FileGetPos, FileFlush and FileGetEncoding, over
// TextFile and the handle table.
#pragma once

namespace korvex {

void RegisterFileBuiltins();

}  // namespace korvex
