// The array built-in: UBOUND.
#include "interp/builtin_table.h"
#include "interp/interpreter.h"
#include "value/array.h"

namespace korvex {

namespace {

// UBound(array [, dimension]): the size of dimension 1, of the given
// dimension, or (dimension 0) the number of dimensions.
int UBoundBuiltin(Interpreter& interp, ArgumentList& arguments, Variant& result) {
    const ArrayValue* array = arguments[0].AsArray();
    if (!array) {
        interp.SetErrorValue(1);
        result.SetInt32(0);
        return 0;
    }
    int64_t dimension = arguments.size() > 1 ? arguments[1].ToInt64() : 1;
    if (dimension == 0) {
        result.SetInt32(array->DimensionCount());
    } else if (dimension >= 1 && dimension <= array->DimensionCount()) {
        result.SetInt32(array->DimensionSize(static_cast<int>(dimension)));
    } else {
        interp.SetErrorValue(2);
        result.SetInt32(0);
    }
    return 0;
}

}  // namespace

constexpr BuiltinRow kArrayBuiltins[] = {
    {u"UBOUND", 1, 2, UBoundBuiltin},
};

BuiltinFamily ArrayBuiltins() { return kArrayBuiltins; }

}  // namespace korvex
