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

// SHFileOperationW (FO_COPY, FO_MOVE, FO_DELETE) on one source path and, but
// for deletion, one destination; true when the shell did it all.
bool ShellFileOperation(unsigned operation, const std::wstring& from, const std::wstring& to, unsigned flags);

}  // namespace korvex
