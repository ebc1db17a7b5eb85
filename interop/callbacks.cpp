// Callbacks: DLLCALLBACKREGISTER, DLLCALLBACKGETPTR, DLLCALLBACKFREE, and the
// dispatch of a native call into the script function.
//
// Each callback gets a few bytes of generated code that load its record into
// R10 and jump to the common entry (interop/native_call.cpp), which never
// returns into them. So a callback freed by its own function is safe once
// the invocation holds the record: the code and the record go when the
// invocation ends, not while the native caller is still inside them.
#include "interop/callbacks.h"

#include <windows.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "interop/builtin_failure.h"
#include "interop/call_types.h"
#include "interop/call_values.h"
#include "interop/native_call.h"
#include "interp/builtin_table.h"
#include "interp/functions.h"
#include "source/builtin_names.h"
#include "source/keyword_table.h"

namespace korvex {

namespace {

constexpr size_t kThunkSize = 22;

struct CallbackRecord {
    Interpreter* interp = nullptr;
    Text function;  // as registered; looked up at each call
    CallTypeSpec returnType;
    std::vector<CallTypeSpec> parameters;
    DWORD mainThread = 0;
    uint8_t* thunk = nullptr;
    std::weak_ptr<CallbackRecord> self;  // for an invocation to keep the record alive

