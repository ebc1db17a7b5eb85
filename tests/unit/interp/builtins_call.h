// Calls value built-ins the way CallBuiltin does (result preset to Int32 1,
// @error and @extended cleared), and prints results, arrays included, as
// "Type:text" for one-line comparisons.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "interp/builtin_table.h"
#include "interp/interpreter.h"
#include "interp/library/builtins_registry.h"
#include "tests/unit/value/variant_fixtures.h"
#include "value/array.h"

namespace korvex::test {

// "Type:text"; an Array as [element, element, ...].
inline std::string Dump(const Variant& value) {
    const ArrayValue* array = value.AsArray();
    if (!array) return Show(value);
    std::string out = "[";
    for (const Variant& element : array->Elements()) out += (out.size() > 1 ? ", " : "") + Dump(element);
    return out + "]";
}

struct BuiltinCall {
    Interpreter interp;
    Variant result;

    // Runs the built-in; the argument count must lie within its bounds.
    const Variant& Run(std::u16string_view name, ArgumentList args) {
        int32_t index = LookupBuiltin(name);
        EXPECT_GE(index, 0) << Utf8(name);
        if (index < 0) return result;
        const BuiltinRow& row = CoreBuiltins().At(static_cast<size_t>(index));
        EXPECT_TRUE(int32_t(args.size()) >= row.minArgs && int32_t(args.size()) <= row.maxArgs) << Utf8(name);
        EXPECT_NE(row.handler, nullptr) << Utf8(name);
        result.SetInt32(1);
        interp.SetErrorValue(0);
        interp.SetExtendedValue(0);
        EXPECT_EQ(row.handler(interp, args, result), 0) << Utf8(name);
        return result;
    }
    int32_t Error() const { return interp.TopFrame().error; }
    std::string Extended() const { return Show(interp.TopFrame().extended); }
};

// One row of a table test: name, arguments, the expected Dump, @error and
// (when given) the expected @extended.
struct BuiltinCase {
    std::u16string_view name;
    ArgumentList args;
    std::string expected;
    int32_t error = 0;
    std::string extended = "Int32:0";
};

inline void RunCases(const std::vector<BuiltinCase>& cases) {
    for (const BuiltinCase& c : cases) {
        BuiltinCall call;
        std::string got = Dump(call.Run(c.name, c.args));
        std::string label = Utf8(c.name) + " case expecting " + c.expected;
        EXPECT_EQ(got, c.expected) << label;
        EXPECT_EQ(call.Error(), c.error) << label;
        EXPECT_EQ(call.Extended(), c.extended) << label;
    }
}

}  // namespace korvex::test
