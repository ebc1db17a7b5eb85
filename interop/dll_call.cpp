// Native calls: DLLCALL, DLLCALLADDRESS, DLLOPEN and DLLCLOSE.
#include <windows.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "interop/builtin_failure.h"
#include "interop/call_types.h"
#include "interop/call_values.h"
#include "interop/callbacks.h"
#include "interop/dll_struct.h"
#include "interop/native_call.h"
#include "interop/opened_libraries.h"
#include "interp/builtin_table.h"
#include "interp/handle_table.h"
#include "interp/interpreter.h"
#include "platform/platform.h"
#include "platform/win32/wide_text.h"
#include "value/array.h"

namespace korvex {

namespace {

// A DLL kept loaded by DllOpen.
struct OpenedLibrary : HandleEntry {
    explicit OpenedLibrary(HMODULE m) : module(m) {}
    ~OpenedLibrary() override { FreeLibrary(module); }
    OpenedLibrary(const OpenedLibrary&) = delete;
    OpenedLibrary& operator=(const OpenedLibrary&) = delete;
    HMODULE module;
};

class LibraryTable : public HandleTable {
public:
    // The callback table is made first, so that the run's teardown, newest
    // first, unloads the DLLs before it frees the callbacks they might still
    // call while they unload.
    static LibraryTable& Of(Interpreter& interp) {
        CallbackTable::Of(interp);
        return interp.Tables().Get<LibraryTable>();
    }
};

// A DLL loaded by name for one call, freed when the call is over.
class CallLibrary {
public:
    CallLibrary() = default;
    CallLibrary(const CallLibrary&) = delete;
    CallLibrary& operator=(const CallLibrary&) = delete;
    ~CallLibrary() {
        if (loaded_) FreeLibrary(loaded_);
    }

    // The module a DllCall names: a file name, or a handle from DllOpen.
    HMODULE Resolve(Interpreter& interp, const Variant& dll) {
        if (dll.Type() == VariantType::String) {
            loaded_ = LoadLibraryW(platform::WideString(dll.ToText().view()).c_str());
            return loaded_;
        }
        OpenedLibrary* opened = LibraryTable::Of(interp).At<OpenedLibrary>(dll);
        return opened ? opened->module : nullptr;
    }

private:
    HMODULE loaded_ = nullptr;
};

// The exported function by name (with "A" appended when the name itself is
// not exported) or by ordinal; nullptr when none. An ordinal must be a
// 16-bit number: anything else would be taken for a name's address.
FARPROC FindFunction(HMODULE module, const Variant& function) {
    if (function.Type() != VariantType::String) {
        int64_t ordinal = function.ToInt64();
        if (ordinal < 1 || ordinal > 0xFFFF) return nullptr;
        return GetProcAddress(module, MAKEINTRESOURCEA(static_cast<WORD>(ordinal)));
    }
    std::string name = platform::WideToAnsi(function.ToText().view());
    if (FARPROC found = GetProcAddress(module, name.c_str())) return found;
    return GetProcAddress(module, (name + "A").c_str());
}

enum CallError : int32_t {
    kCallOk = 0,
    kBadLibraryOrType = 1,
    kBadReturnType = 2,
    kNoFunction = 3,
    kOddArguments = 4,
    kStructByValue = 5,
};

// A string buffer the callee may write into, with room for at least 65536
// characters whatever the argument's length.
struct TextBuffer {
    std::vector<uint8_t> bytes;
    size_t unitSize = 1;
};

// One parameter: its type, the slot's value, and what the slot points at.
struct Parameter {
    CallTypeSpec spec;
    uint64_t value = 0;
    TextBuffer buffer;               // str and wstr
    std::vector<uint64_t> copy;      // a structure passed by value that fits no register
    const Variant* argument = nullptr;
};

// One DllCall or DllCallAddress, from its type/value pairs to the returned
// array.
class NativeCall {
public:
    NativeCall(Interpreter& interp, ArgumentList& arguments, size_t firstPair)
        : interp_(interp), arguments_(arguments), firstPair_(firstPair) {}

    // Checks the argument count, the return type and the parameters, and
    // fills the slots; before the target is looked for, so that a bad call
    // loads no DLL.
    CallError Prepare(const Variant& returnType) {
        if ((arguments_.size() - firstPair_) % 2 != 0) return kOddArguments;
        std::optional<CallTypeSpec> spec = ParseReturnType(returnType.ToText().view());
        if (!spec || spec->type == CallType::Struct) return kBadReturnType;
        returnType_ = *spec;
        size_t count = (arguments_.size() - firstPair_) / 2;
        parameters_.resize(count);
        for (size_t i = 0; i < count; ++i) {
            Parameter& parameter = parameters_[i];
            std::optional<CallTypeSpec> type = ParseCallType(arguments_[firstPair_ + 2 * i].ToText().view());
            if (!type || type->type == CallType::None) return kBadLibraryOrType;
            parameter.spec = *type;
            parameter.argument = &arguments_[firstPair_ + 2 * i + 1];
            if (CallError error = Fill(parameter); error != kCallOk) return error;
        }
        return kCallOk;
    }

