// Plug-ins: DLLs that add functions to the language. PluginOpen loads one
// and reads its function list; a call of a name that neither the built-ins
// nor the script define is then looked up in the loaded plug-ins and made
// with the arguments as plug-in value records.
#include <windows.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "interp/builtin_table.h"
#include "interp/evaluator.h"
#include "interp/extension_points.h"
#include "interp/interpreter.h"
#include "platform/win32/wide_text.h"
#include "source/message_ids.h"

namespace korvex {

namespace {

// What a plug-in lists for each of its functions.
struct PluginFunction {
    // FindFunction matches this against the called name without regard to case, while
    // GetProcAddress is given it exactly as listed.
    const char* name;  // also the name of the export that implements it
    int32_t minArgs;
    int32_t maxArgs;
};

// A value handed to or returned by a plug-in function.
struct PluginValue {
    // ReadResult reads any other type as kInt32, and arguments of variant types not handled in
    // PluginArguments go out as kInt32.
    enum Type : int32_t { kInt32 = 1, kInt64 = 2, kDouble = 3, kString = 4, kPointer = 5 };
    int32_t type;
    // Keeps the union at byte 8, so each record is 16 bytes, the stride a plug-in walks the
    // argument array with.
    int32_t padding;
    union {
        int32_t int32;
        int64_t int64;
        double number;
        char* text;
        void* pointer;
    };
};
static_assert(sizeof(PluginFunction) == 16 && sizeof(PluginValue) == 16);

using GetDetails = void(WINAPI*)(int32_t* count, const PluginFunction** list);
using PluginCall = void(WINAPI*)(int32_t argc, PluginValue* args, PluginValue** result, int32_t* error,
                                 int32_t* extended);
using FreeResult = void(WINAPI*)(PluginValue* result);

struct LoadedPlugin {
    HMODULE module = nullptr;  // nullptr: a closed entry, free for the next PluginOpen
    int32_t count = 0;
    // Points into the plug-in's own memory, as KVX_GetPluginDetails reported it, and is valid only
    // while module stays loaded.
    const PluginFunction* functions = nullptr;
};

class PluginTable : public ProcessTable {
public:
    static PluginTable& Of(Interpreter& interp) { return interp.Tables().Get<PluginTable>(); }
    ~PluginTable() override {
        for (LoadedPlugin& plugin : plugins)
            if (plugin.module) FreeLibrary(plugin.module);
    }
    std::vector<LoadedPlugin> plugins;  // in load order
};

// Converts in two passes: the first call returns the size including the terminator, and the second
// fills the buffer. A failed sizing leaves a one-byte buffer holding only the terminator, so the
// result is empty. The resize drops the terminator from the string's length.
std::string AnsiOf(std::u16string_view text) {
    std::wstring wide = platform::WideString(text);
    int size = WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string ansi(static_cast<size_t>(size > 0 ? size : 1), '\0');
    WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, ansi.data(), size, nullptr, nullptr);
    ansi.resize(std::strlen(ansi.c_str()));
    return ansi;
}

// nullptr gives empty text. Otherwise this uses the same two-pass conversion, and the result is
// taken up to its terminator.
Text TextOfAnsi(const char* ansi) {
    if (!ansi) return Text();
    int size = MultiByteToWideChar(CP_ACP, 0, ansi, -1, nullptr, 0);
    std::wstring wide(static_cast<size_t>(size > 0 ? size : 1), L'\0');
    MultiByteToWideChar(CP_ACP, 0, ansi, -1, wide.data(), size);
    return Text(platform::AsUtf16(wide.c_str()));
}

// The plug-in and list entry of a name: plug-ins in load order, entries in
// list order, the first whose name matches without regard to case.
bool FindFunction(const PluginTable& table, const std::string& name, const LoadedPlugin*& plugin,
                  const PluginFunction*& function) {
    // Load order decides ties: a name listed by two plug-ins resolves to the earlier-loaded one.
    // Closed entries have count 0 and match nothing.
    for (const LoadedPlugin& loaded : table.plugins) {
        for (int32_t i = 0; i < loaded.count; ++i) {
            const PluginFunction& entry = loaded.functions[i];
            if (entry.name && lstrcmpiA(entry.name, name.c_str()) == 0) {
                plugin = &loaded;
                function = &entry;
                return true;
            }
        }
    }
    return false;
}

// Plug-in values of the arguments, with the ANSI copies they point to.
class PluginArguments {
public:
    // Each string lives behind its own unique_ptr, so the char* handed to the plug-in keeps its
    // address when texts_ grows. A string moved by reallocation could carry its characters to a
    // new buffer.
    explicit PluginArguments(const ArgumentList& arguments) : values_(arguments.size()) {
        for (size_t i = 0; i < arguments.size(); ++i) {
            const Variant& argument = arguments[i];
            PluginValue& value = values_[i];
            value.int64 = 0;
            switch (argument.Type()) {
                case VariantType::Int64: value.type = PluginValue::kInt64; value.int64 = argument.ToInt64(); break;
                case VariantType::Double: value.type = PluginValue::kDouble; value.number = argument.ToDouble(); break;
                case VariantType::Ptr:
                    value.type = PluginValue::kPointer;
                    value.pointer = reinterpret_cast<void*>(argument.ToPointer());
                    break;
                case VariantType::String:
                    value.type = PluginValue::kString;
                    value.text = texts_.emplace_back(std::make_unique<std::string>(AnsiOf(argument.ToText().view())))->data();
                    break;
                default: value.type = PluginValue::kInt32; value.int32 = argument.ToInt32(); break;
            }
        }
    }
    PluginValue* Values() { return values_.data(); }

private:
    std::vector<PluginValue> values_;
    std::vector<std::unique_ptr<std::string>> texts_;
};

void ReadResult(const PluginValue* returned, Variant& result) {
    // A plug-in that returns no record gives the result 1.
    if (!returned) {
        result.SetInt32(1);
        return;
    }
    switch (returned->type) {
        case PluginValue::kInt64: result.SetInt64(returned->int64); break;
        case PluginValue::kDouble: result.SetDouble(returned->number); break;
        // Copies the text into a Text before KVX_FreeVar may release the record.
        case PluginValue::kString: result.SetText(TextOfAnsi(returned->text)); break;
        case PluginValue::kPointer: result.SetPtr(reinterpret_cast<uint64_t>(returned->pointer)); break;
        default: result.SetInt32(returned->int32); break;
    }
}

// Returns Unknown when no loaded plug-in lists the name or its export is missing, and Failed after
// raising an error. It returns Called once the result is set and position is past the argument
// list.
Resolution CallPlugin(Interpreter& interp, std::span<const Token> tokens, size_t& position, Variant& result) {
    const PluginTable& table = PluginTable::Of(interp);
    const Token& name = TokenAt(tokens, position);
    const LoadedPlugin* plugin = nullptr;
    const PluginFunction* function = nullptr;
    if (table.plugins.empty() || !FindFunction(table, AnsiOf(name.text.view()), plugin, function))
        return Resolution::Unknown;
    auto call = reinterpret_cast<PluginCall>(reinterpret_cast<void*>(GetProcAddress(plugin->module, function->name)));
    if (!call) return Resolution::Unknown;  // listed but not exported: as unknown as any other name
    // These are copied before the arguments are evaluated. Script code run by the arguments may
    // close the plug-in or open another, which can free the DLL holding function or reallocate the
    // vector that plugin points into.
    HMODULE module = plugin->module;
    std::string exportName = function->name;
    int32_t minArgs = function->minArgs, maxArgs = function->maxArgs;
    // Evaluation advances a copy, so position stays on the name unless the call succeeds.
    size_t after = position + 1;
    ArgumentLease lease(interp.Scratch());
    if (!EvaluateArgumentList(interp, tokens, after, lease.List())) return Resolution::Failed;
    int64_t count = static_cast<int64_t>(lease.List().size());
    if (count < minArgs || count > maxArgs) {
        interp.RaiseError(kMsgWrongArgumentCount, name.column);
        return Resolution::Failed;
    }
    // The arguments ran script code, which may have closed the plug-in.
    if (!FindFunction(table, exportName, plugin, function) || plugin->module != module) {
        interp.RaiseError(kMsgUnknownFunction, name.column);
        return Resolution::Failed;
    }
    PluginArguments values(lease.List());
    PluginValue* returned = nullptr;
    int32_t error = 0, extended = 0;
    // error and extended start at 0, so a plug-in that leaves them alone reports no error.
    call(static_cast<int32_t>(count), values.Values(), &returned, &error, &extended);
    ReadResult(returned, result);
    interp.SetErrorValue(error);
    interp.SetExtendedValue(extended);
    // The export is looked up on every call. Without it, or without a returned record, nothing is
    // freed here.
    auto freeResult = reinterpret_cast<FreeResult>(reinterpret_cast<void*>(GetProcAddress(module, "KVX_FreeVar")));
    if (returned && freeResult) freeResult(returned);
    position = after;
    return Resolution::Called;
}

// PluginOpen(filename): the handle (from 0), or -1.
int PluginOpenBuiltin(Interpreter& interp, ArgumentList& arguments, Variant& result) {
    result.SetInt32(-1);
    HMODULE module = LoadLibraryW(platform::WideString(arguments[0].ToText().view()).c_str());
    if (!module) return 0;
    auto details = reinterpret_cast<GetDetails>(reinterpret_cast<void*>(GetProcAddress(module, "KVX_GetPluginDetails")));
    if (!details) {
        FreeLibrary(module);
        return 0;
    }
    LoadedPlugin plugin{module, 0, nullptr};
    details(&plugin.count, &plugin.functions);
    // A negative count or a missing list keeps the plug-in loaded with a handle but no functions.
    if (plugin.count < 0 || !plugin.functions) {
        plugin.count = 0;
        plugin.functions = nullptr;
    }
    std::vector<LoadedPlugin>& plugins = PluginTable::Of(interp).plugins;
    // Reuses the first closed slot: with handles 0, 1 and 2 open and 1 closed, the next PluginOpen
    // returns 1.
    size_t slot = 0;
    while (slot < plugins.size() && plugins[slot].module) ++slot;
    if (slot == plugins.size()) plugins.emplace_back();
    plugins[slot] = plugin;
    result.SetInt32(static_cast<int32_t>(slot));
    return 0;
}

// PluginClose(handle): True when it named a loaded plug-in.
int PluginCloseBuiltin(Interpreter& interp, ArgumentList& arguments, Variant& result) {
    std::vector<LoadedPlugin>& plugins = PluginTable::Of(interp).plugins;
    int64_t handle = arguments[0].ToInt64();
    // Out-of-range handles and already closed slots give False without touching the table.
    bool open = handle >= 0 && handle < static_cast<int64_t>(plugins.size()) && plugins[handle].module;
    if (open) {
        FreeLibrary(plugins[handle].module);
        // The empty entry has a null module and count 0, so PluginOpen may reuse it and
        // FindFunction skips it.
        plugins[handle] = LoadedPlugin{};
    }
    result.SetBool(open);
    return 0;
}

constexpr BuiltinRow kPluginBuiltins[] = {
    {u"PLUGINOPEN", 1, 1, PluginOpenBuiltin},
    {u"PLUGINCLOSE", 1, 1, PluginCloseBuiltin},
};

}  // namespace

BuiltinFamily PluginBuiltins() { return kPluginBuiltins; }

// Plug-in functions are found only once CallPlugin is registered as a resolver.
void InstallPlugins(Interpreter& interp) { interp.AddFunctionResolver(CallPlugin); }

}  // namespace korvex
