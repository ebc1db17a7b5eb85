// The registry built-ins. A script names a key as
//     [\\computer\]ROOT[64][\subkey\path]
// and gets values back as Variants: strings as Strings, a DWORD as an
// unsigned Double, a QWORD as an Int64, binary data as a Binary. Failures
// reach the script through @error (1 the key cannot be opened, 2 bad root,
// 3 the remote connection failed, -1/-2 the value) and @extended (the system
// error code); none stops the script.

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "interp/builtin_table.h"
#include "interp/interpreter.h"
#include "platform/win32/wide_text.h"
#include "value/variant.h"

namespace korvex {

namespace {

using platform::AsWide;

constexpr int32_t kErrorKeyNotOpened = 1;
constexpr int32_t kErrorBadRoot = 2;
constexpr int32_t kErrorRemote = 3;
constexpr int32_t kErrorValueNotQueried = -1;
constexpr int32_t kErrorValueNotRead = -2;  // also: deleting failed

// Win32 takes names as zero-terminated strings: a name with a zero unit inside
// would silently stand for a shorter one (another key, the default value).
bool HasZeroUnit(std::u16string_view text) { return text.find(u'\0') != text.npos; }

HKEY RootNamed(std::u16string_view name) {
    static const struct {
        std::u16string_view name;
        HKEY key;
    } kRoots[] = {
        {u"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE}, {u"HKLM", HKEY_LOCAL_MACHINE},
        {u"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},   {u"HKCR", HKEY_CLASSES_ROOT},
        {u"HKEY_CURRENT_CONFIG", HKEY_CURRENT_CONFIG}, {u"HKCC", HKEY_CURRENT_CONFIG},
        {u"HKEY_CURRENT_USER", HKEY_CURRENT_USER},   {u"HKCU", HKEY_CURRENT_USER},
        {u"HKEY_USERS", HKEY_USERS},                 {u"HKU", HKEY_USERS},
    };
    for (const auto& root : kRoots) {
        if (EqualsIgnoringAsciiCase(name, root.name)) return root.key;
    }
    return nullptr;
}

// A script's key text taken apart.
struct KeyPath {
    std::u16string computer;  // "\\name"; empty for this computer
    HKEY root = nullptr;
    std::u16string subkey;  // without trailing backslashes; empty for the root itself
    REGSAM view = 0;        // KEY_WOW64_64KEY when the root was written with the suffix 64
};

std::optional<KeyPath> ParseKeyPath(std::u16string_view text) {
    KeyPath path;
    if (text.starts_with(u"\\\\")) {
        size_t end = text.find(u'\\', 2);
        if (end == text.npos) return std::nullopt;  // a computer but no root
        path.computer = text.substr(0, end);
        text.remove_prefix(end + 1);
    }
    size_t slash = text.find(u'\\');
    std::u16string_view root = text.substr(0, slash);
    if (root.ends_with(u"64")) {
        root.remove_suffix(2);
        path.view = KEY_WOW64_64KEY;
    }
    path.root = RootNamed(root);
    if (!path.root) return std::nullopt;
    if (slash != text.npos) {
        std::u16string_view subkey = text.substr(slash + 1);
        while (subkey.ends_with(u'\\')) subkey.remove_suffix(1);
        path.subkey = subkey;
    }
    return path;
}

// An open key, closed with this object.
class KeyHandle {
public:
    KeyHandle() = default;
    KeyHandle(const KeyHandle&) = delete;
    KeyHandle& operator=(const KeyHandle&) = delete;
    ~KeyHandle() { Close(); }

    HKEY get() const noexcept { return key_; }
    // For the Win32 call that opens the key.
    HKEY* Receive() noexcept {
        Close();
        return &key_;
    }
    void Close() noexcept {
        if (key_) RegCloseKey(key_);
        key_ = nullptr;
    }

private:
    HKEY key_ = nullptr;
};

// The key a script named, with the root to work under: a predefined root of
// this computer, or that root connected on another computer.
struct ResolvedKey {
    KeyPath path;
    KeyHandle remoteRoot;
    HKEY Root() const noexcept { return remoteRoot.get() ? remoteRoot.get() : path.root; }
};

void SetErrorAndCode(Interpreter& interp, int32_t error, LONG status) {
    interp.SetErrorValue(error);
    interp.SetExtendedValue(static_cast<int32_t>(status));
}

// Parses the key text and connects to the computer it names, if any. Sets
// @error 2 (bad root) or 3 (connection failed, @extended its code) and
// returns false on failure.
bool ResolveKey(Interpreter& interp, const Variant& keyText, ResolvedKey& resolved) {
    std::optional<KeyPath> path = ParseKeyPath(keyText.ToText().view());
    if (!path) {
        interp.SetErrorValue(kErrorBadRoot);
        return false;
    }
    resolved.path = std::move(*path);
    if (resolved.path.computer.empty()) return true;
    LONG status = HasZeroUnit(resolved.path.computer)
                      ? ERROR_BAD_NETPATH
                      : RegConnectRegistryW(AsWide(resolved.path.computer.c_str()), resolved.path.root,
                                            resolved.remoteRoot.Receive());
    if (status == ERROR_SUCCESS) return true;
    SetErrorAndCode(interp, kErrorRemote, status);
    return false;
}

// Opens the resolved key, or with `create` creates it first when missing.
// Sets @error 1 and @extended and returns false on failure.
bool OpenKey(Interpreter& interp, const ResolvedKey& resolved, REGSAM access, bool create, KeyHandle& key) {
    static wchar_t noClass[] = L"";
    const std::u16string& subkey = resolved.path.subkey;
    access |= resolved.path.view;
    LONG status;
    if (HasZeroUnit(subkey)) {
        status = ERROR_INVALID_PARAMETER;
    } else if (create) {
        status = RegCreateKeyExW(resolved.Root(), AsWide(subkey.c_str()), 0, noClass, REG_OPTION_NON_VOLATILE, access,
                                 nullptr, key.Receive(), nullptr);
    } else {
        status = RegOpenKeyExW(resolved.Root(), AsWide(subkey.c_str()), 0, access, key.Receive());
    }
    if (status == ERROR_SUCCESS) return true;
    SetErrorAndCode(interp, kErrorKeyNotOpened, status);
    return false;
}

bool OpenScriptKey(Interpreter& interp, const Variant& keyText, REGSAM access, bool create, ResolvedKey& resolved,
                   KeyHandle& key) {
    return ResolveKey(interp, keyText, resolved) && OpenKey(interp, resolved, access, create, key);
}

// ---- RegRead ------------------------------------------------------------------

// Reads the value whole, starting from the size asked for before; a value that
// grew in between is asked for again. `data` is never empty during the call,
// so the system always fills it rather than only reporting the size.
LONG ReadValue(HKEY key, const wchar_t* name, DWORD size, DWORD& type, std::vector<uint8_t>& data) {
    for (;;) {
        data.resize(size > 0 ? size : 1);
        DWORD received = static_cast<DWORD>(data.size());
        LONG status = RegQueryValueExW(key, name, nullptr, &type, data.data(), &received);
        if (status == ERROR_MORE_DATA && received > size) {
            size = received;
            continue;
        }
        if (status == ERROR_SUCCESS) data.resize(received);
        return status;
    }
}

// String data as stored, read by its size (it need not end with a zero unit);
// an odd last byte is dropped.
Text UnitsOf(const std::vector<uint8_t>& data) {
    Text text;
    text.Resize(data.size() / 2);
    if (!text.empty()) std::memcpy(text.MutableData(), data.data(), text.size() * 2);
    return text;
}

Text StringValue(const std::vector<uint8_t>& data) {
    Text text = UnitsOf(data);
    size_t length = text.size();
    while (length > 0 && text[length - 1] == 0) --length;
    text.Resize(length);
    return text;
}

// The strings of a multi-string joined with line feeds: one final terminator
// dropped, every inner zero unit a line feed, a final line feed removed. The
// inverse of what RegWrite stores, so empty members survive the round trip.
Text MultiStringValue(const std::vector<uint8_t>& data) {
    Text text = UnitsOf(data);
    size_t length = text.size();
    if (length > 0 && text[length - 1] == 0) text.Resize(--length);
    if (length == 0) return text;
    char16_t* units = text.MutableData();
    std::replace(units, units + length, u'\0', u'\n');
    if (text[length - 1] == u'\n') text.Resize(length - 1);
    return text;
}

// Up to `width` bytes, little-endian; missing bytes count as zero.
uint64_t LittleEndian(const std::vector<uint8_t>& data, size_t width) {
    uint64_t value = 0;
    for (size_t i = 0; i < width && i < data.size(); ++i) value |= static_cast<uint64_t>(data[i]) << (8 * i);
    return value;
}

int RegReadBuiltin(Interpreter& interp, ArgumentList& arguments, Variant& result) {
    result.SetText(Text());
    ResolvedKey resolved;
    KeyHandle key;
    if (!OpenScriptKey(interp, arguments[0], KEY_READ, false, resolved, key)) return 0;
    const Text& name = arguments[1].ToText();
    DWORD type = REG_NONE;
    DWORD size = 0;
    LONG status = HasZeroUnit(name.view())
                      ? ERROR_INVALID_PARAMETER
                      : RegQueryValueExW(key.get(), AsWide(name.data()), nullptr, &type, nullptr, &size);
    if (status != ERROR_SUCCESS) {
        SetErrorAndCode(interp, kErrorValueNotQueried, status);
        return 0;
    }
    std::vector<uint8_t> data;
    status = ReadValue(key.get(), AsWide(name.data()), size, type, data);
    if (status != ERROR_SUCCESS) {
        if (type == REG_BINARY) result.SetInt32(0);
        SetErrorAndCode(interp, kErrorValueNotRead, status);
        return 0;
    }
    interp.SetExtendedValue(static_cast<int32_t>(type));
    switch (type) {
    case REG_SZ:
    case REG_EXPAND_SZ:
        result.SetText(StringValue(data));
        break;
    case REG_MULTI_SZ:
        result.SetText(MultiStringValue(data));
        break;
    case REG_DWORD:
        result.SetDouble(static_cast<double>(LittleEndian(data, 4)));
        break;
    case REG_QWORD:
        // RegWrite stores ToInt64 of the value: reading it back as an Int64
        // keeps every bit (a Double would not).
        result.SetInt64(static_cast<int64_t>(LittleEndian(data, 8)));
        break;
    case REG_BINARY:
        result.SetBinary(data);
        break;
    default:
        interp.SetErrorValue(kErrorValueNotRead);
        break;
    }
    return 0;
}

// ---- RegWrite -----------------------------------------------------------------

struct ValueTypeName {
    std::u16string_view name;
    DWORD type;
};

constexpr ValueTypeName kValueTypes[] = {
    {u"REG_SZ", REG_SZ},       {u"REG_EXPAND_SZ", REG_EXPAND_SZ}, {u"REG_MULTI_SZ", REG_MULTI_SZ},
    {u"REG_DWORD", REG_DWORD}, {u"REG_QWORD", REG_QWORD},         {u"REG_BINARY", REG_BINARY},
};

const ValueTypeName* FindValueType(std::u16string_view name) {
    for (const ValueTypeName& entry : kValueTypes) {
        if (EqualsIgnoringAsciiCase(name, entry.name)) return &entry;
    }
    return nullptr;
}

std::vector<uint8_t> BytesOf(std::u16string_view units) {
    std::vector<uint8_t> bytes(units.size() * 2);
    if (!units.empty()) std::memcpy(bytes.data(), units.data(), bytes.size());
    return bytes;
}

// The bytes stored for `value` as a value of `type`.
std::vector<uint8_t> ValueData(DWORD type, const Variant& value) {
    switch (type) {
    case REG_DWORD:
    case REG_QWORD: {
        // The low bits of the 64-bit integer, so that a DWORD read back (an
        // unsigned Double such as 4294967295) writes back unchanged instead of
        // saturating as a 32-bit conversion would.
        uint64_t bits = static_cast<uint64_t>(value.ToInt64());
        std::vector<uint8_t> data(type == REG_DWORD ? 4 : 8);
        for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(bits >> (8 * i));
        return data;
    }
    case REG_BINARY:
        return value.ToBinary();
    case REG_MULTI_SZ: {
        std::u16string units(value.ToText().view());
        if (units.empty()) return {};
        std::replace(units.begin(), units.end(), u'\n', u'\0');
        units.append(2, u'\0');
        return BytesOf(units);
    }
    default: {  // REG_SZ, REG_EXPAND_SZ: with the terminator
        const Text& text = value.ToText();
        return BytesOf(std::u16string_view(text.data(), text.size() + 1));
    }
    }
}

int RegWriteBuiltin(Interpreter& interp, ArgumentList& arguments, Variant& result) {
    result.SetInt32(0);
    if (arguments.size() == 2 || arguments.size() == 3) return 0;  // a value needs its type and data
    const ValueTypeName* type = nullptr;
    if (arguments.size() == 4) {
        type = FindValueType(arguments[2].ToText().view());
        if (!type) return 0;  // checked first, so that nothing is created for it
    }
    ResolvedKey resolved;
    KeyHandle key;
    if (!OpenScriptKey(interp, arguments[0], KEY_WRITE, true, resolved, key)) return 0;
    if (type) {
        const Text& name = arguments[1].ToText();
        std::vector<uint8_t> data = ValueData(type->type, arguments[3]);
        LONG status = HasZeroUnit(name.view()) || data.size() > MAXDWORD
                          ? ERROR_INVALID_PARAMETER
                          : RegSetValueExW(key.get(), AsWide(name.data()), 0, type->type, data.data(),
                                           static_cast<DWORD>(data.size()));
        if (status != ERROR_SUCCESS) {
            interp.SetExtendedValue(static_cast<int32_t>(status));
            return 0;
        }
    }
    result.SetInt32(1);
    return 0;
}

// ---- RegDelete ----------------------------------------------------------------

// Deletes every subkey below `key`, deepest first: the subkey at index 0 is
// emptied and deleted until none is left. Stops at the first failure, which
// would otherwise bring the same subkey back at index 0 for ever.
LONG DeleteSubkeys(HKEY key, REGSAM view) {
    wchar_t name[256];  // the longest key name, 255 units, and its terminator
    for (;;) {
        DWORD length = 256;
        LONG status = RegEnumKeyExW(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (status == ERROR_NO_MORE_ITEMS) return ERROR_SUCCESS;
        if (status != ERROR_SUCCESS) return status;
        KeyHandle child;
        status = RegOpenKeyExW(key, name, 0, KEY_READ | view, child.Receive());
        if (status == ERROR_SUCCESS) status = DeleteSubkeys(child.get(), view);
        child.Close();
        if (status == ERROR_SUCCESS) status = RegDeleteKeyExW(key, name, view, 0);
        if (status != ERROR_SUCCESS) return status;
    }
}

int RegDeleteBuiltin(Interpreter& interp, ArgumentList& arguments, Variant& result) {
    result.SetInt32(0);
    ResolvedKey resolved;
    if (!ResolveKey(interp, arguments[0], resolved)) return 0;
    bool wholeKey = arguments.size() == 1;
    LONG status = ERROR_SUCCESS;
    if (wholeKey && resolved.path.subkey.empty()) {
        status = ERROR_ACCESS_DENIED;  // a root: that would empty a whole hive
    } else {
        KeyHandle key;
        if (!OpenKey(interp, resolved, KEY_READ | KEY_CREATE_SUB_KEY | KEY_SET_VALUE, false, key)) return 0;
        if (!wholeKey) {
            const Text& name = arguments[1].ToText();
            status = HasZeroUnit(name.view()) ? ERROR_INVALID_PARAMETER : RegDeleteValueW(key.get(), AsWide(name.data()));
            if (status == ERROR_FILE_NOT_FOUND) return 0;  // nothing to delete is no error
        } else {
            status = DeleteSubkeys(key.get(), resolved.path.view);
            key.Close();
            if (status == ERROR_SUCCESS) {
                status = RegDeleteKeyExW(resolved.Root(), AsWide(resolved.path.subkey.c_str()), resolved.path.view, 0);
            }
        }
    }
    if (status != ERROR_SUCCESS) {
        result.SetInt32(2);
        SetErrorAndCode(interp, kErrorValueNotRead, status);
        return 0;
    }
    result.SetInt32(1);
    return 0;
}

// ---- RegEnumKey, RegEnumVal ---------------------------------------------------

// The name of the instance-th (1-based) subkey or value; "" with @error -1
// when there is none.
int Enumerate(Interpreter& interp, ArgumentList& arguments, Variant& result, bool values) {
    result.SetText(Text());
    ResolvedKey resolved;
    KeyHandle key;
    if (!OpenScriptKey(interp, arguments[0], KEY_READ, false, resolved, key)) return 0;
    int64_t instance = arguments[1].ToInt64();
    // Room for the longest names the registry allows (255 units for a key,
    // 16,383 for a value) and the terminator.
    std::u16string name(values ? 16384 : 256, u'\0');
    DWORD length = static_cast<DWORD>(name.size());
    DWORD type = REG_NONE;
    LONG status = ERROR_NO_MORE_ITEMS;
    if (instance >= 1 && instance <= MAXDWORD) {
        DWORD index = static_cast<DWORD>(instance - 1);
        status = values ? RegEnumValueW(key.get(), index, AsWide(name.data()), &length, nullptr, &type, nullptr, nullptr)
                        : RegEnumKeyExW(key.get(), index, AsWide(name.data()), &length, nullptr, nullptr, nullptr, nullptr);
    }
    if (status != ERROR_SUCCESS) {
        interp.SetErrorValue(-1);
        return 0;
    }
    result.SetText(std::u16string_view(name.data(), length));
    if (values) interp.SetExtendedValue(static_cast<int32_t>(type));
    return 0;
}

int RegEnumKeyBuiltin(Interpreter& interp, ArgumentList& arguments, Variant& result) {
    return Enumerate(interp, arguments, result, false);
}

int RegEnumValBuiltin(Interpreter& interp, ArgumentList& arguments, Variant& result) {
    return Enumerate(interp, arguments, result, true);
}

}  // namespace

constexpr BuiltinRow kRegistryBuiltins[] = {
    {u"REGREAD", 2, 2, RegReadBuiltin},
    {u"REGWRITE", 1, 4, RegWriteBuiltin},
    {u"REGDELETE", 1, 2, RegDeleteBuiltin},
    {u"REGENUMKEY", 2, 2, RegEnumKeyBuiltin},
    {u"REGENUMVAL", 2, 2, RegEnumValBuiltin},
};

BuiltinFamily RegistryBuiltins() { return kRegistryBuiltins; }

}  // namespace korvex
