// The ids of the messages that stop a script: the one list every layer
// raises and presents by. The host's catalogue holds their texts; an id
// without a name here is raised only by number or not at all.
#pragma once

#include <cstdint>

namespace korvex {

enum MessageId : int32_t {
    kMsgPausedPrefix = 101,  // the tray tip of a paused script, not an error
    kMsgErrorCaption = 102,  // the caption of every error box
    kMsgBadFunc = 105,
    kMsgMissingRightParen = 107,
    kMsgUnbalancedParens = 109,
    kMsgBadExpression = 110,
    kMsgBadCall = 111,
    kMsgWrongArgumentCount = 112,
    kMsgReDimNotArray = 113,
    kMsgExtraText = 114,  // also an error inside an object statement, with its own text after the marker
    kMsgIfWithoutEndIf = 115,
    kMsgElseWithoutIf = 116,
    kMsgEndIfWithoutIf = 117,
    kMsgTooManyElse = 118,
    kMsgWhileWithoutWend = 119,
    kMsgWendWithoutWhile = 120,
    kMsgUndeclared = 121,
    kMsgBadSubscript = 122,
    kMsgMalformedSubscript = 123,
    kMsgNotAnArray = 124,
    kMsgTooManySubscripts = 125,
    kMsgMissingDimensions = 126,
    kMsgBadDeclarationList = 127,
    kMsgNotAnAssignment = 128,
    kMsgBadKeyword = 129,
    kMsgArrayTooLarge = 130,
    kMsgFuncWithoutEndFunc = 131,
    kMsgDuplicateFunction = 132,
    kMsgUnknownFunction = 133,
    kMsgUnknownMacro = 134,
    kMsgTooManyOpenFiles = 142,
    kMsgContinueLoopOutside = 143,
    kMsgBadParameter = 145,
    kMsgDoWithoutUntil = 146,
    kMsgUntilWithoutDo = 147,
    kMsgBadFor = 148,
    kMsgNextWithoutFor = 149,
    kMsgExitLoopOutsideLoop = 150,
    kMsgForWithoutNext = 151,
    kMsgCaseWithoutSelect = 152,
    kMsgEndSelectWithoutSelect = 153,
    kMsgNestingTooDeep = 154,
    kMsgStaticExists = 155,
    kMsgStaticRedeclared = 156,
    kMsgBadEnum = 157,
    kMsgKeywordAfterThen = 159,
    kMsgSelectWithoutEnd = 160,
    kMsgIfWithoutThen = 161,
    kMsgAssignToConst = 163,
    kMsgConstOfVariable = 164,
    kMsgWithNotObject = 165,
    kMsgMemberOutsideWith = 167,
    kMsgNestedWith = 168,
    kMsgNotAnObject = 169,
    kMsgParameterTwice = 171,
    kMsgReDimLiteral = 172,
    kMsgConstRedeclared = 174,
    kMsgParameterRedeclared = 175,
    kMsgConstByRef = 176,
    kMsgSelfInitialisation = 177,
    kMsgEndSwitchWithoutSwitch = 179,
    kMsgSwitchWithoutEnd = 180,
    kMsgContinueCaseOutside = 181,
    kMsgNoSuchFunction = 184,
    kMsgReservedExitCode = 185,
    // The lexer's: no token starts here, a malformed number, a misplaced
    // end-of-file mark; and a statement that is none at all.
    kMsgCannotParse = 5000,
    kMsgCannotOpenScript = 5001,
    kMsgUnclosedString = 5002,
    kMsgMissingName = 5003,  // '$', '@' or '.' without a name
    kMsgBadFollower = 5004,  // a keyword or function name followed by a unit that may not follow it
};

}  // namespace korvex
