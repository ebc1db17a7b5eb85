// POSIX backend of the value built-ins' services, for the native test build.
// Characters are classified under C.UTF-8 (the plain C locale knows only
// ASCII); there are no windows.
#include "platform/builtin_services.h"

#include <locale.h>
#include <wctype.h>

namespace korvex::platform {

namespace {
locale_t Utf8Locale() {
    static const locale_t locale = [] {
        locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
        return l ? l : newlocale(LC_CTYPE_MASK, "C", static_cast<locale_t>(0));
    }();
    return locale;
}
}  // namespace

bool IsUpperCaseUnit(char16_t unit) { return iswupper_l(unit, Utf8Locale()) != 0; }
bool IsLowerCaseUnit(char16_t unit) { return iswlower_l(unit, Utf8Locale()) != 0; }
bool IsAlphaUnit(char16_t unit) { return iswalpha_l(unit, Utf8Locale()) != 0; }
bool IsAlphaNumericUnit(char16_t unit) { return iswalnum_l(unit, Utf8Locale()) != 0; }

void UpperCaseUnits(std::span<char16_t> units) {
    for (char16_t& unit : units) unit = static_cast<char16_t>(towupper_l(unit, Utf8Locale()));
}

void LowerCaseUnits(std::span<char16_t> units) {
    for (char16_t& unit : units) unit = static_cast<char16_t>(towlower_l(unit, Utf8Locale()));
}

bool IsWindowHandle(uint64_t) { return false; }

}  // namespace korvex::platform
