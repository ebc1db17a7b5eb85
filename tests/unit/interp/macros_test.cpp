// Macros: the fixed table (names, types, constant values), the clock and
// environment macros, the host's facts, and the published event macros.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <regex>
#include <string>

#include "host/host_macros.h"
#include "tests/unit/interp/interp_fixture.h"

using namespace korvex;
using namespace korvex::test;

namespace {

class MacrosTest : public InterpTest {
protected:
    MacrosTest() { RegisterHostMacros(interp); }

    // Builds the expression "@" + name and evaluates it, so the result comes back in the fixture's
    // "Type:value" or "error N at C" form; e.g. Macro(u"TAB") gives "String:\t".
    std::string Macro(std::u16string_view name) { return Eval(u"@" + std::u16string(name)); }

    // The text of a String macro, or "" with a failure when it is not a String.
    std::string MacroText(std::u16string_view name) {
        std::string shown = Macro(name);
        // rfind with start position 0 only tests whether shown begins with "String:": it returns 0
        // on a match and npos otherwise.
        EXPECT_EQ(shown.rfind("String:", 0), 0u) << Utf8(name) << " gave " << shown;
        // Drops everything up to and including the first colon, e.g. "String:07" becomes "07";
        // with no colon, find gives npos, npos + 1 wraps to 0, and the whole text comes back.
        return shown.substr(shown.find(':') + 1);
    }
};

// Fixed macros whose value is a String; most depend on the clock or the host, so only their type
// is checked against this list.
constexpr std::u16string_view kStringMacros[] = {
    u"MSEC", u"SEC", u"MIN", u"HOUR", u"MDAY", u"MON", u"YEAR", u"WDAY", u"YDAY", u"PROGRAMFILESDIR",
    u"COMMONFILESDIR", u"MYDOCUMENTSDIR", u"APPDATACOMMONDIR", u"DESKTOPCOMMONDIR", u"DOCUMENTSCOMMONDIR",
    u"FAVORITESCOMMONDIR", u"PROGRAMSCOMMONDIR", u"STARTMENUCOMMONDIR", u"STARTUPCOMMONDIR", u"APPDATADIR",
    u"DESKTOPDIR", u"FAVORITESDIR", u"PROGRAMSDIR", u"STARTMENUDIR", u"STARTUPDIR", u"COMPUTERNAME", u"WINDOWSDIR",
    u"SYSTEMDIR", u"SCRIPTFULLPATH", u"SCRIPTNAME", u"SCRIPTDIR", u"WORKINGDIR", u"OSTYPE", u"OSVERSION",
    u"OSSERVICEPACK", u"OSLANG", u"PROCESSORARCH", u"OSARCH", u"CPUARCH", u"KBLAYOUT", u"KORVEXVERSION",
    u"KORVEXEXE", u"IPADDRESS1", u"IPADDRESS2", u"IPADDRESS3", u"IPADDRESS4", u"CR", u"LF", u"CRLF", u"COMSPEC",
    u"TAB", u"USERNAME", u"TEMPDIR", u"USERPROFILEDIR", u"HOMEDRIVE", u"HOMEPATH", u"HOMESHARE", u"LOGONSERVER",
    u"LOGONDOMAIN", u"LOGONDNSDOMAIN", u"HOTKEYPRESSED", u"MUILANG",
};

// Fixed macros whose value starts out as an Int32; EXTENDED keeps whatever type it is later given,
// as HostFactsAndErrorState shows with a String.
constexpr std::u16string_view kInt32Macros[] = {
    u"ERROR", u"EXTENDED", u"SW_HIDE", u"SW_MINIMIZE", u"SW_MAXIMIZE", u"SW_RESTORE", u"SW_SHOW", u"SW_SHOWDEFAULT",
    u"SW_ENABLE", u"SW_DISABLE", u"SW_SHOWMAXIMIZED", u"SW_SHOWMINIMIZED", u"SW_SHOWMINNOACTIVE", u"SW_SHOWNA",
    u"SW_SHOWNOACTIVATE", u"SW_SHOWNORMAL", u"SW_LOCK", u"SW_UNLOCK", u"TRAYICONVISIBLE", u"TRAYICONFLASHING",
    u"SCRIPTLINENUMBER", u"OSBUILD", u"DESKTOPWIDTH", u"DESKTOPHEIGHT", u"DESKTOPDEPTH", u"DESKTOPREFRESH",
    u"COMPILED", u"INETGETBYTESREAD", u"INETGETACTIVE", u"NUMPARAMS", u"KORVEXUNICODE", u"KORVEXX64", u"UNICODE",
};

}  // namespace

