// The drive built-ins: DriveGetDrive, DriveGetType, DriveGetFileSystem,
// DriveGetLabel, DriveGetSerial, DriveSetLabel, DriveSpaceFree,
// DriveSpaceTotal, DriveStatus, DriveMapAdd, DriveMapDel and DriveMapGet.
#pragma once

namespace korvex {

void RegisterDriveBuiltins();

}  // namespace korvex
