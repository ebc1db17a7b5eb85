// Sounds and the CD drive: BEEP, SOUNDPLAY (through the media control
// interface), SOUNDSETWAVEVOLUME and CDTRAY.
#include <windows.h>
#include <mmsystem.h>

#include <string>

#include "interp/builtin_table.h"
#include "interp/interpreter.h"
#include "platform/win32/wide_text.h"

namespace korvex {

namespace {

using platform::AsWide;

bool Mci(const std::wstring& command) { return mciSendStringW(command.c_str(), nullptr, 0, nullptr) == 0; }

int BeepBuiltin(Interpreter&, ArgumentList& arguments, Variant&) {
    DWORD frequency = Given(arguments, 0) ? static_cast<DWORD>(arguments[0].ToInt32()) : 500;
    // Beep holds the thread for the whole duration: a negative one would
    // read as about 49 days.
    int32_t duration = Given(arguments, 1) ? arguments[1].ToInt32() : 1000;
    Beep(frequency, duration > 0 ? static_cast<DWORD>(duration) : 0);
    return 0;
}

// The sound of SoundPlay is the MCI device "PlayMe".
int SoundPlayBuiltin(Interpreter& interp, ArgumentList& arguments, Variant& result) {
    std::wstring file = platform::WideString(arguments[0].ToText().view());
    // The name goes into an MCI command between double quotes: one inside
    // it would let the name change the command. MCI's drivers keep the name
    // of a device element, a file path, in MAX_PATH units.
    if (file.find(L'"') != std::wstring::npos || file.size() >= MAX_PATH) {
        result.SetInt32(0);
        interp.SetErrorValue(1);
        return 0;
    }
    wchar_t mode[64];
    if (mciSendStringW(L"status PlayMe mode", mode, 64, nullptr) == 0) Mci(L"close PlayMe");
    if (file.empty() || !Mci(L"open \"" + file + L"\" alias PlayMe")) return 0;
    if (Given(arguments, 1) && arguments[1].ToInt32() == 1) {
        Mci(L"play PlayMe wait");
        Mci(L"close PlayMe");
    } else {
        Mci(L"play PlayMe");
    }
    return 0;
}

int SoundSetWaveVolumeBuiltin(Interpreter& interp, ArgumentList& arguments, Variant& result) {
    int32_t percent = arguments[0].ToInt32();
    DWORD level = percent >= 0 && percent <= 100 ? static_cast<DWORD>(percent) * 65535 / 100 : 0;
    if (percent < 0 || percent > 100 || waveOutSetVolume(nullptr, level | level << 16) != MMSYSERR_NOERROR) {
        result.SetInt32(0);
        interp.SetErrorValue(1);
    }
    return 0;
}

bool SameWord(const Text& text, const wchar_t* word) {
    return text.size() <= 8 && CompareStringOrdinal(AsWide(text.data()),
                                                    static_cast<int>(text.size()), word, -1, TRUE) == CSTR_EQUAL;
}

// Opens or closes the door of a CD drive, named "D:" or "D:\".
bool MoveCdTray(const Text& drive, const Text& status) {
    const wchar_t* door = SameWord(status, L"open") ? L"open"
                          : SameWord(status, L"closed") || SameWord(status, L"close") ? L"closed"
                                                                                     : nullptr;
    bool driveForm = (drive.size() == 2 || (drive.size() == 3 && drive[2] == u'\\')) && drive[1] == u':' &&
                     ((drive[0] >= u'A' && drive[0] <= u'Z') || (drive[0] >= u'a' && drive[0] <= u'z'));
    if (!door || !driveForm) return false;
    std::wstring device{static_cast<wchar_t>(drive[0]), L':'};
    if (GetDriveTypeW((device + L"\\").c_str()) != DRIVE_CDROM) return false;
    if (!Mci(L"open " + device + L" type cdaudio alias cd wait")) return false;
    bool moved = Mci(std::wstring(L"set cd door ") + door + L" wait");
    return Mci(L"close cd wait") && moved;
}

int CdTrayBuiltin(Interpreter&, ArgumentList& arguments, Variant& result) {
    result.SetInt32(MoveCdTray(arguments[0].ToText(), arguments[1].ToText()) ? 1 : 0);
    return 0;
}

}  // namespace

constexpr BuiltinRow kSoundBuiltins[] = {
    {u"BEEP", 0, 2, BeepBuiltin},
    {u"SOUNDPLAY", 1, 2, SoundPlayBuiltin},
    {u"SOUNDSETWAVEVOLUME", 1, 1, SoundSetWaveVolumeBuiltin},
    {u"CDTRAY", 2, 2, CdTrayBuiltin},
};

BuiltinFamily SoundBuiltins() { return kSoundBuiltins; }

}  // namespace korvex
