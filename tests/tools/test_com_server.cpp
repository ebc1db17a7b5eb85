// An in-process COM server for the COM cases, registered by the script
// through DllRegisterServer. One class, "Korvex.TestServer": a dispatch
// interface with type information built at run time (out-parameters, arrays
// placed by subscript, a put-by-reference-only property), an event
// interface served through a connection point, and a raw vtable interface
// for ObjCreateInterface.
#include <windows.h>

#include <ocidl.h>
#include <olectl.h>
#include <oleauto.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// These identifiers share all bytes but the last and name, in order, the library, the dispatch
// interface, the event interface, the class and the raw interface.
constexpr GUID kLibraryId = {0x6b6f7276, 0x0001, 0x4b00, {0x90, 0, 0, 0, 0, 0, 0, 1}};
constexpr GUID kTestIid = {0x6b6f7276, 0x0001, 0x4b00, {0x90, 0, 0, 0, 0, 0, 0, 2}};
constexpr GUID kEventsIid = {0x6b6f7276, 0x0001, 0x4b00, {0x90, 0, 0, 0, 0, 0, 0, 3}};
constexpr GUID kClassId = {0x6b6f7276, 0x0001, 0x4b00, {0x90, 0, 0, 0, 0, 0, 0, 4}};
constexpr GUID kRawIid = {0x6b6f7276, 0x0001, 0x4b00, {0x90, 0, 0, 0, 0, 0, 0, 5}};
// Passed to LoadRegTypeLib as version 2.0; the IDispatch type information taken from it becomes
// the base of both dispatch interfaces.
constexpr GUID kStdOle = {0x00020430, 0, 0, {0xc0, 0, 0, 0, 0, 0, 0, 0x46}};
constexpr const wchar_t* kProgId = L"Korvex.TestServer";

// Set by DllMain and read by DllRegisterServer for the path written under InprocServer32.
HMODULE g_module = nullptr;
// Filled once by Library() and returned from then on; it stays null while building fails, so the
// next call tries again.
ITypeLib* g_library = nullptr;

// ---- the type library, built in memory ----

struct Parameter {
    const wchar_t* name;
    VARTYPE type;
    bool pointer;  // declared as a pointer to `type`
    // PARAMFLAG bits, copied unchanged into the parameter's wParamFlags.
    USHORT flags;
};

// id becomes the function's memid and must match the DISPID that Invoke switches on; returns is
// the return VARTYPE.
struct Method {
    DISPID id;
    const wchar_t* name;
    VARTYPE returns;
    std::vector<Parameter> parameters;
};

// Every pointer parameter points at one of these two descriptions.
TYPEDESC g_pointee[] = {{{nullptr}, VT_VARIANT}, {{nullptr}, VT_I4}};

// Any type other than VT_VARIANT is described as a pointer to VT_I4, which covers Swap's argument
// b.
TYPEDESC* Pointee(VARTYPE type) { return type == VT_VARIANT ? &g_pointee[0] : &g_pointee[1]; }

// Returns null if the query fails; otherwise the caller holds an added reference and must Release
// it.
ITypeInfo* AsInfo(ICreateTypeInfo* created) {
    ITypeInfo* info = nullptr;
    created->QueryInterface(IID_ITypeInfo, reinterpret_cast<void**>(&info));
    return info;
}

