/*
 * Calls methods of any COM interface by vtable slot, from a text description of their names and
 * native types, through an IDispatch the script can use. ObjCreateInterfaceBuiltin gets the target
 * interface from a class name, an Object or a pointer, optionally queries it for an IID, then
 * parses the description into DescribedMethods held by a DescribedInterface. That object's Invoke
 * turns each dispatch argument into native words with NativeArguments, calls the slot through
 * DispCallFunc, and reads results returned by pointer back into values. DescribedOutTypes lets an
 * Object ask a DescribedInterface which parameters are plain by-reference types, so it can hand
 * them typed storage.
 */
#include "interop/com_interface.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <optional>
#include <string>

#include "interop/com_error.h"
#include "interop/com_object.h"
#include "interop/own_dispatch.h"
#include "platform/win32/wide_text.h"

namespace korvex {

namespace {

// Answered only by our own described interfaces, so that an Object can ask
// one for the by-reference parameters of its methods.
constexpr IID kDescribedInterface = {0x6b6f7276, 0x6578, 0x4449, {0x9c, 0x10, 0x4e, 0x41, 0x54, 0x49, 0x56, 0x45}};

// Plain values go by their VARTYPE. Ansi and Wide are passed as pointers to converted text. Struct
// is passed as the tagged word vector's address or its words. Clsid is passed as a pointer to a
// GUID.
enum class TypeKind : uint8_t { Plain, Ansi, Wide, Struct, Clsid };

// byRef is set by a trailing '*' or '^' on the written type.
struct DescribedType {
    VARTYPE vt = VT_EMPTY;
    TypeKind kind = TypeKind::Plain;
    bool byRef = false;
};

struct DescribedMethod {
    std::wstring name;
    DescribedType result;
    // cdeclCall selects CC_CDECL instead of CC_STDCALL in DispCallFunc.
    bool cdeclCall = false;
    std::vector<DescribedType> parameters;
};

struct TypeName {
    const wchar_t* name;
    VARTYPE vt;
    TypeKind kind;
};

// ParseType looks these names up case-insensitively. Pointer-sized names such as ptr, hwnd and
// lparam map to the 64-bit VT_UI8 or VT_I8. none (VT_EMPTY) is accepted only as a return type.
constexpr TypeName kTypeNames[] = {
    {L"none", VT_EMPTY, TypeKind::Plain},      {L"byte", VT_UI1, TypeKind::Plain},
    {L"boolean", VT_BOOL, TypeKind::Plain},    {L"bool", VT_BOOL, TypeKind::Plain},
    {L"short", VT_I2, TypeKind::Plain},        {L"ushort", VT_UI2, TypeKind::Plain},
    {L"word", VT_UI2, TypeKind::Plain},        {L"dword", VT_UI4, TypeKind::Plain},
    {L"ulong", VT_UI4, TypeKind::Plain},       {L"uint", VT_UI4, TypeKind::Plain},
    {L"long", VT_I4, TypeKind::Plain},         {L"int", VT_I4, TypeKind::Plain},
    {L"variant", VT_VARIANT, TypeKind::Plain}, {L"int64", VT_I8, TypeKind::Plain},
    {L"uint64", VT_UI8, TypeKind::Plain},      {L"float", VT_R4, TypeKind::Plain},
    {L"double", VT_R8, TypeKind::Plain},       {L"hresult", VT_I4, TypeKind::Plain},
    {L"str", VT_LPSTR, TypeKind::Ansi},        {L"wstr", VT_LPWSTR, TypeKind::Wide},
    {L"bstr", VT_BSTR, TypeKind::Plain},       {L"ptr", VT_UI8, TypeKind::Plain},
    {L"handle", VT_UI8, TypeKind::Plain},      {L"hwnd", VT_UI8, TypeKind::Plain},
    {L"int_ptr", VT_I8, TypeKind::Plain},      {L"long_ptr", VT_I8, TypeKind::Plain},
    {L"lresult", VT_I8, TypeKind::Plain},      {L"lparam", VT_I8, TypeKind::Plain},
    {L"uint_ptr", VT_UI8, TypeKind::Plain},    {L"ulong_ptr", VT_UI8, TypeKind::Plain},
    {L"dword_ptr", VT_UI8, TypeKind::Plain},   {L"wparam", VT_UI8, TypeKind::Plain},
    {L"idispatch", VT_DISPATCH, TypeKind::Plain}, {L"object", VT_DISPATCH, TypeKind::Plain},
    {L"struct", VT_ARRAY | VT_UI8, TypeKind::Struct}, {L"clsid", VT_CLSID, TypeKind::Clsid},
};

// Only spaces and tabs are trimmed; all-blank text gives the empty string.
std::wstring Trim(std::wstring_view text) {
    size_t first = text.find_first_not_of(L" \t");
    if (first == std::wstring_view::npos) return {};
    size_t last = text.find_last_not_of(L" \t");
    return std::wstring(text.substr(first, last - first + 1));
}

std::optional<DescribedType> ParseType(std::wstring_view written) {
    std::wstring text = Trim(written);
    DescribedType type;
    // "int*" or "int ^" becomes VT_I4 with byRef set. The marker is stripped and the rest trimmed
    // again before the lookup.
    if (!text.empty() && (text.back() == L'*' || text.back() == L'^')) {
        type.byRef = true;
        text = Trim(std::wstring_view(text).substr(0, text.size() - 1));
    }
    for (const TypeName& name : kTypeNames) {
        if (lstrcmpiW(name.name, text.c_str()) == 0) {
            type.vt = name.vt;
            type.kind = name.kind;
            return type;
        }
    }
    // An unknown name fails, and so does the empty one.
    return std::nullopt;
}

// One method: "Name ReturnType(ParamType;ParamType;...)"; the return type
// may end in ":cdecl".
std::optional<DescribedMethod> ParseMethod(std::wstring_view text) {
    // Example "Add long:cdecl(int;int*)" gives the name Add, the return "long:cdecl" and the
    // parameter list "int;int*". Text with no '(', or not ending in ')', fails.
    size_t open = text.find(L'(');
    if (open == std::wstring_view::npos || text.back() != L')') return std::nullopt;
    std::wstring head = Trim(text.substr(0, open));
    size_t space = head.find_first_of(L" \t");
    // A space or tab must separate the name from the return type, so "Add(int)" fails.
    if (space == std::wstring::npos) return std::nullopt;
    DescribedMethod method;
    method.name = head.substr(0, space);
    std::wstring returned = Trim(std::wstring_view(head).substr(space));
    // Anything after ':' other than cdecl fails the method.
    if (size_t colon = returned.find(L':'); colon != std::wstring::npos) {
        if (lstrcmpiW(Trim(std::wstring_view(returned).substr(colon + 1)).c_str(), L"cdecl") != 0) return std::nullopt;
        method.cdeclCall = true;
        returned = returned.substr(0, colon);
    }
    std::optional<DescribedType> result = ParseType(returned);
    if (!result) return std::nullopt;
    method.result = *result;
    // The list lies between the first '(' and the final ')'. An empty or blank list gives a method
    // with no parameters.
    std::wstring_view list = text.substr(open + 1, text.size() - open - 2);
    if (Trim(list).empty()) return method;
    for (size_t start = 0;;) {
        size_t end = list.find(L';', start);
        std::optional<DescribedType> parameter = ParseType(list.substr(start, end - start));
        // Each ';'-separated piece must be a known type other than none. An empty piece, as in
        // "int;;int", fails the method.
        if (!parameter || parameter->vt == VT_EMPTY) return std::nullopt;
        method.parameters.push_back(*parameter);
        if (end == std::wstring_view::npos) return method;
        start = end + 1;
    }
}

// The methods in vtable order; separators ';' inside a parameter list
// belong to it.
std::optional<std::vector<DescribedMethod>> ParseDescription(std::wstring_view text) {
    std::vector<DescribedMethod> methods;
    size_t start = 0;
    int depth = 0;
    // The position one past the end reads as ';', so the last method is flushed. depth counts
    // parentheses, so a ';' within "(int;int)" does not split. Empty pieces, such as one after a
    // trailing ';', are skipped, and one bad method fails the whole description.
    for (size_t i = 0; i <= text.size(); ++i) {
        wchar_t unit = i < text.size() ? text[i] : L';';
        if (unit == L'(') ++depth;
        if (unit == L')') --depth;
        if (unit != L';' || depth > 0) continue;
        std::wstring method = Trim(text.substr(start, i - start));
        start = i + 1;
        if (method.empty()) continue;
        std::optional<DescribedMethod> parsed = ParseMethod(method);
        if (!parsed) return std::nullopt;
        methods.push_back(std::move(*parsed));
    }
    return methods;
}

// The words of a structure passed as a tagged vector: its address and its
// data. False for any other value.
bool StructWords(const VARIANT& value, uint64_t& address, std::vector<uint64_t>& data) {
    // Only a one-dimensional VT_UI8 array qualifies.
    if (value.vt != (VT_ARRAY | VT_UI8) || !value.parray || SafeArrayGetDim(value.parray) != 1) return false;
    LONG lower = 0, upper = -1;
    SafeArrayGetLBound(value.parray, 1, &lower);
    SafeArrayGetUBound(value.parray, 1, &upper);
    LONG count = upper - lower + 1;
    auto* words = static_cast<const uint64_t*>(value.parray->pvData);
    // The vector needs at least three words, the first being the eight-byte tag. The second word
    // is the structure's address. The words after it, up to but not including the last, are its
    // data.
    if (count < 3 || std::memcmp(words, "crts\0\0\0\0", 8) != 0) return false;
    address = words[1];
    data.assign(words + 2, words + count - 1);
    return true;
}

// A method's arguments in native form, with the storage they point to.
class NativeArguments {
public:
    // Adds one argument; a failure is the HRESULT Invoke answers.
    HRESULT Add(const DescribedType& type, VARIANT& given) {
        VARIANT* value = &given;
        while (value->vt == (VT_VARIANT | VT_BYREF) && value->pvarVal) value = value->pvarVal;
        switch (type.kind) {
            case TypeKind::Struct: {
                uint64_t address;
                std::vector<uint64_t> words;
                if (!StructWords(*value, address, words)) return DISP_E_BADVARTYPE;
                // A by-reference structure passes its address. By value, each data word becomes
                // one native argument, so a 3-word structure adds 3 arguments.
                if (type.byRef) return Word(address);
                for (uint64_t word : words) Word(word);
                return S_OK;
            }
            case TypeKind::Clsid: {
                // The GUID lives in guids_, so the pointer passed stays valid until the call ends.
                // It is read from a structure's address, or else parsed from text such as a braced
                // CLSID string.
                GUID& guid = guids_.emplace_back();
                uint64_t address;
                std::vector<uint64_t> words;
                if (StructWords(*value, address, words)) {
                    std::memcpy(&guid, reinterpret_cast<const void*>(address), sizeof guid);
                } else {
                    VARIANT text;
                    VariantInit(&text);
                    if (FAILED(VariantChangeType(&text, value, 0, VT_BSTR))) return DISP_E_TYPEMISMATCH;
                    HRESULT parsed = CLSIDFromString(text.bstrVal, &guid);
                    VariantClear(&text);
                    if (FAILED(parsed)) return DISP_E_TYPEMISMATCH;
                }
                return Word(reinterpret_cast<uint64_t>(&guid));
            }
            case TypeKind::Ansi:
            case TypeKind::Wide: {
                VARIANT text;
                VariantInit(&text);
                if (FAILED(VariantChangeType(&text, value, 0, VT_BSTR))) return DISP_E_TYPEMISMATCH;
                // Text is first converted to a BSTR. Wide passes a pointer into a copy kept in
                // wides_; Ansi converts the text with the ANSI code page into ansis_.
                std::wstring wide(text.bstrVal, SysStringLen(text.bstrVal));
                VariantClear(&text);
                if (type.kind == TypeKind::Wide) return Word(reinterpret_cast<uint64_t>(wides_.emplace_back(wide).data()));
                // size counts the terminating zero. std::max(size, 1) keeps a buffer of at least
                // one zero byte when the conversion reports 0.
                int size = WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
                std::string& ansi = ansis_.emplace_back(static_cast<size_t>(std::max(size, 1)), '\0');
                WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, ansi.data(), size, nullptr, nullptr);
                return Word(reinterpret_cast<uint64_t>(ansi.data()));
            }
            case TypeKind::Plain: break;
        }
        if (type.byRef) {
            // Our Objects hand by-reference parameters storage of the declared type.
            if ((value->vt & VT_BYREF) && (value->vt & VT_TYPEMASK) == type.vt) return Word(reinterpret_cast<uint64_t>(value->byref));
            // Otherwise the value is converted into a temporary and the address of its union is
            // passed. Every member of the union starts where llVal does, so the converted data
            // sits at that address.
            VARIANT& temporary = Storage();
            if (FAILED(VariantChangeType(&temporary, value, 0, type.vt))) return DISP_E_TYPEMISMATCH;
            return Word(reinterpret_cast<uint64_t>(&temporary.llVal));
        }
        VARIANT& converted = Storage();
        // A variant parameter gets a dereferenced copy of the whole value. Any other type is
        // converted to the declared VARTYPE, and the converted VARIANT is passed with that type.
        HRESULT changed = type.vt == VT_VARIANT ? VariantCopyInd(&converted, value)
                                                : VariantChangeType(&converted, value, 0, type.vt);
        if (FAILED(changed)) return DISP_E_TYPEMISMATCH;
        types_.push_back(type.vt);
        pointers_.push_back(&converted);
        return S_OK;
    }