    // The call itself, then the returned array.
    void Perform(const void* target, Variant& result) {
        std::array<uint64_t, kMaxCallSlots> slots{};
        for (size_t i = 0; i < parameters_.size(); ++i) {
            Parameter& parameter = parameters_[i];
            bool slotAddress = parameter.spec.byRef && parameter.spec.type != CallType::Struct;
            slots[i] = slotAddress ? reinterpret_cast<uint64_t>(&parameter.value) : parameter.value;
        }
        NativeResult returned = CallNative(target, slots.data(), static_cast<int>(parameters_.size()));
        if (interp_.Stopping()) return;  // a callback ended the run

        int32_t size = static_cast<int32_t>(parameters_.size() + 1);
        CreateArray(result, std::span<const int32_t>(&size, 1));
        ArrayValue& array = *result.AsArray();
        if (returnType_.type != CallType::None) {
            uint64_t bits = IsFloating(returnType_) ? returned.floating : returned.integer;
            ValueFromSlot(returnType_.byRef ? CallType::Ptr : returnType_.type, bits, *array.MutableElementAt(0), true);
        }
        for (size_t i = 0; i < parameters_.size(); ++i) ReadBack(parameters_[i], *array.MutableElementAt(i + 1));
    }

private:
    CallError Fill(Parameter& parameter) {
        const Variant& argument = *parameter.argument;
        switch (parameter.spec.type) {
            case CallType::Str:
            case CallType::WStr: FillBuffer(parameter); return kCallOk;
            case CallType::Struct: return FillStruct(parameter);
            default: parameter.value = SlotFromValue(parameter.spec.type, argument); return kCallOk;
        }
    }

    // Null passes a null pointer; any other value is copied into a buffer
    // of max(its length, 65536) + 1 units, zero-filled.
    void FillBuffer(Parameter& parameter) {
        const Variant& argument = *parameter.argument;
        if (argument.KeywordId() == KeywordRecord::kNullId) return;
        TextBuffer& buffer = parameter.buffer;
        if (parameter.spec.type == CallType::Str) {
            std::string bytes = platform::WideToAnsi(argument.ToText().view());
            buffer.bytes.assign(std::max<size_t>(bytes.size(), 65536) + 1, 0);
            std::memcpy(buffer.bytes.data(), bytes.data(), bytes.size());
        } else {
            const Text& text = argument.ToText();
            buffer.unitSize = 2;
            buffer.bytes.assign((std::max<size_t>(text.size(), 65536) + 1) * 2, 0);
            std::memcpy(buffer.bytes.data(), text.data(), text.size() * 2);
        }
        parameter.value = reinterpret_cast<uint64_t>(buffer.bytes.data());
    }

    // "struct*" passes the structure's address (or the number given);
    // "struct" passes a structure of 1, 2, 4 or 8 bytes in its slot and any
    // other by the address of a copy, as the x64 convention has it.
    CallError FillStruct(Parameter& parameter) {
        const DllStruct* structure = DllStruct::Of(*parameter.argument);
        if (parameter.spec.byRef) {
            parameter.value = structure ? reinterpret_cast<uint64_t>(structure->Data())
                                        : static_cast<uint64_t>(parameter.argument->ToInt64());
            return kCallOk;
        }
        if (!structure) return kStructByValue;
        size_t size = static_cast<size_t>(structure->Size());
        if (size == 1 || size == 2 || size == 4 || size == 8) {
            std::memcpy(&parameter.value, structure->Data(), size);
            return kCallOk;
        }
        parameter.copy.assign(std::max<size_t>((size + 7) / 8, 1), 0);
        std::memcpy(parameter.copy.data(), structure->Data(), size);
        parameter.value = reinterpret_cast<uint64_t>(parameter.copy.data());
        return kCallOk;
    }

    void ReadBack(const Parameter& parameter, Variant& value) {
        switch (parameter.spec.type) {
            case CallType::Struct:
                if (DllStruct::Of(*parameter.argument)) {
                    value = *parameter.argument;
                } else {
                    value.SetPtr(parameter.value);
                }
                return;
            case CallType::Str:
            case CallType::WStr: ReadBuffer(parameter, value); return;
            default: ValueFromSlot(parameter.spec.type, parameter.value, value); return;
        }
    }