// Each method's position in the vector becomes its function index, and base becomes implemented
// type 0. The caller owns the returned ICreateTypeInfo.
ICreateTypeInfo* DispatchInterface(ICreateTypeLib2* library, const wchar_t* name, const GUID& iid, ITypeInfo* base,
                                   const std::vector<Method>& methods) {
    ICreateTypeInfo* created = nullptr;
    library->CreateTypeInfo(const_cast<LPOLESTR>(name), TKIND_DISPATCH, &created);
    created->SetGuid(iid);
    HREFTYPE reference;
    created->AddRefTypeInfo(base, &reference);
    created->AddImplType(0, reference);
    for (UINT index = 0; index < methods.size(); ++index) {
        const Method& method = methods[index];
        std::vector<ELEMDESC> parameters(method.parameters.size());
        // SetFuncAndParamNames wants the function name first and then one name per parameter, so
        // the count is parameters + 1.
        std::vector<LPOLESTR> names{const_cast<LPOLESTR>(method.name)};
        for (size_t p = 0; p < parameters.size(); ++p) {
            const Parameter& parameter = method.parameters[p];
            ELEMDESC& element = parameters[p];
            // Zeroed so the union and paramdesc fields that are not set below hold no leftovers.
            element = {};
            if (parameter.pointer) {
                element.tdesc.vt = VT_PTR;
                element.tdesc.lptdesc = Pointee(parameter.type);
            } else {
                element.tdesc.vt = parameter.type;
            }
            element.paramdesc.wParamFlags = parameter.flags;
            names.push_back(const_cast<LPOLESTR>(parameter.name));
        }
        FUNCDESC function{};
        function.memid = method.id;
        function.funckind = FUNC_DISPATCH;
        function.invkind = INVOKE_FUNC;
        function.callconv = CC_STDCALL;
        function.cParams = static_cast<SHORT>(parameters.size());
        function.lprgelemdescParam = parameters.data();
        function.elemdescFunc.tdesc.vt = method.returns;
        created->AddFuncDesc(index, &function);
        created->SetFuncAndParamNames(index, names.data(), static_cast<UINT>(names.size()));
    }
    // LayOut completes the type; the coclass below refers to it through AsInfo.
    created->LayOut();
    return created;
}

// The ids run 1 to 7 in this order; GetIDsOfNames derives each one as its name's index + 1, so
// both lists must keep the same order.
enum : DISPID { kFire = 1, kSwap, kGrid, kDescribe, kBig, kFireMany, kTarget };

ITypeLib* Library() {
    if (g_library) return g_library;
    ICreateTypeLib2* library = nullptr;
    // SYS_WIN64 describes a 64-bit layout.
    if (FAILED(CreateTypeLib2(SYS_WIN64, const_cast<LPOLESTR>(L"korvex_test.tlb"), &library))) return nullptr;
    library->SetGuid(kLibraryId);
    library->SetName(const_cast<LPOLESTR>(L"KorvexTest"));
    library->SetVersion(1, 0);
    library->SetLcid(LOCALE_NEUTRAL);
    ITypeLib* standard = nullptr;
    ITypeInfo* dispatch = nullptr;
    if (FAILED(LoadRegTypeLib(kStdOle, 2, 0, LOCALE_NEUTRAL, &standard)) ||
        FAILED(standard->GetTypeInfoOfGuid(IID_IDispatch, &dispatch)))
        return nullptr;
    // In Swap, a is in-out, b is out only and c is in only, although Invoke writes to c as well.
    const USHORT in = PARAMFLAG_FIN, out = PARAMFLAG_FOUT;
    ICreateTypeInfo* test = DispatchInterface(
        library, L"ITestServer", kTestIid, dispatch,
        {{kFire, L"Fire", VT_VOID, {{L"text", VT_BSTR, false, in}, {L"n", VT_I4, false, in}}},
         {kSwap, L"Swap", VT_VOID,
          {{L"a", VT_VARIANT, true, USHORT(in | out)}, {L"b", VT_I4, true, out}, {L"c", VT_VARIANT, true, in}}},
         {kGrid, L"Grid", VT_VARIANT, {}},
         {kDescribe, L"Describe", VT_BSTR, {{L"value", VT_VARIANT, false, in}}},
         {kBig, L"Big", VT_VARIANT, {}},
         {kFireMany, L"FireMany", VT_VOID, {{L"count", VT_I4, false, in}}}});
    // Ping (id 1) is what Fire raises and Count (id 2) is what FireMany raises; FireEvent uses
    // these ids.
    ICreateTypeInfo* events = DispatchInterface(
        library, L"ITestServerEvents", kEventsIid, dispatch,
        {{1, L"Ping", VT_VOID, {{L"text", VT_BSTR, false, in}, {L"n", VT_I4, false, in}}},
         {2, L"Count", VT_VOID, {{L"i", VT_I4, false, in}}}});
    // The test interface is marked as the default and the event interface as the default source,
    // which is how a client learns the event interface from GetClassInfo.
    ICreateTypeInfo* coclass = nullptr;
    library->CreateTypeInfo(const_cast<LPOLESTR>(L"TestServer"), TKIND_COCLASS, &coclass);
    coclass->SetGuid(kClassId);
    HREFTYPE reference;
    // The added reference from AsInfo is dropped once AddRefTypeInfo has been made.
    ITypeInfo* info = AsInfo(test);
    coclass->AddRefTypeInfo(info, &reference);
    coclass->AddImplType(0, reference);
    coclass->SetImplTypeFlags(0, IMPLTYPEFLAG_FDEFAULT);
    info->Release();
    info = AsInfo(events);
    coclass->AddRefTypeInfo(info, &reference);
    coclass->AddImplType(1, reference);
    coclass->SetImplTypeFlags(1, IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE);
    info->Release();
    coclass->LayOut();
    // g_library receives its own reference through this query and keeps it for the life of the
    // process.
    library->QueryInterface(IID_ITypeLib, reinterpret_cast<void**>(&g_library));
    return g_library;
}

