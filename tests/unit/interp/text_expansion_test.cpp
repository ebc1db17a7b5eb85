// %NAME%, $name$ and @name@ expansion, on its own and through the options.
#include "interp/text_expansion.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/unit/interp/interp_fixture.h"

using namespace korvex;
using namespace korvex::test;

namespace {

// The constructor sets the environment variables and the script variables the tests read; the
// destructor unsets the former. KVX_LOOP's value is itself a marker, and KVX_LONG holds 5000
// units.
class TextExpansionTest : public InterpTest {
protected:
    TextExpansionTest() {
        setenv("KVX_ONE", "1", 1);
        setenv("KVX_LOOP", "%KVX_ONE%", 1);
        setenv("KVX_EMPTY", "", 1);
        setenv("KVX_LONG", std::string(5000, 'L').c_str(), 1);
        // $held and $env hold marker text, to show that an expansion's result is not expanded
        // again.
        EXPECT_TRUE(RunAll({u"$x = 5", u"$name = 'x'", u"$held = '$nosuch$'", u"$env = '%KVX_EMPTY%'"}));
    }
    ~TextExpansionTest() override {
        for (const char* name : {"KVX_ONE", "KVX_LOOP", "KVX_EMPTY", "KVX_LONG"}) unsetenv(name);
    }
};

using Expansion = std::pair<std::u16string, std::u16string>;

// Runs each input through `expand` and compares as UTF-8, naming the input on failure.
template <typename Expand>
void ExpectExpansions(std::initializer_list<Expansion> cases, Expand expand) {
    for (const auto& [input, expected] : cases) {
        EXPECT_EQ(Utf8(expand(Text(input)).view()), Utf8(expected)) << Utf8(input);
    }
}

}  // namespace

// Unknown names and unclosed markers stay as written; in '%KVX_NOSUCH%KVX_ONE%' the second %
// closes the unknown name, so 'KVX_ONE%' is not read as a marker.
TEST_F(TextExpansionTest, EnvironmentText) {
    ExpectExpansions({
        {u"no markers", u"no markers"},
        {u"a%KVX_ONE%b", u"a1b"},
        {u"100%%", u"100%"},
        {u"%KVX_NOSUCH%x", u"%KVX_NOSUCH%x"},
        {u"%KVX_NOSUCH%KVX_ONE%", u"%KVX_NOSUCH%KVX_ONE%"},
        {u"x%KVX_ONE", u"x%KVX_ONE"},
        {u"%KVX_LOOP%", u"%KVX_ONE%"},  // substituted text is not expanded again
        {u"[%KVX_EMPTY%]", u"[]"},
    }, ExpandEnvironmentText);
    EXPECT_EQ(ExpandEnvironmentText(Text(u"%KVX_LONG%")).size(), 5000u);  // the whole value, not 4095 units
}

// $$ and @@ give one sign each, @error@ expands to 0, and names that are not found stay as
// written.
TEST_F(TextExpansionTest, VariableText) {
    ExpectExpansions({
        {u"Value: $x$", u"Value: 5"},
        {u"cost 100$$", u"cost 100$"},
        {u"$nosuch$ and $x$", u"$nosuch$ and 5"},
        {u"$name$$x$", u"x5"},
        {u"$held$", u"$nosuch$"},  // one pass
        {u"open $x", u"open $x"},
        {u"@error@ @@ @nosuch@", u"0 @ @nosuch@"},
    }, [this](const Text& text) { return ExpandVariableText(interp, text); });
}

// Neither expansion is on at first; expandVarStrings alone leaves %KVX_ONE% as it is, and only
// with both on does each marker expand.
TEST_F(TextExpansionTest, OptionsExpandStringOperands) {
    EXPECT_EQ(Eval(u"'$x$ %KVX_ONE%'"), "String:$x$ %KVX_ONE%");
    interp.Options().expandVarStrings = true;
    EXPECT_EQ(Eval(u"'Value: $x$'"), "String:Value: 5");
    EXPECT_EQ(Eval(u"$held"), "String:$nosuch$");
    EXPECT_EQ(Eval(u"'$x$ %KVX_ONE%'"), "String:5 %KVX_ONE%");
    interp.Options().expandEnvStrings = true;
    EXPECT_EQ(Eval(u"'$x$ %KVX_ONE%'"), "String:5 1");
    EXPECT_EQ(Eval(u"'%KVX_EMPTY%'"), "String:");  // a literal takes even an empty expansion
    EXPECT_EQ(Eval(u"$env"), "String:%KVX_EMPTY%");  // a variable keeps its text when the expansion is empty
    EXPECT_EQ(Eval(u"$x"), "Int32:5");            // only Strings are expanded
}
