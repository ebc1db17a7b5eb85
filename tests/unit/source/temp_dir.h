// A temporary folder for file fixtures, removed with everything in it.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "value/text.h"

namespace korvex::testing {

// Owns a uniquely named scratch folder: the constructor creates it and the destructor deletes it
// with all its contents. Copying is deleted, so exactly one object ever removes a given folder.
class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "korvex-test-XXXXXX").string();
        // mkdtemp fills in the trailing XXXXXX of the pattern in place, which is why it gets the
        // string's writable buffer, and it creates the folder under that unique name.
        root_ = mkdtemp(pattern.data());
    }
    ~TempDir() {
        std::error_code ignored;
        // The error_code overload keeps the destructor from throwing; a failed removal is simply
        // dropped.
        std::filesystem::remove_all(root_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // With the default empty name this gives the folder itself, which is how tests reach the
    // folder path.
    std::string Path(std::string_view name = {}) const { return (root_ / name).string(); }
    Text PathText(std::string_view name = {}) const { return Text::FromUtf8(Path(name)); }

    // Writes raw bytes, creating the folders on the way.
    Text Write(std::string_view name, std::string_view bytes) const {
        std::filesystem::path file = root_ / name;
        std::filesystem::create_directories(file.parent_path());
        // The temporary stream closes at the end of this statement, so the bytes are on disk
        // before Write returns. Binary mode keeps line endings byte for byte.
        std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return Text::FromUtf8(file.string());
    }

private:
    std::filesystem::path root_;
};

}  // namespace korvex::testing
