// The DllStruct built-ins: DLLSTRUCTCREATE, DLLSTRUCTGETDATA, DLLSTRUCTSETDATA,
// DLLSTRUCTGETPTR and DLLSTRUCTGETSIZE. (ISDLLSTRUCT is a type test of the core.)
#include <memory>
#include <optional>

#include "interop/builtin_failure.h"
#include "interop/dll_struct.h"
#include "interp/builtin_table.h"
#include "interp/interpreter.h"

namespace korvex {

namespace {

// DllStructCreate(definition [, pointer])
int DllStructCreateBuiltin(Interpreter& interp, ArgumentList& arguments, Variant& result) {
    // A given pointer that converts to 0 fails with @error 3 before the definition is parsed; 0
    // otherwise means the structure owns its memory.
    uint64_t pointer = 0;
    if (Given(arguments, 1)) {
        pointer = arguments[1].ToPointer();
        if (pointer == 0) return FailWithError(interp, result, 3);
    }
    // The layout is shared, so copies of the value reuse it; a parse error's code becomes @error
    // as it stands.
    auto layout = std::make_shared<StructLayout>(ParseStructDefinition(arguments[0].ToText().view()));
    if (layout->error != StructDefinitionError::None) return FailWithError(interp, result, static_cast<int32_t>(layout->error));
    if (pointer != 0) {
        // The script's memory is only described, so it must stay valid as long as the value is
        // used.
        result.SetStruct(std::make_unique<DllStruct>(std::move(layout), reinterpret_cast<uint8_t*>(pointer)));
    } else {
        result.SetStruct(std::make_unique<DllStruct>(std::move(layout)));
    }
    return 0;
}

// The work of GetData and SetData: the structure, the element, the index at
// `indexAt`, and the value to write (nullptr for a read).
int AccessBuiltin(Interpreter& interp, ArgumentList& arguments, size_t indexAt, const Variant* value,
                  Variant& result) {
    // The struct and element are always arguments 0 and 1; the index sits at 2 for GetData and at
    // 3 for SetData, whose value takes 2.
    const DllStruct* structure = DllStruct::Of(arguments[0]);
    if (!structure) return FailWithError(interp, result, 1);
    const StructElement* element = SelectElement(*structure, arguments[1]);
    if (!element) return FailWithError(interp, result, kNoSuchElement);
    std::optional<int64_t> index;
    // With no index, AccessElement takes an array element whole.
    if (Given(arguments, indexAt)) index = arguments[indexAt].ToInt64();
    ElementError error = AccessElement(*structure, *element, index, value, result);
    // @error is 1 for a value that is no structure, and 2, 3 or 5 from ElementError for element
    // failures.
    if (error != kElementFound) return FailWithError(interp, result, error);
    return 0;
}

// DllStructGetData(struct, element [, index])
int DllStructGetDataBuiltin(Interpreter& interp, ArgumentList& arguments, Variant& result) {
    return AccessBuiltin(interp, arguments, 2, nullptr, result);
}

// DllStructSetData(struct, element, value [, index]): the element as it reads
// after the write.
int DllStructSetDataBuiltin(Interpreter& interp, ArgumentList& arguments, Variant& result) {
    // The value is written before the element is read, so a narrowing write shows in the result.
    return AccessBuiltin(interp, arguments, 3, &arguments[2], result);
}

// DllStructGetPtr(struct [, element])
int DllStructGetPtrBuiltin(Interpreter& interp, ArgumentList& arguments, Variant& result) {
    const DllStruct* structure = DllStruct::Of(arguments[0]);
    if (!structure) return FailWithError(interp, result, 1);
    uint64_t address = reinterpret_cast<uint64_t>(structure->Data());
    if (Given(arguments, 1)) {
        const StructElement* element = SelectElement(*structure, arguments[1]);
        // The element's offset is added to the base: a structure at 0x1000 with an element at
        // offset 8 gives 0x1008.
        if (!element) return FailWithError(interp, result, 2);
        address += static_cast<uint64_t>(element->offset);
    }
    result.SetPtr(address);
    return 0;
}

// DllStructGetSize(struct)
int DllStructGetSizeBuiltin(Interpreter& interp, ArgumentList& arguments, Variant& result) {
    const DllStruct* structure = DllStruct::Of(arguments[0]);
    if (!structure) return FailWithError(interp, result, 1);
    // This is the layout's size, which can be 0 even though one byte was allocated.
    result.SetInt32(structure->Size());
    return 0;
}

}  // namespace

// The two numbers in each row match the fewest and most arguments shown in that built-in's
// signature comment above.
constexpr BuiltinRow kDllStructBuiltins[] = {
    {u"DLLSTRUCTCREATE", 1, 2, DllStructCreateBuiltin},
    {u"DLLSTRUCTGETDATA", 2, 3, DllStructGetDataBuiltin},
    {u"DLLSTRUCTSETDATA", 3, 4, DllStructSetDataBuiltin},
    {u"DLLSTRUCTGETPTR", 1, 2, DllStructGetPtrBuiltin},
    {u"DLLSTRUCTGETSIZE", 1, 1, DllStructGetSizeBuiltin},
};

BuiltinFamily DllStructBuiltins() { return kDllStructBuiltins; }

}  // namespace korvex
