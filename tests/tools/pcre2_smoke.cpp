// Smoke test of the Windows build of PCRE2: a UTF-8 pattern matches through
// the JIT compiler and a UTF-16 pattern through the interpreter, under Wine.
#define PCRE2_CODE_UNIT_WIDTH 0
#include <pcre2.h>

#include <cstdio>
#include <cstring>

int main() {
    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    // With PCRE2_UTF, \p{L} takes each multi-byte letter as one character, so group 2 can span the
    // accented word.
    const char* pattern8 = "(\\d+)-(\\p{L}+)";
    pcre2_code_8* re8 = pcre2_compile_8(reinterpret_cast<PCRE2_SPTR8>(pattern8), PCRE2_ZERO_TERMINATED, PCRE2_UTF,
                                        &errorCode, &errorOffset, nullptr);
    // A failed JIT compile counts as a failure too, so a build without JIT support fails here.
    if (!re8 || pcre2_jit_compile_8(re8, PCRE2_JIT_COMPLETE) != 0) {
        std::puts("pcre2 smoke: 8-bit compile or JIT failed");
        return 1;
    }
    const char* subject8 = "id 42-\xc3\xa9t\xc3\xa9";  // "42-été"
    pcre2_match_data_8* md8 = pcre2_match_data_create_from_pattern_8(re8, nullptr);
    // Offsets in the output vector count bytes, the 8-bit code units.
    int rc8 = pcre2_match_8(re8, reinterpret_cast<PCRE2_SPTR8>(subject8), std::strlen(subject8), 0, 0, md8, nullptr);
    PCRE2_SIZE* v8 = pcre2_get_ovector_pointer_8(md8);

    const char16_t pattern16[] = u"b+";
    const char16_t subject16[] = u"abbbc";
    pcre2_code_16* re16 = pcre2_compile_16(reinterpret_cast<PCRE2_SPTR16>(pattern16), PCRE2_ZERO_TERMINATED, 0,
                                           &errorCode, &errorOffset, nullptr);
    pcre2_match_data_16* md16 = re16 ? pcre2_match_data_create_from_pattern_16(re16, nullptr) : nullptr;
    // The length 5 counts the code units of the subject without its terminator.
    int rc16 = re16 ? pcre2_match_16(re16, reinterpret_cast<PCRE2_SPTR16>(subject16), 5, 0, 0, md16, nullptr) : -1;
    PCRE2_SIZE* v16 = md16 ? pcre2_get_ovector_pointer_16(md16) : nullptr;

    // rc8 of 3 means the whole match plus two groups. Group 1 must span bytes 3 to 5, after "id ",
    // and group 2 must end at the subject's end. b+ must cover units 1 to 4. If rc16 is not 1, the
    // short circuit keeps v16 from being read.
    bool ok = rc8 == 3 && v8[2] == 3 && v8[3] == 5 && v8[5] == std::strlen(subject8) && rc16 == 1 && v16[0] == 1 &&
              v16[1] == 4;
    std::puts(ok ? "pcre2 smoke: ok" : "pcre2 smoke: wrong match");
    pcre2_match_data_free_8(md8);
    pcre2_code_free_8(re8);
    pcre2_match_data_free_16(md16);
    pcre2_code_free_16(re16);
    return ok ? 0 : 1;
}
