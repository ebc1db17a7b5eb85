// POSIX backend of the host services, for the native test build. There is no
// registry, and the error box becomes a note on standard error.
#include "platform/host_services.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <vector>

#include "platform/platform.h"

namespace korvex::platform {

namespace {
std::string Native(std::u16string_view path) { return WideToUtf8(path); }

bool Stat(std::u16string_view path, struct stat& info) {
    return !path.empty() && ::stat(Native(path).c_str(), &info) == 0;
}
}  // namespace

std::u16string ExecutablePath() {
    std::vector<char> buffer(PATH_MAX + 1);
    ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    return n > 0 ? Utf8ToWide(std::string_view(buffer.data(), static_cast<size_t>(n))) : std::u16string();
}

// Lexical, like GetFullPathNameW: a relative path is joined to the current
// directory and "." and ".." parts are folded; the file need not exist.
bool AbsolutePath(std::u16string_view path, std::u16string& absolute) {
    if (path.empty()) return false;
    std::u16string joined;
    if (path.front() != u'/') {
        if (!CurrentDirectory(joined)) return false;
        joined += u'/';
    }
    joined += path;
    std::vector<std::u16string_view> parts;
    std::u16string_view rest(joined);
    while (!rest.empty()) {
        size_t slash = rest.find(u'/');
        std::u16string_view part = rest.substr(0, slash);
        rest = slash == rest.npos ? std::u16string_view() : rest.substr(slash + 1);
        if (part.empty() || part == u".") continue;
        if (part == u"..") {
            if (!parts.empty()) parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
    absolute.clear();
    for (std::u16string_view part : parts) {
        absolute += u'/';
        absolute += part;
    }
    if (absolute.empty()) absolute = u"/";
    return true;
}

bool PathExists(std::u16string_view path) {
    struct stat info {};
    return Stat(path, info);
}

bool IsDirectory(std::u16string_view path) {
    struct stat info {};
    return Stat(path, info) && S_ISDIR(info.st_mode);
}

bool CurrentDirectory(std::u16string& directory) {
    std::vector<char> buffer(PATH_MAX + 1);
    if (!::getcwd(buffer.data(), buffer.size())) return false;
    directory = Utf8ToWide(buffer.data());
    return true;
}

bool ChangeCurrentDirectory(std::u16string_view directory) {
    return !directory.empty() && ::chdir(Native(directory).c_str()) == 0;
}

bool ReadUserRegistryText(std::u16string_view, std::u16string_view, std::u16string&) { return false; }

void ShowErrorBox(uintptr_t, std::u16string_view text, std::u16string_view caption) {
    WriteStderr(WideToUtf8(caption) + "\n" + WideToUtf8(text) + "\n");
}

}  // namespace korvex::platform