// ---- the raw interface ----

struct IRaw : IUnknown {
    // After IUnknown's three slots, the declaration order here fixes each method's vtable slot,
    // which a caller of ObjCreateInterface must match; reordering changes which method a slot
    // reaches.
    virtual HRESULT STDMETHODCALLTYPE Add(LONG a, LONG b, LONG* sum) = 0;
    virtual LONG STDMETHODCALLTYPE Twice(LONG x) = 0;
    virtual const wchar_t* STDMETHODCALLTYPE Name() = 0;
    virtual double STDMETHODCALLTYPE Half(double x) = 0;
    virtual LONG STDMETHODCALLTYPE Length(const char* text) = 0;
};

// Converts any variant to text with VariantChangeType, spelling booleans as words because of
// VARIANT_ALPHABOOL; a VT_I4 of 42 gives "42", and a value that cannot convert gives "?".
std::wstring Text(const VARIANT& value) {
    VARIANT text;
    VariantInit(&text);
    if (FAILED(VariantChangeType(&text, const_cast<VARIANT*>(&value), VARIANT_ALPHABOOL, VT_BSTR))) return L"?";
    std::wstring made(text.bstrVal, SysStringLen(text.bstrVal));
    VariantClear(&text);
    return made;
}

// What a script value arrived as.
std::wstring Describe(const VARIANT& value) {
    wchar_t line[256];
    // A value that is not an array comes out as its vt number and its text, for example "vt=3 7"
    // for a VT_I4 of 7.
    if (!(value.vt & VT_ARRAY)) {
        swprintf(line, 256, L"vt=%d %ls", value.vt, Text(value).c_str());
        return line;
    }
    SAFEARRAY* array = value.parray;
    UINT dimensions = SafeArrayGetDim(array);
    std::wstring made = L"vt=" + std::to_wstring(value.vt) + L" dims=" + std::to_wstring(dimensions);
    LONG upper[2] = {0, 0};
    // SafeArrayGetUBound numbers dimensions from 1; only the first two are read, into upper[0] and
    // upper[1].
    for (UINT d = 1; d <= dimensions && d <= 2; ++d) SafeArrayGetUBound(array, d, &upper[d - 1]);
    // VT_TYPEMASK drops the VT_ARRAY bit, leaving the element type.
    if ((value.vt & VT_TYPEMASK) == VT_UI8) {
        auto* words = static_cast<unsigned long long*>(array->pvData);
        // The data is read as 64-bit words: the first four bytes of word 0 as a tag, word 1 only
        // as null or set, and words 2 and upper[0] in hex; count is upper[0] + 1.
        swprintf(line, 256, L" count=%ld tag=%.4hs address=%ls first=%016llx last=%llx", upper[0] + 1,
                 reinterpret_cast<const char*>(&words[0]), words[1] ? L"set" : L"null", words[2], words[upper[0]]);
        return made + line;
    }
    // Other arrays that are not two-dimensional report only their vt and dimension count.
    if (dimensions != 2) return made;
    // Each element is added as "[i][j]=text"; a 2 by 2 variant array starts "vt=8204 dims=2
    // [0][0]=", since 8204 is VT_ARRAY (0x2000) plus VT_VARIANT (12).
    for (LONG i = 0; i <= upper[0]; ++i) {
        for (LONG j = 0; j <= upper[1]; ++j) {
            LONG indices[2] = {i, j};
            VARIANT element;
            VariantInit(&element);
            SafeArrayGetElement(array, indices, &element);
            made += L" [" + std::to_wstring(i) + L"][" + std::to_wstring(j) + L"]=" + Text(element);
            VariantClear(&element);
        }
    }
    return made;
}

