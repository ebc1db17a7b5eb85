// Function names the script does not define are offered to the registered
// resolvers in order before they are unknown (133).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "source/message_ids.h"
#include "tests/unit/interp/interp_fixture.h"

using namespace korvex;
using namespace korvex::test;

namespace {

std::vector<std::string> offers;

// Knows nothing; records what it was offered.
Resolution Bystander(Interpreter&, Tokens tokens, size_t& position, Variant&) {
    offers.push_back(TokenAt(tokens, position).text.ToUtf8());
    return Resolution::Unknown;
}

// PLUGSUM adds its arguments; PLUGFAIL knows its name and fails.
Resolution Plugin(Interpreter& interp, Tokens tokens, size_t& position, Variant& result) {
    std::u16string_view name = TokenAt(tokens, position).text.view();
    if (name == u"PLUGFAIL") {
        interp.RaiseError(kMsgWrongArgumentCount, TokenAt(tokens, position).column);
        return Resolution::Failed;
    }
    if (name != u"PLUGSUM") return Resolution::Unknown;
    size_t at = position + 1;
    ArgumentList arguments;
    if (!EvaluateArgumentList(interp, tokens, at, arguments)) return Resolution::Failed;
    position = at;
    double sum = 0;
    for (const Variant& argument : arguments) sum += argument.ToDouble();
    result.SetDouble(sum);
    return Resolution::Called;
}

// Claims every name, PLUGSUM too, but is registered after Plugin.
Resolution Latecomer(Interpreter&, Tokens tokens, size_t& position, Variant& result) {
    position = FindClosingParen(tokens, position + 1) + 1;
    result.SetText(u"late");
    return Resolution::Called;
}

class ResolversTest : public InterpTest {
protected:
    ResolversTest() { offers.clear(); }
};

}  // namespace

TEST_F(ResolversTest, UnknownNamesGoToTheResolversInOrder) {
    EXPECT_EQ(Eval(u"NoSuch(1)"), "error 133 at 0");  // none registered

    interp.AddFunctionResolver(Bystander);
    interp.AddFunctionResolver(Plugin);
    interp.AddFunctionResolver(Latecomer);
    const std::pair<std::u16string_view, std::string> cases[] = {
        {u"1 + PlugSum(2, 3 * 2)", "Double:9"},
        {u"PlugSum()", "Double:0"},
        {u"PlugFail(1)", "error 112 at 0"},
        {u"PlugSum(1,)", "error 111 at 10"},
        {u"Other(1)", "String:late"},
    };
    for (const auto& [code, expected] : cases) {
        ResetErrors();
        EXPECT_EQ(Eval(code), expected) << Utf8(code);
    }
    EXPECT_EQ(offers, (std::vector<std::string>{"PLUGSUM", "PLUGSUM", "PLUGFAIL", "PLUGSUM", "OTHER"}));

    // The statement form asks them too.
    ResetErrors();
    EXPECT_TRUE(Run(u"PlugSum(1)")) << ErrorText();
    EXPECT_FALSE(Run(u"NoSuch(1) 2"));  // the call itself succeeds, the rest of the line does not
    EXPECT_EQ(ErrorText(), "error 114 at 10");
}