    CallbackRecord() = default;
    CallbackRecord(const CallbackRecord&) = delete;
    CallbackRecord& operator=(const CallbackRecord&) = delete;
    ~CallbackRecord() {
        if (thunk) VirtualFree(thunk, 0, MEM_RELEASE);
    }
};

struct CallbackSlot : HandleEntry {
    explicit CallbackSlot(std::shared_ptr<CallbackRecord> r) : record(std::move(r)) {}
    std::shared_ptr<CallbackRecord> record;
};

// mov r10, record; mov rax, entry; jmp rax. Written, then made executable
// and read-only. nullptr when the memory cannot be had.
uint8_t* MakeThunk(CallbackRecord* record) {
    auto* code = static_cast<uint8_t*>(VirtualAlloc(nullptr, kThunkSize, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    if (!code) return nullptr;
    uint64_t recordAddress = reinterpret_cast<uint64_t>(record);
    uint64_t entryAddress = reinterpret_cast<uint64_t>(&KorvexCallbackEntry);
    code[0] = 0x49, code[1] = 0xBA;
    std::memcpy(code + 2, &recordAddress, 8);
    code[10] = 0x48, code[11] = 0xB8;
    std::memcpy(code + 12, &entryAddress, 8);
    code[20] = 0xFF, code[21] = 0xE0;
    DWORD old;
    if (!VirtualProtect(code, kThunkSize, PAGE_EXECUTE_READ, &old)) {
        VirtualFree(code, 0, MEM_RELEASE);
        return nullptr;
    }
    FlushInstructionCache(GetCurrentProcess(), code, kThunkSize);
    return code;
}

// A function a callback can call: every parameter a plain value, none
// optional, so that it takes exactly as many arguments as native code gives.
const FunctionRecord* PlainFunction(Interpreter& interp, const Text& name) {
    const FunctionRecord* function = interp.Functions().FindAnyCase(name.view());
    if (!function || function->requiredCount != function->parameterCount) return nullptr;
    for (const Token& token : interp.TokenLines()->Line(function->funcLine))
        if (token.IsKeyword(Keyword::ByRef)) return nullptr;
    return function;
}

// Calls the function with the values as its arguments through the Call
// built-in, which binds them as a call written in the script would; a call
// that fails leaves `result` at 0.
bool CallWithValues(Interpreter& interp, const FunctionRecord& function, std::span<const Variant> values,
                    Variant& result) {
    static const int32_t callIndex = LookupBuiltin(u"CALL");
    ArgumentList arguments;
    arguments.reserve(values.size() + 1);
    arguments.emplace_back(function.name);
    arguments.insert(arguments.end(), values.begin(), values.end());
    BuiltinHandler call = interp.Builtins().At(static_cast<size_t>(callIndex)).handler;
    return call && call(interp, arguments, result) == 0;
}

// What the function returned, as native code expects it: the bits of a
// float or double (the entry hands them over in XMM0), any other type as a
// 64-bit integer, nothing for "none".
uint64_t NativeReturn(CallTypeSpec type, const Variant& value) {
    if (type.type == CallType::None) return 0;
    if (IsFloating(type)) return SlotFromValue(type.type, value);
    return static_cast<uint64_t>(value.ToInt64());
}

uint64_t Invoke(CallbackRecord& record, const uint64_t* arguments, const uint64_t* floatRegisters) {
    Interpreter& interp = *record.interp;
    const FunctionRecord* function = PlainFunction(interp, record.function);
    if (interp.Stopping() || !function || function->parameterCount != static_cast<int32_t>(record.parameters.size()))
        return 0;
    std::vector<Variant> values(record.parameters.size());
    for (size_t i = 0; i < values.size(); ++i) {
        CallTypeSpec type = record.parameters[i];
        uint64_t slot = i < 4 && IsFloating(type) ? floatRegisters[i] : arguments[i];
        ValueFromSlot(type.byRef ? CallType::Ptr : type.type, slot, values[i]);
    }
    // The native caller is waiting: the messages wait too, and what the
    // interrupted code reads in @error and @extended stays as it was.
    RunState& run = interp.Run();
    bool wasInCallback = run.inNativeCallback;
    run.inNativeCallback = true;
    CallFrame& frame = interp.TopFrame();
    int32_t error = frame.error;
    bool errorSetByScript = frame.errorSetByScript;
    Variant extended = frame.extended;
    bool extendedSetByScript = frame.extendedSetByScript;
    Variant result;  // Int32 0
    bool called = CallWithValues(interp, *function, values, result);
    CallFrame& after = interp.TopFrame();
    after.error = error;
    after.errorSetByScript = errorSetByScript;
    after.extended = std::move(extended);
    after.extendedSetByScript = extendedSetByScript;
    run.inNativeCallback = wasInCallback;
    return called ? NativeReturn(record.returnType, result) : 0;
}

// DllCallbackRegister(function, returntype, paramtypes)
int DllCallbackRegisterBuiltin(Interpreter& interp, ArgumentList& arguments, Variant& result) {
    const FunctionRecord* function = PlainFunction(interp, arguments[0].ToText());
    if (!function) return FailWithError(interp, result, 3);
    std::optional<CallTypeSpec> returnType = ParseReturnType(arguments[1].ToText().view());
    if (!returnType || returnType->type == CallType::Struct) return FailWithError(interp, result, 1);
    std::optional<std::vector<CallTypeSpec>> parameters = ParseParameterTypes(arguments[2].ToText().view());
    // Native code gives exactly the declared arguments: the function must
    // take as many, and the entry copies at most a call's worth.
    if (!parameters || parameters->size() > static_cast<size_t>(kMaxCallSlots) ||
        static_cast<int32_t>(parameters->size()) != function->parameterCount)
        return FailWithError(interp, result, 2);

    auto record = std::make_shared<CallbackRecord>();
    record->interp = &interp;
    record->function = function->name;
    record->returnType = *returnType;
    record->parameters = std::move(*parameters);
    record->mainThread = GetCurrentThreadId();
    record->self = record;
    record->thunk = MakeThunk(record.get());
    if (!record->thunk) FailAllocation();
    result.SetInt32(CallbackTable::Of(interp).Add(std::make_unique<CallbackSlot>(std::move(record))));
    return 0;
}

// DllCallbackGetPtr(handle): the thunk's address; 0 for no callback.
int DllCallbackGetPtrBuiltin(Interpreter& interp, ArgumentList& arguments, Variant& result) {
    CallbackSlot* slot = CallbackTable::Of(interp).At<CallbackSlot>(arguments[0]);
    if (!slot) {
        result.SetInt32(0);
        return 0;
    }
    result.SetPtr(reinterpret_cast<uint64_t>(slot->record->thunk));
    return 0;
}

// DllCallbackFree(handle): 1 when it named a callback. From inside the
// callback's own function, the memory goes when that invocation returns.
int DllCallbackFreeBuiltin(Interpreter& interp, ArgumentList& arguments, Variant& result) {
    result.SetInt32(CallbackTable::Of(interp).Close(arguments[0]) ? 1 : 0);
    return 0;
}

}  // namespace

// Native code called a thunk. Script code runs only on the thread that runs
// the script; a call from any other thread returns 0 and touches nothing.
extern "C" uint64_t KorvexDispatchCallback(void* record, const uint64_t* arguments, const uint64_t* floatRegisters) {
    auto* callback = static_cast<CallbackRecord*>(record);
    if (GetCurrentThreadId() != callback->mainThread) return 0;
    std::shared_ptr<CallbackRecord> keep = callback->self.lock();
    if (!keep) return 0;
    return Invoke(*keep, arguments, floatRegisters);
}

constexpr BuiltinRow kCallbackBuiltins[] = {
    {u"DLLCALLBACKREGISTER", 3, 3, DllCallbackRegisterBuiltin},
    {u"DLLCALLBACKGETPTR", 1, 1, DllCallbackGetPtrBuiltin},
    {u"DLLCALLBACKFREE", 1, 1, DllCallbackFreeBuiltin},
};

BuiltinFamily CallbackBuiltins() { return kCallbackBuiltins; }

}  // namespace korvex