    // Our buffer is read no further than its end; a pointer the callee put
    // in a "str*" slot instead is read up to its NUL. The buffer itself is
    // freed with the call whatever the slot holds now.
    void ReadBuffer(const Parameter& parameter, Variant& value) {
        const TextBuffer& buffer = parameter.buffer;
        if (parameter.value == 0 || parameter.value != reinterpret_cast<uint64_t>(buffer.bytes.data())) {
            ValueFromSlot(parameter.spec.type, parameter.value, value);
            return;
        }
        if (buffer.unitSize == 1) {
            std::string_view bytes(reinterpret_cast<const char*>(buffer.bytes.data()), buffer.bytes.size());
            value.SetText(Text(platform::AnsiToWide(bytes.substr(0, bytes.find('\0')))));
            return;
        }
        std::u16string units(buffer.bytes.size() / 2, u'\0');
        std::memcpy(units.data(), buffer.bytes.data(), units.size() * 2);
        value.SetText(std::u16string_view(units).substr(0, units.find(u'\0')));
    }

    Interpreter& interp_;
    ArgumentList& arguments_;
    size_t firstPair_;
    CallTypeSpec returnType_;
    std::vector<Parameter> parameters_;
};

// DllCall(dll, returntype, function [, type, value ...])
int DllCallBuiltin(Interpreter& interp, ArgumentList& arguments, Variant& result) {
    NativeCall call(interp, arguments, 3);
    if (CallError error = call.Prepare(arguments[1]); error != kCallOk) return FailWithError(interp, result, error);
    CallLibrary library;
    HMODULE module = library.Resolve(interp, arguments[0]);
    if (!module) return FailWithError(interp, result, kBadLibraryOrType);
    FARPROC target = FindFunction(module, arguments[2]);
    if (!target) return FailWithError(interp, result, kNoFunction);
    call.Perform(reinterpret_cast<const void*>(target), result);
    return interp.Stopping() ? 1 : 0;
}

// Whether `address` lies in committed executable memory. It says nothing of
// what the code there expects, but a number that is no code at all (0, a
// handle, data) is refused instead of ending the process.
bool IsCode(uint64_t address) {
    MEMORY_BASIC_INFORMATION memory;
    if (VirtualQuery(reinterpret_cast<const void*>(address), &memory, sizeof memory) != sizeof memory) return false;
    constexpr DWORD kExecutable = PAGE_EXECUTE | PAGE_EXECUTE_READ | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
    return memory.State == MEM_COMMIT && (memory.Protect & kExecutable) && !(memory.Protect & PAGE_GUARD);
}

// DllCallAddress(returntype, address [, type, value ...])
int DllCallAddressBuiltin(Interpreter& interp, ArgumentList& arguments, Variant& result) {
    NativeCall call(interp, arguments, 2);
    if (CallError error = call.Prepare(arguments[0]); error != kCallOk) return FailWithError(interp, result, error);
    uint64_t address = static_cast<uint64_t>(arguments[1].ToInt64());
    if (!IsCode(address)) return FailWithError(interp, result, kNoFunction);
    call.Perform(reinterpret_cast<const void*>(address), result);
    return interp.Stopping() ? 1 : 0;
}

// DllOpen(filename): a handle, or -1 when the DLL does not load.
int DllOpenBuiltin(Interpreter& interp, ArgumentList& arguments, Variant& result) {
    HMODULE module = LoadLibraryW(platform::WideString(arguments[0].ToText().view()).c_str());
    int32_t handle = module ? LibraryTable::Of(interp).Add(std::make_unique<OpenedLibrary>(module)) : 0;
    result.SetInt32(handle == 0 ? -1 : handle);
    return 0;
}

// DllClose(handle): 1 when it named an open DLL.
int DllCloseBuiltin(Interpreter& interp, ArgumentList& arguments, Variant& result) {
    result.SetInt32(LibraryTable::Of(interp).Close(arguments[0]) ? 1 : 0);
    return 0;
}

}  // namespace

constexpr BuiltinRow kDllCallBuiltins[] = {
    {u"DLLCALL", 3, 67, DllCallBuiltin},
    {u"DLLCALLADDRESS", 2, 66, DllCallAddressBuiltin},
    {u"DLLOPEN", 1, 1, DllOpenBuiltin},
    {u"DLLCLOSE", 1, 1, DllCloseBuiltin},
};

BuiltinFamily DllCallBuiltins() { return kDllCallBuiltins; }

HMODULE OpenedModule(Interpreter& interp, const Variant& handle) {
    OpenedLibrary* opened = LibraryTable::Of(interp).At<OpenedLibrary>(handle);
    return opened ? opened->module : nullptr;
}

}  // namespace korvex