    // slot is the vtable index, and DispCallFunc receives its byte offset, slot times the pointer
    // size. types_ and pointers_ are parallel vectors with one entry per native argument.
    HRESULT Call(void* instance, size_t slot, bool cdeclCall, VARTYPE resultType, VARIANT& result) {
        return DispCallFunc(instance, slot * sizeof(void*), cdeclCall ? CC_CDECL : CC_STDCALL, resultType,
                            static_cast<UINT>(types_.size()), types_.data(), pointers_.data(), &result);
    }

    // Clears every converted value once the call is over, releasing any BSTR or interface it
    // holds.
    ~NativeArguments() {
        for (VARIANT& value : storage_) VariantClear(&value);
    }

private:
    // Each word is passed as a VT_UI8 argument, whether it is a pointer or a structure word.
    HRESULT Word(uint64_t word) {
        VARIANT& value = Storage();
        value.vt = VT_UI8;
        value.ullVal = word;
        types_.push_back(VT_UI8);
        pointers_.push_back(&value);
        return S_OK;
    }
    VARIANT& Storage() {
        VARIANT& value = storage_.emplace_back();
        VariantInit(&value);
        return value;
    }

    // Deques: their elements never move while more are added.
    std::deque<VARIANT> storage_;
    std::deque<std::string> ansis_;
    std::deque<std::wstring> wides_;
    std::deque<GUID> guids_;
    std::vector<VARTYPE> types_;
    std::vector<VARIANTARG*> pointers_;
};

// A result fetched as a pointer becomes the value it designates.
void ReadPointedResult(const DescribedType& type, VARIANT& result) {
    // DispCallFunc returned the pointer as VT_UI8. result is reset before it is filled with the
    // value pointed to.
    auto* pointer = reinterpret_cast<void*>(result.ullVal);
    VariantInit(&result);
    if (!pointer) return;  // the empty String
    switch (type.kind) {
        // The ANSI text is converted to wide text and returned as a BSTR.
        case TypeKind::Ansi: {
            int size = MultiByteToWideChar(CP_ACP, 0, static_cast<const char*>(pointer), -1, nullptr, 0);
            std::wstring wide(static_cast<size_t>(std::max(size, 1)), L'\0');
            MultiByteToWideChar(CP_ACP, 0, static_cast<const char*>(pointer), -1, wide.data(), size);
            result.vt = VT_BSTR;
            result.bstrVal = SysAllocString(wide.c_str());
            return;
        }
        case TypeKind::Wide:
            result.vt = VT_BSTR;
            result.bstrVal = SysAllocString(static_cast<const wchar_t*>(pointer));
            return;
        case TypeKind::Clsid: {
            wchar_t text[40];
            // A GUID's braced text needs 39 characters including its terminator, which fits within
            // the 40 allowed.
            StringFromGUID2(*static_cast<const GUID*>(pointer), text, 40);
            result.vt = VT_BSTR;
            result.bstrVal = SysAllocString(text);
            return;
        }
        default: {
            // Any other type is read by building a by-reference view of the declared type over the
            // pointer, then copying the value out.
            VARIANT view;
            view.vt = static_cast<VARTYPE>(type.vt | VT_BYREF);
            view.byref = pointer;
            VariantCopyInd(&result, &view);
            return;
        }
    }
}

class DescribedInterface final : public OwnDispatch {
public:
    // With standardFirst set, the first three vtable slots, those of IUnknown, are skipped, so the
    // described methods start at slot 3.
    DescribedInterface(IUnknown* target, std::vector<DescribedMethod> methods, bool standardFirst)
        : target_(target), methods_(std::move(methods)), firstSlot_(standardFirst ? 3 : 0) {}
    ~DescribedInterface() override { target_->Release(); }