// One object carries every interface and one reference count; the connection point is this same
// object, so advised sinks live in its own sinks_ list.
class TestServer final : public IDispatch,
                         public IProvideClassInfo,
                         public IConnectionPointContainer,
                         public IConnectionPoint,
                         public IRaw {
public:
    // target_ starts as VT_EMPTY, so the VariantCopy and VariantClear calls on it are valid before
    // any put.
    TestServer() { VariantInit(&target_); }
    // Slots cleared by Unadvise hold null and are skipped; every other sink still holds the
    // reference taken in Advise.
    ~TestServer() {
        VariantClear(&target_);
        for (IDispatch* sink : sinks_)
            if (sink) sink->Release();
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        *object = nullptr;
        // The IDispatch base stands for IUnknown and for kTestIid alike, so identity comparisons
        // see one pointer. IConnectionPoint is not listed here and is reached only through
        // FindConnectionPoint.
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch) || IsEqualIID(iid, kTestIid))
            *object = static_cast<IDispatch*>(this);
        else if (IsEqualIID(iid, IID_IProvideClassInfo))
            *object = static_cast<IProvideClassInfo*>(this);
        else if (IsEqualIID(iid, IID_IConnectionPointContainer))
            *object = static_cast<IConnectionPointContainer*>(this);
        else if (IsEqualIID(iid, kRawIid))
            *object = static_cast<IRaw*>(this);
        if (!*object) return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        ULONG left = --references_;
        // The count starts at 1 for the creator, so the object is deleted when the last holder
        // releases it.
        if (left == 0) delete this;
        return left;
    }

    // IDispatch
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        *count = 1;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
        // The first call to either type-information method builds the library.
        return Library() ? g_library->GetTypeInfoOfGuid(kTestIid, info) : E_FAIL;
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT, LCID, DISPID* ids) override {
        // Only names[0] is looked up, ignoring case, so "describe" gets id 3 + 1 = 4.
        static const wchar_t* const kNames[] = {L"Fire", L"Swap", L"Grid", L"Describe", L"Big", L"FireMany", L"Target"};
        for (DISPID id = 0; id < 7; ++id) {
            if (lstrcmpiW(names[0], kNames[id]) == 0) {
                ids[0] = id + 1;
                return S_OK;
            }
        }
        ids[0] = DISPID_UNKNOWN;
        return DISP_E_UNKNOWNNAME;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD kind, DISPPARAMS* parameters, VARIANT* result,
                                     EXCEPINFO*, UINT*) override {
        // Fire(text, n) arrives as args[1] = text and args[0] = n.
        VARIANT* args = parameters->rgvarg;  // in reverse order
        UINT count = parameters->cArgs;
        switch (id) {
            case kFire:
                if (count != 2) return DISP_E_BADPARAMCOUNT;
                // Passed in script order; FireEvent reverses it again for the sink.
                FireEvent(1, {args[1], args[0]});
                return S_OK;
            case kFireMany:
                // FireMany(3) raises Count(1), Count(2) and Count(3), reading the count as lVal.
                for (LONG i = 1; i <= args[0].lVal; ++i) {
                    VARIANT number;
                    number.vt = VT_I4;
                    number.lVal = i;
                    FireEvent(2, {number});
                }
                return S_OK;
            case kSwap: {
                if (count != 3) return DISP_E_BADPARAMCOUNT;
                // a: in-out, b: out, c: in (a server that scribbles on an [in] value).
                if (args[2].vt == (VT_VARIANT | VT_BYREF)) {
                    // When a = 5 by reference, it comes back as the string "was 5".
                    std::wstring before = Text(*args[2].pvarVal);
                    VariantClear(args[2].pvarVal);
                    args[2].pvarVal->vt = VT_BSTR;
                    args[2].pvarVal->bstrVal = SysAllocString((L"was " + before).c_str());
                }
                if (args[1].vt == (VT_I4 | VT_BYREF)) *args[1].plVal = 42;
                // c is overwritten with "scribbled" whether it came by reference or by value.
                VARIANT* in = args[0].vt == (VT_VARIANT | VT_BYREF) ? args[0].pvarVal : &args[0];
                VariantClear(in);
                in->vt = VT_BSTR;
                in->bstrVal = SysAllocString(L"scribbled");
                return S_OK;
            }
            case kGrid: {
                // Element (i, j) holds i * 10 + j; the lower bounds are 1 and 5.
                SAFEARRAYBOUND bounds[2] = {{2, 1}, {3, 5}};
                SAFEARRAY* array = SafeArrayCreate(VT_VARIANT, 2, bounds);
                for (LONG i = 0; i < 2; ++i) {
                    for (LONG j = 0; j < 3; ++j) {
                        LONG indices[2] = {1 + i, 5 + j};
                        VARIANT element;
                        element.vt = VT_I4;
                        element.lVal = i * 10 + j;
                        SafeArrayPutElement(array, indices, &element);
                    }
                }
                // The caller receives the array along with the result and frees it when it clears
                // the variant.
                result->vt = VT_ARRAY | VT_VARIANT;
                result->parray = array;
                return S_OK;
            }
            case kDescribe:
                if (count != 1) return DISP_E_BADPARAMCOUNT;
                result->vt = VT_BSTR;
                result->bstrVal = SysAllocString(Describe(args[0]).c_str());
                return S_OK;
            case kBig:
                result->vt = VT_UI4;
                // 3000000000 is above the largest LONG, so it goes out as VT_UI4.
                result->ulVal = 3000000000u;
                return S_OK;
            case kTarget:
                // Set only by reference, as some servers do for object properties.
                if (kind & DISPATCH_PROPERTYPUT) return DISP_E_MEMBERNOTFOUND;
                // VariantCopy copies the value into target_, and for an object it takes its own
                // reference.
                if (kind & DISPATCH_PROPERTYPUTREF) return VariantCopy(&target_, &args[0]);
                // A get with no result variant succeeds without copying anything.
                if (result) return VariantCopy(result, &target_);
                return S_OK;
            default: return DISP_E_MEMBERNOTFOUND;
        }
    }

    // IProvideClassInfo
    HRESULT STDMETHODCALLTYPE GetClassInfo(ITypeInfo** info) override {
        return Library() ? g_library->GetTypeInfoOfGuid(kClassId, info) : E_FAIL;
    }

    // IConnectionPointContainer
    HRESULT STDMETHODCALLTYPE EnumConnectionPoints(IEnumConnectionPoints**) override { return E_NOTIMPL; }
    // Only the event interface has a connection point, and the point handed out is this object
    // with an added reference.
    HRESULT STDMETHODCALLTYPE FindConnectionPoint(REFIID iid, IConnectionPoint** point) override {
        *point = nullptr;
        if (!IsEqualIID(iid, kEventsIid)) return CONNECT_E_NOCONNECTION;
        *point = static_cast<IConnectionPoint*>(this);
        AddRef();
        return S_OK;
    }

    // IConnectionPoint
    HRESULT STDMETHODCALLTYPE GetConnectionInterface(IID* iid) override {
        *iid = kEventsIid;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetConnectionPointContainer(IConnectionPointContainer** container) override {
        *container = static_cast<IConnectionPointContainer*>(this);
        AddRef();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Advise(IUnknown* sink, DWORD* cookie) override {
        IDispatch* dispatch = nullptr;
        // The sink must answer for the event interface itself; an IDispatch that only answers for
        // IID_IDispatch is refused.
        if (FAILED(sink->QueryInterface(kEventsIid, reinterpret_cast<void**>(&dispatch)))) return CONNECT_E_CANNOTCONNECT;
        sinks_.push_back(dispatch);
        *cookie = static_cast<DWORD>(sinks_.size());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Unadvise(DWORD cookie) override {
        // Rejects 0, numbers past the list and slots that were already unadvised.
        if (cookie == 0 || cookie > sinks_.size() || !sinks_[cookie - 1]) return CONNECT_E_NOCONNECTION;
        IDispatch* sink = sinks_[cookie - 1];
        // The slot is nulled rather than erased, so the cookies of later sinks keep their
        // positions.
        sinks_[cookie - 1] = nullptr;
        sink->Release();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE EnumConnections(IEnumConnections**) override { return E_NOTIMPL; }

    // IRaw
    HRESULT STDMETHODCALLTYPE Add(LONG a, LONG b, LONG* sum) override {
        if (!sum) return E_POINTER;
        *sum = a + b;
        return S_OK;
    }
    LONG STDMETHODCALLTYPE Twice(LONG x) override { return 2 * x; }
    const wchar_t* STDMETHODCALLTYPE Name() override { return L"raw interface"; }
    double STDMETHODCALLTYPE Half(double x) override { return x / 2; }
    // Counts ANSI bytes up to the terminator; a null pointer gives -1.
    LONG STDMETHODCALLTYPE Length(const char* text) override { return text ? lstrlenA(text) : -1; }

private:
    // Arguments in script order.
    void FireEvent(DISPID id, std::vector<VARIANT> arguments) {
        // rgvarg wants the last script argument first.
        std::vector<VARIANT> reversed(arguments.rbegin(), arguments.rend());
        DISPPARAMS parameters{reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
        // Iterating over a copy means that a sink calling Advise or Unadvise during its event does
        // not disturb this loop.
        for (IDispatch* sink : std::vector<IDispatch*>(sinks_))
            if (sink) sink->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &parameters, nullptr, nullptr, nullptr);
    }

    ULONG references_ = 1;
    std::vector<IDispatch*> sinks_;
    VARIANT target_;
};

// A single static factory: AddRef and Release return fixed numbers and never delete it.
class Factory final : public IClassFactory {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        *object = IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IClassFactory) ? this : nullptr;
        return *object ? S_OK : E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** object) override {
        if (outer) return CLASS_E_NOAGGREGATION;
        auto* server = new TestServer;
        // The new object starts at 1 and the query adds 1, then Release drops the creator's
        // reference; if the query fails, the count reaches 0 and the object is deleted.
        HRESULT outcome = server->QueryInterface(iid, object);
        server->Release();
        return outcome;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
};

Factory g_factory;

std::wstring ClassIdText() {
    wchar_t text[40];
    // The braced text of a GUID takes 39 characters with its terminator, which fits the 40-element
    // buffer.
    StringFromGUID2(kClassId, text, 40);
    return text;
}

// Creates the key path under HKEY_CLASSES_ROOT as needed; a null name writes the key's default
// value.
bool SetKey(const std::wstring& path, const wchar_t* name, const std::wstring& value) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return false;
    LONG set = RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                              static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
    return set == ERROR_SUCCESS;
}

}  // namespace

