// VerifyBlocks: the structural errors found before the run, each with its
// message and line, and the block map it records.
#include <gtest/gtest.h>

#include "tests/unit/interp/script_fixture.h"

using namespace korvex;
using namespace korvex::test;

namespace {

class BlocksTest : public ScriptTest {
protected:
    // The first error of checking `code`, as (message id, line); {0, 0} when it passes.
    std::pair<int32_t, int64_t> Verify(const std::vector<std::u16string>& code) {
        Load(code);
        VerifyBlocks(cache, interp.Structure(), diagnostics);
        return FirstError();
    }
};

}  // namespace

TEST_F(BlocksTest, StructuralErrors) {
    struct Case {
        std::vector<std::u16string> code;
        int32_t id;
        int64_t line;  // past the last line for a block left open at the end
    };
    const Case cases[] = {
        {{u"If 1", u"EndIf"}, 161, 1},
        {{u"While 1", u"If 1 Then While 1", u"WEnd"}, 159, 2},
        {{u"If 1 Then If 1 Then $c = 1"}, 159, 1},
        {{u"If 1 Then ExitLoop"}, 150, 1},
        {{u"ContinueLoop"}, 150, 1},
        {{u"Then"}, 129, 1},
        {{u"If 1 Then", u"Else 1", u"EndIf"}, 114, 2},
        {{u"Else"}, 116, 1},
        {{u"ElseIf 1 Then"}, 116, 1},
        // The innermost block must be the If: this would jump out of the While.
        {{u"If 1 Then", u"While 1", u"Else", u"WEnd", u"EndIf"}, 116, 3},
        {{u"EndIf"}, 117, 1},
        {{u"If 1 Then", u"EndIf 1"}, 114, 2},
        {{u"While 1", u"If 1 Then", u"WEnd", u"EndIf"}, 120, 3},
        {{u"WEnd"}, 120, 1},
        {{u"Do 1", u"Until 1"}, 114, 1},
        {{u"Until 1"}, 147, 1},
        {{u"Next"}, 149, 1},
        {{u"For $i = 1 To 2", u"Next 1"}, 114, 2},
        {{u"Select 1", u"EndSelect"}, 114, 1},
        {{u"Case 1"}, 152, 1},
        {{u"Select", u"If 1 Then", u"Case 1", u"EndIf", u"EndSelect"}, 152, 3},
        {{u"EndSelect"}, 153, 1},
        {{u"EndSwitch"}, 179, 1},
        {{u"Func F()", u"Func G()", u"EndFunc"}, 131, 2},
        {{u"EndFunc"}, 131, 1},
        {{u"Func F()", u"EndFunc 1"}, 114, 2},
        {{u"Func F()"}, 131, 2},
        {{u"While 1", u"Func F()", u"EndFunc", u"WEnd"}, 119, 2},
        // A function must close its own blocks, whatever else is open.
        {{u"Func F()", u"If 1 Then", u"While 1", u"EndFunc", u"Func G()", u"WEnd", u"EndIf", u"EndFunc"}, 119, 4},
        {{u"Do", u"For $i = 1 To 2", u"Select", u"Switch 1", u"If 1 Then"}, 146, 6},
        {{u"While 1", u"For $i = 1 To 2", u"Next"}, 119, 4},
        {{u"For $i = 1 To 2", u"Select"}, 151, 3},
        {{u"Select", u"Case 1"}, 160, 3},
        {{u"Switch 1", u"Case 1"}, 180, 3},
        {{u"If 1 Then"}, 115, 2},
    };
    for (const Case& c : cases) {
        ResetErrors();
        EXPECT_EQ(Verify(c.code), std::make_pair(c.id, c.line)) << Utf8(c.code.front()) << " ...";
    }
}

TEST_F(BlocksTest, MapsEndsAndBranches) {
    ASSERT_EQ(Verify({u"If 1 Then", u"Switch 1", u"Case 1", u"Case 2", u"EndSwitch", u"ElseIf 2 Then", u"Else",
                      u"EndIf", u"If 1 Then ExitLoop", u"While 1", u"ExitLoop", u"WEnd"}),
              std::make_pair(150, int64_t{9}));
    ResetErrors();
    ASSERT_EQ(Verify({u"If 1 Then", u"Switch 1", u"Case 1", u"Case 2", u"EndSwitch", u"ElseIf 2 Then", u"Else",
                      u"EndIf", u"While 1", u"If 1 Then ExitLoop", u"WEnd"}),
              std::make_pair(0, int64_t{0}));
    const BlockMap& map = interp.Structure();
    EXPECT_EQ(map.EndOf(1), 8u);
    EXPECT_EQ(std::vector<size_t>(map.BranchesOf(1).begin(), map.BranchesOf(1).end()), (std::vector<size_t>{6, 7}));
    EXPECT_EQ(map.EndOf(2), 5u);
    EXPECT_EQ(std::vector<size_t>(map.BranchesOf(2).begin(), map.BranchesOf(2).end()), (std::vector<size_t>{3, 4}));
    EXPECT_EQ(map.EndOf(9), 11u);
    EXPECT_EQ(map.EndOf(10), 0u);  // a one-line If opens nothing
}
