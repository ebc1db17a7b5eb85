// A plug-in for the plug-in tests: a few functions that show how arguments
// arrive and how results, @error and @extended go back.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace {

// One entry of the list KVX_GetPluginDetails hands out: the exported function name and the fewest
// and most arguments it accepts.
struct PluginFunction {
    const char* name;
    int32_t minArgs;
    int32_t maxArgs;
};

// A value crossing the plug-in boundary; type picks the union member read, 1 int32, 2 int64, 3
// number, 4 text, 5 pointer, as PlugDescribe and KVX_FreeVar read them.
struct PluginValue {
    int32_t type;
    int32_t padding;
    union {
        int32_t int32;
        int64_t int64;
        double number;
        char* text;
        void* pointer;
    };
};

// PlugMissing is listed but not exported.
const PluginFunction kFunctions[] = {
    {"PlugDescribe", 0, 8}, {"PlugEcho", 1, 1}, {"PlugNull", 0, 0},    {"PlugFail", 0, 0},
    {"PlugNullText", 0, 0}, {"PlugWho", 0, 0},  {"PlugMissing", 0, 0},
};

// Results are calloc blocks, so every member starts zeroed; KVX_FreeVar releases them with free.
PluginValue* NewValue(int32_t type) {
    auto* value = static_cast<PluginValue*>(std::calloc(1, sizeof(PluginValue)));
    value->type = type;
    return value;
}

// Text in a result is its own malloc copy, freed by KVX_FreeVar when the type is 4.
char* Copy(const char* text) {
    char* copy = static_cast<char*>(std::malloc(std::strlen(text) + 1));
    std::strcpy(copy, text);
    return copy;
}

}  // namespace

extern "C" {

// KORVEX_PLUGIN_LIST=negative or =null gives a broken list, as a faulty plug-in might.
__declspec(dllexport) void WINAPI KVX_GetPluginDetails(int32_t* count, const PluginFunction** list) {
    // Starts empty so that an unset variable matches neither mode and the full list goes back.
    char mode[16] = "";
    GetEnvironmentVariableA("KORVEX_PLUGIN_LIST", mode, sizeof mode);
    *count = std::strcmp(mode, "negative") == 0 ? -1 : static_cast<int32_t>(std::size(kFunctions));
    *list = std::strcmp(mode, "null") == 0 ? nullptr : kFunctions;
}

// The type and value of every argument, as text.
__declspec(dllexport) void WINAPI PlugDescribe(int32_t argc, PluginValue* args, PluginValue** result, int32_t*,
                                               int32_t*) {
    // For arguments 1:5 and text "hi" the result is "1:5 4:hi"; with no arguments it is an empty
    // string.
    char text[512] = "";
    for (int32_t i = 0; i < argc; ++i) {
        char one[96];
        switch (args[i].type) {
            case 1: std::snprintf(one, sizeof one, "1:%d", args[i].int32); break;
            case 2: std::snprintf(one, sizeof one, "2:%lld", static_cast<long long>(args[i].int64)); break;
            case 3: std::snprintf(one, sizeof one, "3:%g", args[i].number); break;
            case 4: std::snprintf(one, sizeof one, "4:%s", args[i].text); break;
            case 5: std::snprintf(one, sizeof one, "5:%p", args[i].pointer); break;
            default: std::snprintf(one, sizeof one, "?"); break;
        }
        if (i) std::strcat(text, " ");
        std::strcat(text, one);
    }
    *result = NewValue(4);
    (*result)->text = Copy(text);
}

__declspec(dllexport) void WINAPI PlugEcho(int32_t, PluginValue* args, PluginValue** result, int32_t*, int32_t*) {
    *result = NewValue(args[0].type);
    (*result)->int64 = args[0].int64;
    // Copying int64 moves all eight union bytes, which for text would share the caller's pointer;
    // an owned copy replaces it so each side frees its own.
    if (args[0].type == 4) (*result)->text = Copy(args[0].text);
}

// Sets no result, leaving *result as the caller had it.
__declspec(dllexport) void WINAPI PlugNull(int32_t, PluginValue*, PluginValue**, int32_t*, int32_t*) {}

// The only function here that writes through the two trailing pointers.
__declspec(dllexport) void WINAPI PlugFail(int32_t, PluginValue*, PluginValue** result, int32_t* error,
                                           int32_t* extended) {
    *error = 7;
    *extended = -9;
    *result = NewValue(1);
    (*result)->int32 = 5;
}

// The text pointer stays null from calloc, so KVX_FreeVar hands null to free.
__declspec(dllexport) void WINAPI PlugNullText(int32_t, PluginValue*, PluginValue** result, int32_t*, int32_t*) {
    *result = NewValue(4);
}

// The file name of this copy of the plug-in.
__declspec(dllexport) void WINAPI PlugWho(int32_t, PluginValue*, PluginValue** result, int32_t*, int32_t*) {
    // Looks up the module holding PlugWho rather than the process, so each loaded copy reports its
    // own file; the refcount flag leaves no reference to release.
    HMODULE self = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&PlugWho), &self);
    char path[MAX_PATH] = "";
    GetModuleFileNameA(self, path, MAX_PATH);
    // Keeps what follows the last backslash; a path without one is used whole.
    const char* name = std::strrchr(path, '\\');
    *result = NewValue(4);
    (*result)->text = Copy(name ? name + 1 : path);
}

__declspec(dllexport) void WINAPI KVX_FreeVar(PluginValue* result) {
    if (result->type == 4) std::free(result->text);
    std::free(result);
}

}  // extern "C"
