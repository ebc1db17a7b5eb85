// The file-system built-ins, in four files: file_system.cpp (FileCopy,
// FileMove, FileDelete, FileExists, FileChangeDir, FileFindFirstFile,
// FileFindNextFile, FileGetSize), directories.cpp (DirCreate, DirRemove,
// DirCopy, DirMove, DirGetSize), file_attributes.cpp (FileGetAttrib,
// FileSetAttrib, FileGetTime, FileSetTime) and file_shell.cpp (versions,
// short and long names, shortcuts, links, the recycle bin).
#pragma once

#include <string>

namespace korvex {

// Registers all four.
void RegisterFileSystemBuiltins();
void RegisterDirectoryBuiltins();
void RegisterFileAttributeBuiltins();
void RegisterFileShellBuiltins();

}  // namespace korvex