    const DescribedMethod* MethodOf(DISPID id) const {
        // DISPIDs start at firstSlot_ + 1. With firstSlot_ 3, DISPID 4 is the first method, at
        // slot 3. A DISPID of 0 or less, or one beyond the list, gives nullptr.
        size_t index = static_cast<size_t>(id) - firstSlot_ - 1;
        return id > 0 && index < methods_.size() ? &methods_[index] : nullptr;
    }

    // DescribedOutTypes recognises this class because it answers kDescribedInterface.
    bool AlsoAnswers(REFIID iid) const override { return IsEqualIID(iid, kDescribedInterface); }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
        for (UINT i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
        for (size_t m = 0; m < methods_.size(); ++m) {
            // Only names[0] is matched, case-insensitively, against the method names.
            if (count >= 1 && lstrcmpiW(names[0], methods_[m].name.c_str()) == 0) {
                ids[0] = static_cast<DISPID>(m + firstSlot_ + 1);
                return S_OK;
            }
        }
        return DISP_E_UNKNOWNNAME;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD kind, DISPPARAMS* parameters, VARIANT* result,
                                     EXCEPINFO*, UINT*) override {
        UINT count = parameters ? parameters->cArgs : 0;
        VARIANT value;
        VariantInit(&value);
        // DISPID 0, read with no arguments, gives the target interface pointer as a number.
        if (id == 0) {
            if (kind & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) return DISP_E_MEMBERNOTFOUND;
            if (count != 0) return DISP_E_BADPARAMCOUNT;
            value.vt = VT_UI8;
            value.ullVal = reinterpret_cast<uint64_t>(target_);
        } else {
            const DescribedMethod* method = MethodOf(id);
            if (!method) return DISP_E_MEMBERNOTFOUND;
            if (count != method->parameters.size()) return DISP_E_BADPARAMCOUNT;
            NativeArguments arguments;
            for (UINT i = 0; i < count; ++i) {
                // rgvarg holds the arguments last first, so index count - 1 - i is the i-th
                // declared parameter.
                HRESULT added = arguments.Add(method->parameters[i], parameters->rgvarg[count - 1 - i]);
                if (FAILED(added)) return added;
            }
            const DescribedType& returned = method->result;
            // By-reference results, and results of kinds other than Plain, come back as a
            // pointer-sized VT_UI8. ReadPointedResult then reads the value they point to.
            bool throughPointer = returned.byRef || returned.kind != TypeKind::Plain;
            VARTYPE resultType = throughPointer ? VARTYPE{VT_UI8} : returned.vt;
            // The vtable slot is the DISPID minus one, so DISPID 4 calls slot 3.
            HRESULT called = arguments.Call(target_, static_cast<size_t>(id) - 1, method->cdeclCall, resultType, value);
            if (FAILED(called)) return called;
            if (throughPointer) ReadPointedResult(returned, value);
        }
        // When no result is wanted, the value is cleared so nothing leaks.
        if (result) *result = value;
        else VariantClear(&value);
        return S_OK;
    }

private:
    // target_ holds one reference, taken over from the caller and released in the destructor.
    IUnknown* target_;
    std::vector<DescribedMethod> methods_;
    size_t firstSlot_;
};

// The interface the first argument names: a new object of a class, an
// Object's interface, or an interface pointer. nullptr after a report.
IUnknown* TargetOf(Interpreter& interp, const Variant& given) {
    IUnknown* unknown = nullptr;
    // A String is tried first as a ProgID, then as a CLSID string. A match creates a new instance;
    // a failed creation is reported and gives nullptr. A String that names no class falls through
    // to the checks below.
    if (given.Type() == VariantType::String) {
        std::wstring name = platform::WideString(given.ToText().view());
        CLSID clsid;
        if (SUCCEEDED(CLSIDFromProgID(name.c_str(), &clsid)) || SUCCEEDED(CLSIDFromString(name.c_str(), &clsid))) {
            if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IUnknown, reinterpret_cast<void**>(&unknown))))
                ReportComError(interp, 1, u"Failed to create object");
            return unknown;
        }
    }
    const VARIANT* held = ComObject::HeldBy(given);
    // An Object gives its held interface only when it holds VT_DISPATCH or VT_UNKNOWN. Any other
    // value is taken as a raw pointer.
    if (held) unknown = held->vt == VT_DISPATCH || held->vt == VT_UNKNOWN ? held->punkVal : nullptr;
    else unknown = reinterpret_cast<IUnknown*>(given.ToPointer());
    if (!unknown) {
        ReportComError(interp, 3, u"NULL Pointer assignment");
        return nullptr;
    }
    // The caller receives its own reference.
    unknown->AddRef();
    return unknown;
}

}  // namespace