TEST_F(MacrosTest, EveryFixedMacroIsKnownWithItsType) {
    // The two lists plus KORVEXPID make up all 96 fixed names, so adding or dropping a name in
    // either list breaks this count until 96 is changed to match.
    ASSERT_EQ(std::size(kStringMacros) + std::size(kInt32Macros) + 1, 96u);
    for (std::u16string_view name : kStringMacros) EXPECT_EQ(Macro(name).rfind("String:", 0), 0u) << Utf8(name);
    for (std::u16string_view name : kInt32Macros) EXPECT_EQ(Macro(name).rfind("Int32:", 0), 0u) << Utf8(name);
    // KORVEXPID is the one fixed name in neither list: a Double equal to this process's id,
    // matched against the integer text std::to_string(getpid()) gives.
    EXPECT_EQ(Macro(u"KORVEXPID"), "Double:" + std::to_string(getpid()));
}

TEST_F(MacrosTest, ConstantsHaveTheirValues) {
    const std::pair<std::u16string_view, std::string> constants[] = {
        {u"SW_HIDE", "Int32:0"},         {u"SW_MINIMIZE", "Int32:6"},       {u"SW_MAXIMIZE", "Int32:3"},
        {u"SW_RESTORE", "Int32:9"},      {u"SW_SHOW", "Int32:5"},           {u"SW_SHOWDEFAULT", "Int32:10"},
        {u"SW_ENABLE", "Int32:64"},      {u"SW_DISABLE", "Int32:65"},       {u"SW_SHOWMAXIMIZED", "Int32:3"},
        {u"SW_SHOWMINIMIZED", "Int32:2"}, {u"SW_SHOWMINNOACTIVE", "Int32:7"}, {u"SW_SHOWNA", "Int32:8"},
        {u"SW_SHOWNOACTIVATE", "Int32:4"}, {u"SW_SHOWNORMAL", "Int32:1"},   {u"SW_LOCK", "Int32:66"},
        {u"SW_UNLOCK", "Int32:67"},      {u"CR", "String:\r"},              {u"LF", "String:\n"},
        {u"CRLF", "String:\r\n"},        {u"TAB", "String:\t"},             {u"OSTYPE", "String:WIN32_NT"},
        {u"KORVEXVERSION", "String:3.3.9.4"}, {u"INETGETBYTESREAD", "Int32:0"}, {u"INETGETACTIVE", "Int32:0"},
        {u"KORVEXUNICODE", "Int32:1"},   {u"KORVEXX64", "Int32:1"},         {u"UNICODE", "Int32:1"},
        {u"CPUARCH", "String:X64"},      {u"PROCESSORARCH", "String:X64"},  {u"OSARCH", "String:X64"},
    };
    for (const auto& [name, expected] : constants) EXPECT_EQ(Macro(name), expected) << Utf8(name);
    // Names are case-insensitive: the lexer upper-cases them.
    ASSERT_TRUE(Run(u"SetError(3)"));
    // Each spelling yields the Int32 3, and & joins them as text, giving the String "333".
    EXPECT_EQ(Eval(u"@Error & @ERROR & @error"), "String:333");
}

TEST_F(MacrosTest, DateAndTimeAreFixedWidthStrings) {
    // regex_match must match the whole text, so each pattern also fixes the width: SEC must be two
    // digits such as "07", never "7"; YEAR accepts only 2000 to 2099.
    const std::pair<std::u16string_view, const char*> shapes[] = {
        {u"MSEC", "\\d{3}"},
        {u"SEC", "[0-5]\\d"},
        {u"MIN", "[0-5]\\d"},
        {u"HOUR", "([01]\\d|2[0-3])"},
        {u"MDAY", "(0[1-9]|[12]\\d|3[01])"},
        {u"MON", "(0[1-9]|1[0-2])"},
        {u"YEAR", "20\\d\\d"},
        {u"WDAY", "[1-7]"},
        {u"YDAY", "(00[1-9]|0[1-9]\\d|[12]\\d\\d|3[0-5]\\d|36[0-6])"},
    };
    for (const auto& [name, shape] : shapes)
        EXPECT_TRUE(std::regex_match(MacroText(name), std::regex(shape))) << Utf8(name) << ": " << MacroText(name);
    // The Strings convert to numbers in arithmetic.
    int32_t month = std::stoi(MacroText(u"MON"));
    EXPECT_EQ(Eval(u"@MON + 1"), "Double:" + std::to_string(month + 1));
}

