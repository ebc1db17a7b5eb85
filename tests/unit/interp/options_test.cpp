// Opt / KorvexSetOption: every option's default and kind, ranges, the special
// options, Default, errors, and the consumers wired to the option storage.
#include <gtest/gtest.h>

#include <string>

#include "platform/platform.h"
#include "source/message_ids.h"
#include "tests/unit/interp/interp_fixture.h"

using namespace korvex;
using namespace korvex::test;

namespace {

// expected is the shown result; error is the @error expected afterwards, 0 unless given.
struct OptCase {
    std::u16string expression;
    std::string expected;
    int32_t error = 0;
};

class OptionsTest : public InterpTest {
protected:
    // Each expression runs in turn on the same interpreter.
    void ExpectAll(std::initializer_list<OptCase> cases) {
        // The cases share one interpreter, so each expected result is the old value the previous
        // case left.
        for (const OptCase& c : cases) {
            EXPECT_EQ(Eval(c.expression), c.expected) << Utf8(c.expression);
            EXPECT_EQ(interp.TopFrame().error, c.error) << Utf8(c.expression);
        }
    }
};

}  // namespace

TEST_F(OptionsTest, EveryOptionStartsAtItsDefault) {
    const std::pair<std::u16string_view, std::string> defaults[] = {
        {u"CaretCoordMode", "Int32:1"},       {u"ExpandEnvStrings", "Int32:0"},    {u"ExpandVarStrings", "Int32:0"},
        {u"GUICloseOnESC", "Int32:1"},        {u"GUICoordMode", "Int32:1"},        {u"GUIDataSeparatorChar", "String:|"},
        {u"GUIEventOptions", "Int32:0"},      {u"GUIOnEventMode", "Int32:0"},      {u"GUIResizeMode", "Int32:0"},
        {u"MouseClickDelay", "Int32:10"},     {u"MouseClickDownDelay", "Int32:10"}, {u"MouseClickDragDelay", "Int32:250"},
        {u"MouseCoordMode", "Int32:1"},       {u"MustDeclareVars", "Int32:0"},     {u"PixelCoordMode", "Int32:1"},
        {u"SendAttachMode", "Int32:0"},       {u"SendCapsLockMode", "Int32:1"},    {u"SendKeyDelay", "Int32:5"},
        {u"SendKeyDownDelay", "Int32:5"},     {u"SetExitCode", "Int32:0"},         {u"TCPTimeout", "Int32:100"},
        {u"TrayAutoPause", "Int32:1"},        {u"TrayIconDebug", "Int32:0"},       {u"TrayIconHide", "Int32:1"},
        {u"TrayMenuMode", "Int32:0"},         {u"TrayOnEventMode", "Int32:0"},     {u"WinDetectHiddenText", "Int32:0"},
        {u"WinSearchChildren", "Int32:0"},    {u"WinTextMatchMode", "Int32:1"},    {u"WinTitleMatchMode", "Int32:1"},
        {u"WinWaitDelay", "Int32:250"},
    };
    // A new option must be added to this list and the count raised.
    ASSERT_EQ(std::size(defaults), 31u);
    for (const auto& [name, expected] : defaults) {
        EXPECT_EQ(Eval(u"Opt('" + std::u16string(name) + u"')"), expected) << Utf8(name);
        EXPECT_EQ(interp.TopFrame().error, 0) << Utf8(name);
        // Any case finds the option, through either name of the built-in.
        std::u16string lower(name);
        // Lowers each UTF-16 unit, so the second lookup uses an all-lower-case name through the
        // other built-in name.
        for (char16_t& unit : lower) unit = platform::LowerUnit(unit);
        EXPECT_EQ(Eval(u"KorvexSetOption('" + lower + u"')"), expected) << Utf8(lower);
    }
}