int ObjCreateInterfaceBuiltin(Interpreter& interp, ArgumentList& arguments, Variant& result) {
    result.SetInt32(0);
    IUnknown* target = TargetOf(interp, arguments[0]);
    if (!target) return 0;
    // A fourth argument that is given and false skips QueryInterface. By default the IID in the
    // second argument is queried and the original reference released.
    bool query = !Given(arguments, 3) || arguments[3].IsTrue();
    if (query) {
        IID iid;
        if (FAILED(IIDFromString(platform::WideString(arguments[1].ToText().view()).c_str(), &iid))) {
            target->Release();
            ReportComError(interp, 2, u"Invalid parameter");
            return 0;
        }
        IUnknown* asked = nullptr;
        HRESULT found = target->QueryInterface(iid, reinterpret_cast<void**>(&asked));
        target->Release();
        if (FAILED(found) || !asked) {
            ReportComError(interp, 1, u"Failed to create object");
            return 0;
        }
        target = asked;
    }
    // Without a description, the result wraps the interface itself as VT_UNKNOWN.
    if (!Given(arguments, 2) || arguments[2].ToText().empty()) {
        interp.SetErrorValue(0);
        result.SetObject(ComObject::Adopt(target, VT_UNKNOWN));
        return 0;
    }
    std::wstring description = platform::WideString(arguments[2].ToText().view());
    std::optional<std::vector<DescribedMethod>> methods = ParseDescription(description);
    if (!methods) {
        target->Release();
        ReportComError(interp, 2, u"Invalid parameter");
        return 0;
    }
    interp.SetErrorValue(0);
    // The DescribedInterface takes over target's reference. query also decides whether it skips
    // the IUnknown slots.
    result.SetObject(ComObject::Adopt(new DescribedInterface(target, std::move(*methods), query)));
    return 0;
}

// Fills outTypes with one entry per parameter of the method at id: the VARTYPE of each
// by-reference Plain parameter, and VT_EMPTY for every other parameter. Returns true whenever the
// object is a described interface, even when id names no method.
bool DescribedOutTypes(IDispatch* dispatch, DISPID id, std::vector<VARTYPE>& outTypes) {
    IUnknown* described = nullptr;
    if (FAILED(dispatch->QueryInterface(kDescribedInterface, reinterpret_cast<void**>(&described)))) return false;
    // The cast relies on only DescribedInterface answering kDescribedInterface.
    auto* self = static_cast<DescribedInterface*>(static_cast<IDispatch*>(described));
    if (const DescribedMethod* method = self->MethodOf(id)) {
        for (const DescribedType& parameter : method->parameters) {
            bool plain = parameter.byRef && parameter.kind == TypeKind::Plain;
            outTypes.push_back(plain ? parameter.vt : VARTYPE{VT_EMPTY});
        }
    }
    described->Release();
    return true;
}

}  // namespace korvex