TEST_F(MacrosTest, EnvironmentMacrosReadWholeValues) {
    // The environment variable's name differs from the macro's for USERPROFILEDIR, LOGONDOMAIN and
    // LOGONDNSDOMAIN.
    const std::pair<std::u16string_view, const char*> variables[] = {
        {u"COMSPEC", "COMSPEC"},         {u"USERPROFILEDIR", "USERPROFILE"}, {u"HOMEDRIVE", "HOMEDRIVE"},
        {u"HOMEPATH", "HOMEPATH"},       {u"HOMESHARE", "HOMESHARE"},       {u"LOGONSERVER", "LOGONSERVER"},
        {u"LOGONDOMAIN", "USERDOMAIN"}, {u"LOGONDNSDOMAIN", "USERDNSDOMAIN"},
    };
    for (const auto& [macro, variable] : variables) {
        const char* saved = std::getenv(variable);
        // The old value is copied out because the pointer from getenv is not guaranteed to stay
        // valid after the setenv below.
        std::string keep = saved ? saved : "";
        // The value repeats the variable's name and ends in the "|end" marker, so a read cut short
        // anywhere loses the marker and fails the comparison.
        std::string value = std::string(variable) + "=" + std::string(600, 'v') + "|end";  // longer than 260
        setenv(variable, value.c_str(), 1);
        EXPECT_EQ(MacroText(macro), value) << variable;
        unsetenv(variable);
        // An unset variable reads as the empty String, not as an error.
        EXPECT_EQ(MacroText(macro), "") << variable;
        // A variable that was unset before the test is left unset.
        if (saved) setenv(variable, keep.c_str(), 1);
    }
}

TEST_F(MacrosTest, TempDirHasNoTrailingSeparator) {
    const char* saved = std::getenv("TMPDIR");
    std::string keep = saved ? saved : "";
    // With a trailing slash and then without one, TEMPDIR must give the same form: the path
    // without a final separator.
    setenv("TMPDIR", "/var/tmp/korvex-test/", 1);
    EXPECT_EQ(MacroText(u"TEMPDIR"), "/var/tmp/korvex-test");
    setenv("TMPDIR", "/var/tmp", 1);
    EXPECT_EQ(MacroText(u"TEMPDIR"), "/var/tmp");
    if (saved)
        setenv("TMPDIR", keep.c_str(), 1);
    else
        unsetenv("TMPDIR");
}

TEST_F(MacrosTest, IpAddressesAreDottedOrPaddedOrEmpty) {
    std::regex dotted("(\\d{1,3}\\.){3}\\d{1,3}");
    // Whether the first address is empty decides how all four are judged.
    std::string first = MacroText(u"IPADDRESS1");
    for (std::u16string_view name : {u"IPADDRESS1", u"IPADDRESS2", u"IPADDRESS3", u"IPADDRESS4"}) {
        std::string address = MacroText(name);
        if (first.empty())
            EXPECT_EQ(address, "") << Utf8(name);  // the lookup failed: every one is empty
        else
            EXPECT_TRUE(std::regex_match(address, dotted)) << Utf8(name) << ": " << address;
    }
}

TEST_F(MacrosTest, HostFactsAndErrorState) {
    // Each fact is planted straight into the host, the tables or the current level, then read back
    // through its macro in the loop below.
    interp.Host().SetScriptPath(Text(u"C:\\work\\scripts\\run.kvx"));
    interp.Host().compiled = true;
    interp.Tables().Get<TrayIconFacts>().visible = true;
    interp.Tables().Get<HotKeyFacts>().pressed = Text(u"^!k");
    // numParams belongs to the current call level, so @NUMPARAMS reads whatever Level() holds when
    // the macro is evaluated.
    interp.Level().numParams = 3;
    interp.SetExtendedVariant(Str(u"more"));
    const std::pair<std::u16string_view, std::string> facts[] = {
        {u"SCRIPTFULLPATH", "String:C:\\work\\scripts\\run.kvx"},
        {u"SCRIPTNAME", "String:run.kvx"},
        {u"SCRIPTDIR", "String:C:\\work\\scripts"},
        {u"COMPILED", "Int32:1"},
        {u"TRAYICONVISIBLE", "Int32:1"},
        {u"TRAYICONFLASHING", "Int32:0"},
        {u"HOTKEYPRESSED", "String:^!k"},
        {u"NUMPARAMS", "Int32:3"},
        {u"EXTENDED", "String:more"},  // @extended keeps its type
    };
    // TRAYICONFLASHING was never set, so it reads its starting value 0.
    for (const auto& [name, expected] : facts) EXPECT_EQ(Macro(name), expected) << Utf8(name);
}