TEST_F(OptionsTest, SettingReturnsTheOldValueWithinTheKindsRules) {
    // Trace: '12abc' stores 12, as the Default case's return shows, and Default then restores 5;
    // 1023 is accepted, but 2000 and -1 fall back to 0; CaretCoordMode 3 falls back to 1;
    // MustDeclareVars 7 stores 1; ';x' keeps only ';'; TrayMenuMode 1+2+8+16 = 27 keeps 11.
    ExpectAll({
        {u"Opt('wintitlematchmode', 2)", "Int32:1"},
        {u"Opt('WinTitleMatchMode', -2)", "Int32:2"},
        {u"Opt('WinTitleMatchMode', 5)", "Int32:-2", 1},  // invalid: unchanged, @error 1
        {u"Opt('WinTitleMatchMode', 0)", "Int32:-2", 1},
        {u"Opt('WinTitleMatchMode', -2147483648)", "Int32:-2", 1},
        {u"Opt('WinTitleMatchMode', 4)", "Int32:-2"},
        {u"Opt('WinTitleMatchMode')", "Int32:4"},
        {u"Opt('SendKeyDelay', -5)", "Int32:5"},  // below the minimum: the default, no error
        {u"Opt('SendKeyDelay', 0)", "Int32:5"},
        {u"Opt('SendKeyDelay', '12abc')", "Int32:0"},
        {u"Opt('SendKeyDelay', Default)", "Int32:12"},
        {u"Opt('SendKeyDelay')", "Int32:5"},
        {u"Opt('GUIResizeMode', 1023)", "Int32:0"},
        {u"Opt('GUIResizeMode', 2000)", "Int32:1023"},  // outside the range: the default
        {u"Opt('GUIResizeMode', -1)", "Int32:0"},
        {u"Opt('GUIResizeMode', 5)", "Int32:0"},
        {u"Opt('GUIResizeMode', Default)", "Int32:5"},
        {u"Opt('GUIResizeMode')", "Int32:0"},
        {u"Opt('CaretCoordMode', 2)", "Int32:1"},
        {u"Opt('CaretCoordMode', 3)", "Int32:2"},
        {u"Opt('CaretCoordMode')", "Int32:1"},
        {u"Opt('MustDeclareVars', 7)", "Int32:0"},
        {u"Opt('MustDeclareVars')", "Int32:1"},
        {u"Opt('MustDeclareVars', 'text')", "Int32:1"},  // a String that is not a number sets 0
        {u"Opt('GUICloseOnESC', Default)", "Int32:1"},
        {u"Opt('GUIDataSeparatorChar', ';x')", "String:|"},
        {u"Opt('GUIDataSeparatorChar', 7)", "String:;"},
        {u"Opt('GUIDataSeparatorChar', Default)", "String:7"},
        {u"Opt('GUIDataSeparatorChar')", "String:|"},
        {u"Opt('TrayMenuMode', 1 + 2 + 8 + 16)", "Int32:0"},  // only the four mode bits are kept
        {u"Opt('TrayMenuMode', Default)", "Int32:11"},  // Default changes nothing here
        {u"Opt('TrayMenuMode')", "Int32:11"},
        {u"Opt('TrayMenuMode', 0)", "Int32:11"},
        {u"Opt('WinTitleMatchMode', Default)", "Int32:4"},
        {u"Opt('WinTitleMatchMode')", "Int32:1"},
    });
    // After the Default case SendKeyDelay is back to 5, and 'text' left MustDeclareVars false.
    EXPECT_EQ(interp.Options().sendKeyDelay, 5);
    EXPECT_TRUE(interp.Options().mustDeclareVars == false);
}

TEST_F(OptionsTest, UnknownOrNonTextNamesChangeNothing) {
    // A name must match a whole option: a prefix, a suffix or an extra character all give 0 with
    // @error 1, and the last case shows SendKeyDelay was left untouched.
    ExpectAll({
        {u"Opt('NoSuchOption', 1)", "Int32:0", 1},
        {u"Opt('', 1)", "Int32:0", 1},
        {u"Opt('*SendKeyDelay', 1)", "Int32:0", 1},
        {u"Opt('SendKeyDela', 1)", "Int32:0", 1},
        {u"Opt('SendKeyDelayX', 1)", "Int32:0", 1},
        {u"Opt(5, 1)", "Int32:0", 1},
        {u"Opt(Default)", "Int32:0", 1},
        {u"Opt('SendKeyDelay')", "Int32:5"},
    });
}

TEST_F(OptionsTest, TrayIconHideAsksTheHost) {
    // No tray icon yet: the option reads hidden and setting changes nothing.
    ExpectAll({{u"Opt('TrayIconHide', 0)", "Int32:1"}, {u"Opt('TrayIconHide')", "Int32:1"}});

    // Static so the capture-free lambdas below can reach them; they are reset first because
    // statics outlive a single test.
    static std::vector<bool> requests;
    static bool visible;
    requests.clear();
    visible = true;
    interp.Hooks().trayIconVisible = [](Interpreter&) { return visible; };
    interp.Hooks().showTrayIcon = [](Interpreter&, bool show) {
        requests.push_back(show);
        visible = show;
    };
    // Setting 5 reports the old state 0 and asks to hide; Default asks to show; the reads send no
    // request.
    ExpectAll({
        {u"Opt('TrayIconHide', 5)", "Int32:0"},
        {u"Opt('TrayIconHide')", "Int32:1"},
        {u"Opt('TrayIconHide', Default)", "Int32:1"},  // the default shows the icon again
        {u"Opt('TrayIconHide')", "Int32:0"},
    });
    EXPECT_EQ(requests, (std::vector<bool>{false, true}));
}

TEST_F(OptionsTest, ConsumersSeeTheOptions) {
    ASSERT_TRUE(RunAll({u"$a = 'A'", u"Opt('ExpandVarStrings', 1)"}));
    // With ExpandVarStrings on, $a$ inside a string literal is replaced by $a's value.
    EXPECT_EQ(Eval(u"'<$a$>'"), "String:<A>");
    ASSERT_TRUE(Run(u"Opt('MustDeclareVars', 1)"));
    EXPECT_FALSE(Run(u"$undeclared = 1"));
    // The undeclared assignment fails at column 0 with kMsgUndeclared.
    EXPECT_EQ(Error(), (RaisedError{kMsgUndeclared, 0}));

    EXPECT_FALSE(interp.Options().setExitCode);
    ASSERT_TRUE(Run(u"Opt('SetExitCode', 1)"));
    EXPECT_TRUE(interp.Options().setExitCode);
    ASSERT_TRUE(Run(u"Opt('SetExitCode', Default)"));
    EXPECT_FALSE(interp.Options().setExitCode);
}