extern "C" {

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, void*) {
    if (reason == DLL_PROCESS_ATTACH) g_module = instance;
    return TRUE;
}

__declspec(dllexport) HRESULT WINAPI DllGetClassObject(REFCLSID clsid, REFIID iid, void** object) {
    if (!IsEqualCLSID(clsid, kClassId)) return CLASS_E_CLASSNOTAVAILABLE;
    return g_factory.QueryInterface(iid, object);
}

// S_FALSE keeps the DLL loaded, which the static factory and the cached library depend on.
__declspec(dllexport) HRESULT WINAPI DllCanUnloadNow() { return S_FALSE; }

__declspec(dllexport) HRESULT WINAPI DllRegisterServer() {
    wchar_t path[MAX_PATH];
    GetModuleFileNameW(g_module, path, MAX_PATH);
    std::wstring clsid = ClassIdText();
    // The && chain stops at the first key that fails, and the call then returns E_FAIL.
    bool done = SetKey(std::wstring(kProgId) + L"\\CLSID", nullptr, clsid) &&
                SetKey(L"CLSID\\" + clsid + L"\\InprocServer32", nullptr, path) &&
                SetKey(L"CLSID\\" + clsid + L"\\InprocServer32", L"ThreadingModel", L"Apartment") &&
                SetKey(L"CLSID\\" + clsid + L"\\ProgID", nullptr, kProgId);
    return done ? S_OK : E_FAIL;
}

__declspec(dllexport) HRESULT WINAPI DllUnregisterServer() {
    // The results of both deletions are ignored, so this always returns S_OK.
    RegDeleteTreeW(HKEY_CLASSES_ROOT, kProgId);
    RegDeleteTreeW(HKEY_CLASSES_ROOT, (L"CLSID\\" + ClassIdText()).c_str());
    return S_OK;
}

}  // extern "C"