TEST_F(MacrosTest, ScriptPathSplitsIntoNameAndDirectory) {
    const struct {
        std::u16string_view path;
        std::string name;
        std::string directory;
    } cases[] = {
        {u"C:\\dir\\sub\\a.kvx", "a.kvx", "C:\\dir\\sub"},
        {u"C:\\a.kvx", "a.kvx", "C:\\"},  // a drive root keeps its backslash
        {u"\\\\server\\share\\a.kvx", "a.kvx", "\\\\server\\share"},
        {u"/home/me/a.kvx", "a.kvx", "/home/me"},
        {u"/a.kvx", "a.kvx", "/"},
        {u"a.kvx", "a.kvx", ""},
        {u"", "", ""},
    };
    for (const auto& c : cases) {
        // A fresh HostFacts for each case, so no earlier split can leak into the next.
        HostFacts facts;
        facts.SetScriptPath(Text(c.path));
        EXPECT_EQ(facts.scriptFullPath.view(), c.path);
        EXPECT_EQ(facts.scriptName.ToUtf8(), c.name) << Utf8(c.path);
        EXPECT_EQ(facts.scriptDirectory.ToUtf8(), c.directory) << Utf8(c.path);
    }
}

TEST_F(MacrosTest, ScriptLineNumberIsTheSourceLine) {
    // With these two lines loaded, ExecuteLine(2) runs the line that reads @ScriptLineNumber.
    Load({u"$a = 1", u"$n = @ScriptLineNumber"});
    ASSERT_TRUE(interp.ExecuteLine(2)) << ErrorText();
    EXPECT_EQ(Var(u"N"), "Int32:2");  // no line facts: the line index

    LineStore source;  // the same lines, as lines 12 and 40 of an included file
    source.AppendLine(Text(u"$a = 1"), 12, 0);
    // The second argument is the source line the macro reports, as the expected 40 shows.
    source.AppendLine(Text(u"$n = @ScriptLineNumber"), 40, 0);
    // The host keeps only a pointer, so source must stay alive while lines run.
    interp.Host().lines = &source;
    ASSERT_TRUE(interp.ExecuteLine(2)) << ErrorText();
    EXPECT_EQ(Var(u"N"), "Int32:40");
}

TEST_F(MacrosTest, EventMacrosAreUnknownUntilPublished) {
    // Before publishing, an event name fails exactly as a made-up name does.
    EXPECT_EQ(Macro(u"GUI_CTRLID"), "error 134 at 0");
    EXPECT_EQ(Macro(u"FOO"), "error 134 at 0");
    interp.PublishEventMacro(u"GUI_CTRLID", I32(7));
    interp.PublishEventMacro(u"TRAY_ID", I32(-3));
    EXPECT_EQ(Macro(u"GUI_CTRLID"), "Int32:7");
    // Publishing again replaces both the value and its type: the Int32 7 becomes a pointer, shown
    // as 16 hex digits.
    interp.PublishEventMacro(u"GUI_CTRLID", Pointer(0x10));
    EXPECT_EQ(Macro(u"GUI_CTRLID"), "Ptr:0x0000000000000010");
    // Lookup ignores case, so "Tray_Id" finds the name published as TRAY_ID.
    EXPECT_EQ(Macro(u"Tray_Id"), "Int32:-3");
    // Published macros are not variables a script can reach.
    EXPECT_EQ(Var(u"@GUI_CTRLID"), "undeclared");
    // A published name never hides a fixed macro.
    interp.PublishEventMacro(u"TAB", I32(1));
    EXPECT_EQ(Macro(u"TAB"), "String:\t");
}
