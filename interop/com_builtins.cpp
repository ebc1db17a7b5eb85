// The COM built-ins: OBJCREATE, OBJGET, OBJNAME and OBJEVENT (the handler
// of ObjCreateInterface lives with the interfaces it builds).
#include <windows.h>

#include <lm.h>
#include <objbase.h>

#include <cwctype>
#include <string>
#include <vector>

#include "interop/com_error.h"
#include "interop/com_events.h"
#include "interop/com_interface.h"
#include "interop/com_object.h"
#include "interop/com_type_info.h"
#include "interop/opened_libraries.h"
#include "interp/builtin_table.h"
#include "interp/interpreter.h"
#include "platform/win32/wide_text.h"

// Exported by oleaut32 but not declared by the cross compiler's headers.
extern "C" HRESULT WINAPI RegisterTypeLibForUser(ITypeLib* library, OLECHAR* path, OLECHAR* helpDirectory);
// Pairs with RegisterTypeLibForUser. RegisteredTypeLibraries' destructor calls it to undo a
// per-user registration.
extern "C" HRESULT WINAPI UnRegisterTypeLibForUser(REFGUID library, WORD major, WORD minor, LCID locale,
                                                   SYSKIND system);

namespace korvex {

namespace {

// These types mark the third ObjCreate argument as a DLL handle rather than a user name, which
// selects the local form that uses an opened module.
bool IsNumber(const Variant& value) {
    VariantType type = value.Type();
    return type == VariantType::Int32 || type == VariantType::Int64 || type == VariantType::Double ||
           type == VariantType::Ptr;
}

// Converts through the value's text form, so a non-text argument is used as its text.
std::wstring WideOf(const Variant& value) { return platform::WideString(value.ToText().view()); }

// A ProgID is tried first, then the GUID string form. Either failure becomes CO_E_CLASSSTRING, so
// the caller never sees the underlying COM code.
HRESULT ResolveClass(const std::wstring& name, CLSID& clsid) {
    if (SUCCEEDED(CLSIDFromProgID(name.c_str(), &clsid))) return S_OK;
    if (SUCCEEDED(CLSIDFromString(name.c_str(), &clsid))) return S_OK;
    return CO_E_CLASSSTRING;
}

// Hands the caller's dispatch reference to ComObject::Adopt and sets the error value to 0. Every
// successful path of these built-ins ends here.
void SetObjectResult(Interpreter& interp, IDispatch* dispatch, Variant& result) {
    interp.SetErrorValue(0);
    result.SetObject(ComObject::Adopt(dispatch));
}

// Type libraries registered to make objects from unregistered DLLs; their
// registration is undone when the run ends.
class RegisteredTypeLibraries : public ProcessTable {
public:
    // Keeps enough of the library's identity (GUID, versions, locale, system kind) to unregister
    // it later, plus which registration call succeeded.
    struct Entry {
        TLIBATTR attributes;
        bool forUser;
    };
    // Runs when the run's tables are torn down. Each entry is undone in the same scope,
    // machine-wide or per-user, that it was registered in.
    ~RegisteredTypeLibraries() override {
        for (const Entry& entry : entries) {
            const TLIBATTR& a = entry.attributes;
            if (entry.forUser)
                UnRegisterTypeLibForUser(a.guid, a.wMajorVerNum, a.wMinorVerNum, a.lcid, a.syskind);
            else
                UnRegisterTypeLib(a.guid, a.wMajorVerNum, a.wMinorVerNum, a.lcid, a.syskind);
        }
    }
    std::vector<Entry> entries;
};

// An object of a class the DLL serves without being registered: its type
// library is registered for the run and its class factory asked directly.
HRESULT CreateFromModule(Interpreter& interp, HMODULE module, const CLSID& clsid, IDispatch** made) {
    // The old error mode is restored at the end on every path. This is why failures only set
    // outcome instead of returning early.
    UINT previousMode = SetErrorMode(SEM_FAILCRITICALERRORS);
    using GetClassObject = HRESULT(WINAPI*)(REFCLSID, REFIID, void**);
    // Without a DllGetClassObject export the module can't serve classes, and outcome then skips
    // every later step.
    auto getClassObject = reinterpret_cast<GetClassObject>(reinterpret_cast<void*>(GetProcAddress(module, "DllGetClassObject")));
    HRESULT outcome = getClassObject ? S_OK : TYPE_E_DLLFUNCTIONNOTFOUND;
    wchar_t path[MAX_PATH];
    ITypeLib* library = nullptr;
    // The type library is read from the module file itself. REGKIND_NONE means loading registers
    // nothing, so the registration that follows can be recorded and undone.
    if (SUCCEEDED(outcome) && (!GetModuleFileNameW(module, path, MAX_PATH) ||
                               FAILED(LoadTypeLibEx(path, REGKIND_NONE, &library))))
        outcome = TYPE_E_CANTLOADLIBRARY;
    if (SUCCEEDED(outcome)) {
        bool forUser = false;
        // Machine-wide registration is tried first. If it fails, the per-user call is tried, and
        // forUser records which one to undo.
        if (FAILED(RegisterTypeLib(library, path, nullptr))) {
            forUser = true;
            if (FAILED(RegisterTypeLibForUser(library, path, nullptr))) outcome = TYPE_E_REGISTRYACCESS;
        }
        TLIBATTR* attributes = nullptr;
        if (SUCCEEDED(outcome) && SUCCEEDED(library->GetLibAttr(&attributes))) {
            interp.Tables().Get<RegisteredTypeLibraries>().entries.push_back({*attributes, forUser});
            library->ReleaseTLibAttr(attributes);
        }
        // The loaded library is released either way; its registration stays in effect until the
        // run ends.
        library->Release();
    }
    IClassFactory* factory = nullptr;
    // The class factory is asked for directly, so the class needs no registry entry for creation.
    if (SUCCEEDED(outcome) && FAILED(getClassObject(clsid, IID_IClassFactory, reinterpret_cast<void**>(&factory))))
        outcome = CLASS_E_CLASSNOTAVAILABLE;
    if (SUCCEEDED(outcome)) {
        IUnknown* unknown = nullptr;
        // The object is asked for as IUnknown and then queried for IDispatch. A failing
        // QueryInterface becomes the result.
        outcome = factory->CreateInstance(nullptr, IID_IUnknown, reinterpret_cast<void**>(&unknown));
        factory->Release();
        if (SUCCEEDED(outcome)) {
            outcome = unknown->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(made));
            unknown->Release();
        }
    }
    SetErrorMode(previousMode);
    return outcome;
}

// Resolves the class, takes an IID from the second argument only in the three-argument form, then
// tries registered creation. Only when that fails does the DLL handle in the third argument come
// into play.
HRESULT CreateLocal(Interpreter& interp, const ArgumentList& arguments, IDispatch** made) {
    CLSID clsid;
    HRESULT outcome = ResolveClass(WideOf(arguments[0]), clsid);
    if (FAILED(outcome)) return outcome;
    // A given IID only changes what CoCreateInstance asks for; the result is still queried for
    // IDispatch.
    IID iid = IID_IDispatch;
    bool threeArguments = arguments.size() > 2;
    if (threeArguments && Given(arguments, 1) && FAILED(IIDFromString(WideOf(arguments[1]).c_str(), &iid)))
        return CO_E_IIDSTRING;
    IUnknown* unknown = nullptr;
    outcome = CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER | CLSCTX_INPROC_SERVER, iid,
                               reinterpret_cast<void**>(&unknown));
    if (SUCCEEDED(outcome)) {
        outcome = unknown->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(made));
        unknown->Release();
        return outcome;
    }
    // With fewer than three arguments, or when no module comes back, the failure is reported as
    // class not registered instead of CoCreateInstance's own code.
    HMODULE module = threeArguments ? OpenedModule(interp, arguments[2]) : nullptr;
    if (!module) return REGDB_E_CLASSNOTREG;
    return CreateFromModule(interp, module, clsid, made);
}

// The connection to the server's IPC$ share a user name asks for, closed
// again once the object is made.
class IpcConnection {
public:
    // For server "host" the share is \\host\IPC$. A failed connection only leaves connected_
    // false, and object creation still goes on.
    IpcConnection(const std::wstring& server, const wchar_t* user, const wchar_t* password)
        : share_(L"\\\\" + server + L"\\IPC$") {
        NETRESOURCEW resource{};
        resource.dwType = RESOURCETYPE_ANY;
        resource.lpRemoteName = share_.data();
        connected_ = WNetAddConnection2W(&resource, password, user, 0) == NO_ERROR;
    }
    // Cancels only a connection this object made. TRUE forces it closed even if handles remain
    // open on it.
    ~IpcConnection() {
        if (connected_) WNetCancelConnection2W(share_.c_str(), 0, TRUE);
    }
    // Copies would cancel the same connection twice.
    IpcConnection(const IpcConnection&) = delete;
    IpcConnection& operator=(const IpcConnection&) = delete;

private:
    std::wstring share_;
    bool connected_ = false;
};

// The CLSID the remote machine registers for the class, when it has one.
void RemoteClassId(const std::wstring& server, const std::wstring& className, CLSID& clsid) {
    // "host" becomes \\host. A server that starts with a backslash leaves machine empty, and the
    // null name then opens the local machine's registry.
    std::wstring machine = !server.empty() && server[0] == L'\\' ? std::wstring() : L"\\\\" + server;
    HKEY root = nullptr;
    if (RegConnectRegistryW(machine.empty() ? nullptr : machine.c_str(), HKEY_LOCAL_MACHINE, &root) != ERROR_SUCCESS)
        return;
    HKEY key = nullptr;
    std::wstring path = L"SOFTWARE\\Classes\\" + className + L"\\CLSID";
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS) {
        // A braced GUID string fits in 256 wide characters. A longer value makes the query fail,
        // and the locally resolved CLSID is kept.
        wchar_t value[256] = {};
        DWORD size = sizeof value - sizeof(wchar_t);  // room kept for the terminator we add
        DWORD type = 0;
        if (RegQueryValueExW(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(value), &size) == ERROR_SUCCESS &&
            type == REG_SZ) {
            // Registry strings need not be terminated, so the terminator goes right after the
            // bytes read. size counts bytes: 78 bytes put it at index 39.
            value[size / sizeof(wchar_t)] = L'\0';
            CLSID remote;
            // Only a CLSID that parses replaces the one resolved locally.
            if (SUCCEEDED(CLSIDFromString(value, &remote))) clsid = remote;
        }
        RegCloseKey(key);
    }
    RegCloseKey(root);
}

// The class must resolve on this machine first. The server's own registry entry then overrides
// that CLSID when it has one.
void CreateRemote(Interpreter& interp, const ArgumentList& arguments, Variant& result) {
    std::wstring className = WideOf(arguments[0]);
    std::wstring server = WideOf(arguments[1]);
    CLSID clsid;
    HRESULT outcome = ResolveClass(className, clsid);
    if (FAILED(outcome)) return ReportComError(interp, outcome);
    // An empty user string counts as no user, so no IPC$ connection and no authentication info are
    // used. The password is used only when the fourth argument is given; otherwise a null pointer
    // is passed.
    bool withUser = Given(arguments, 2) && !arguments[2].ToText().empty();
    std::wstring user = withUser ? WideOf(arguments[2]) : std::wstring();
    std::wstring password = Given(arguments, 3) ? WideOf(arguments[3]) : std::wstring();
    const wchar_t* passwordOrNone = Given(arguments, 3) ? password.c_str() : nullptr;
    std::unique_ptr<IpcConnection> ipc;
    if (withUser) ipc = std::make_unique<IpcConnection>(server, user.c_str(), passwordOrNone);
    RemoteClassId(server, className, clsid);
    // Sets process-wide security with packet privacy and impersonation. Its result is not checked;
    // a process that already set its security keeps that setting.
    CoInitializeSecurity(nullptr, -1, nullptr, nullptr, RPC_C_AUTHN_LEVEL_PKT_PRIVACY, RPC_C_IMP_LEVEL_IMPERSONATE,
                         nullptr, EOAC_NONE, nullptr);
    std::wstring domain, name = user;
    if (size_t slash = user.find(L'\\'); slash != std::wstring::npos) {
        domain = user.substr(0, slash);
        name = user.substr(slash + 1);
    }
    COAUTHIDENTITY identity{};
    // The identity points into name, domain and password, so these must outlive both
    // CoCreateInstanceEx and CoSetProxyBlanket. The lengths are in characters, matching the
    // Unicode flag.
    identity.User = reinterpret_cast<USHORT*>(name.data());
    identity.UserLength = static_cast<ULONG>(name.size());
    identity.Domain = domain.empty() ? nullptr : reinterpret_cast<USHORT*>(domain.data());
    identity.DomainLength = static_cast<ULONG>(domain.size());
    identity.Password = passwordOrNone ? reinterpret_cast<USHORT*>(password.data()) : nullptr;
    identity.PasswordLength = passwordOrNone ? static_cast<ULONG>(password.size()) : 0;
    identity.Flags = SEC_WINNT_AUTH_IDENTITY_UNICODE;
    COAUTHINFO authentication{RPC_C_AUTHN_GSS_NEGOTIATE, RPC_C_AUTHZ_NONE, nullptr, RPC_C_AUTHN_LEVEL_PKT_PRIVACY,
                              RPC_C_IMP_LEVEL_IMPERSONATE, &identity, EOAC_NONE};
    COSERVERINFO serverInfo{};
    serverInfo.pwszName = server.data();
    serverInfo.pAuthInfo = withUser ? &authentication : nullptr;
    // Asks for one interface. Both the call's result and that interface's own hr must succeed.
    MULTI_QI query{&IID_IDispatch, nullptr, S_OK};
    outcome = CoCreateInstanceEx(clsid, nullptr, CLSCTX_SERVER, &serverInfo, 1, &query);
    if (SUCCEEDED(outcome)) outcome = query.hr;
    if (FAILED(outcome)) return ReportComError(interp, outcome);
    // A success that returns no pointer is reported as code 1 with its own text.
    if (!query.pItf) return ReportComError(interp, 1, u"NULL Pointer assignment");
    // The same credentials go onto the returned proxy, so later calls through it also use the
    // given user, not only the activation.
    if (withUser)
        CoSetProxyBlanket(query.pItf, RPC_C_AUTHN_GSS_NEGOTIATE, RPC_C_AUTHZ_NONE, nullptr,
                          RPC_C_AUTHN_LEVEL_PKT_PRIVACY, RPC_C_IMP_LEVEL_IMPERSONATE, &identity, EOAC_DEFAULT);
    SetObjectResult(interp, static_cast<IDispatch*>(query.pItf), result);
}

// ObjCreate(class[, server[, user[, password]]]) or ObjCreate(class, iid, dllhandle).
int ObjCreateBuiltin(Interpreter& interp, ArgumentList& arguments, Variant& result) {
    // The result stays 0 unless an object is made.
    result.SetInt32(0);
    // ObjCreate(c, s) and ObjCreate(c, s, u, p) take the remote path. ObjCreate(c, iid, handle)
    // with a numeric handle is local. An empty server string also falls through to the local path.
    bool remote = Given(arguments, 1) && !(arguments.size() == 3 && IsNumber(arguments[2]));
    if (remote && !arguments[1].ToText().empty()) {
        CreateRemote(interp, arguments, result);
        return 0;
    }
    IDispatch* made = nullptr;
    HRESULT outcome = CreateLocal(interp, arguments, &made);
    if (FAILED(outcome)) {
        ReportComError(interp, outcome);
        return 0;
    }
    SetObjectResult(interp, made, result);
    return 0;
}

// The ProgID of a class without its version suffix (".1").
std::wstring VersionFree(const CLSID& clsid) {
    // "Lib.Thing.2" becomes "Lib.Thing". A last segment holding any non-digit, or a trailing dot,
    // leaves the name unchanged. A class without a ProgID gives empty text.
    LPOLESTR progId = nullptr;
    if (FAILED(ProgIDFromCLSID(clsid, &progId))) return {};
    std::wstring name(progId);
    CoTaskMemFree(progId);
    size_t dot = name.rfind(L'.');
    if (dot != std::wstring::npos && dot + 1 < name.size() &&
        name.find_first_not_of(L"0123456789", dot + 1) == std::wstring::npos)
        name.resize(dot);
    return name;
}

// Whether the object is of the class wanted: its coclass is the class, or
// (for a class named by a version-independent ProgID) its ProgID without
// the version is that name.
bool OfClass(IDispatch* dispatch, const CLSID* wanted, const std::wstring& className) {
    // When no class is asked for, any object matches.
    if (!wanted) return true;
    ITypeInfo* coclass = CoClassInfo(dispatch);
    CLSID actual;
    // An object without coclass type info can't be checked, so it never matches a requested class.
    bool known = coclass && TypeGuid(coclass, actual);
    if (coclass) coclass->Release();
    if (!known) return false;
    if (IsEqualCLSID(actual, *wanted)) return true;
    // A class named "Lib.Thing" matches an object whose ProgID is "Lib.Thing.2". The comparison
    // ignores case.
    return lstrcmpiW(VersionFree(actual).c_str(), className.c_str()) == 0;
}

// Walks the running objects and counts only those of the wanted class. The instance-th match,
// counting from 1, is kept with its reference.
HRESULT FromRunningTable(const CLSID* wanted, const std::wstring& className, int64_t instance, IDispatch** made) {
    IRunningObjectTable* table = nullptr;
    IEnumMoniker* monikers = nullptr;
    if (FAILED(GetRunningObjectTable(0, &table))) return E_FAIL;
    if (FAILED(table->EnumRunning(&monikers))) {
        table->Release();
        return E_FAIL;
    }
    IMoniker* moniker = nullptr;
    int64_t seen = 0;
    // *made must be null on entry. The loop ends as soon as it is set, so every other object's
    // references are released.
    while (!*made && monikers->Next(1, &moniker, nullptr) == S_OK) {
        IUnknown* unknown = nullptr;
        IDispatch* dispatch = nullptr;
        if (SUCCEEDED(table->GetObject(moniker, &unknown))) {
            if (SUCCEEDED(unknown->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch)))) {
                // seen increases only on matches, so instance 2 takes the second matching object
                // and skips the others.
                if (OfClass(dispatch, wanted, className) && ++seen == instance) *made = dispatch;
                else dispatch->Release();
            }
            unknown->Release();
        }
        moniker->Release();
    }
    monikers->Release();
    table->Release();
    // Having fewer matches than instance reads as an unknown name.
    return *made ? S_OK : DISP_E_UNKNOWNNAME;
}

// The name is first tried as a file to activate, using the wanted CLSID if any. Otherwise it is
// passed as a moniker display name to CoGetObject, whose result replaces the file attempt's.
HRESULT FromName(const std::wstring& name, const CLSID* wanted, const std::wstring& className, IDispatch** made) {
    UINT previousMode = SetErrorMode(SEM_FAILCRITICALERRORS);
    MULTI_QI query{&IID_IDispatch, nullptr, S_OK};
    std::wstring file = name;
    HRESULT outcome = CoGetInstanceFromFile(nullptr, const_cast<CLSID*>(wanted), nullptr, CLSCTX_SERVER,
                                            STGM_READWRITE, file.data(), 1, &query);
    // A null pointer or a failed per-interface hr also falls back to CoGetObject.
    if (SUCCEEDED(outcome) && SUCCEEDED(query.hr) && query.pItf) {
        *made = static_cast<IDispatch*>(query.pItf);
    } else {
        outcome = CoGetObject(name.c_str(), nullptr, IID_IDispatch, reinterpret_cast<void**>(made));
    }
    SetErrorMode(previousMode);
    if (FAILED(outcome)) return outcome;
    // An object from either route must still be of the wanted class. A mismatch releases it and
    // reports a type mismatch.
    if (OfClass(*made, wanted, className)) return S_OK;
    (*made)->Release();
    *made = nullptr;
    return TYPE_E_TYPEMISMATCH;
}

// ObjGet(name[, class[, instance]]).
int ObjGetBuiltin(Interpreter& interp, ArgumentList& arguments, Variant& result) {
    // Empty text is the result on failure.
    result.SetText(Text());
    std::wstring name = Given(arguments, 0) ? WideOf(arguments[0]) : std::wstring();
    std::wstring className = Given(arguments, 1) ? WideOf(arguments[1]) : std::wstring();
    CLSID clsid;
    const CLSID* wanted = nullptr;
    if (!className.empty()) {
        HRESULT resolved = ResolveClass(className, clsid);
        if (FAILED(resolved)) {
            ReportComError(interp, resolved);
            return 0;
        }
        wanted = &clsid;
    }
    // The instance defaults to 1 and is raised to at least 1, so 0 and -3 both take the first
    // match. Only the running-table search uses it.
    int64_t instance = Given(arguments, 2) ? arguments[2].ToInt64() : 1;
    if (instance < 1) instance = 1;
    IDispatch* made = nullptr;
    // With no name, the running objects are searched; a name goes through file or moniker
    // activation.
    HRESULT outcome = name.empty() ? FromRunningTable(wanted, className, instance, &made)
                                   : FromName(name, wanted, className, &made);
    if (FAILED(outcome)) {
        ReportComError(interp, outcome);
        return 0;
    }
    SetObjectResult(interp, made, result);
    return 0;
}

Text FromWide(const wchar_t* text) { return text ? Text(platform::AsUtf16(text)) : Text(); }

// Takes ownership of the string and frees it after copying. Its stored length is used, so embedded
// nulls are kept.
Text FromBstr(BSTR text) {
    Text made = text ? Text(std::u16string_view(platform::AsUtf16(text), SysStringLen(text))) : Text();
    SysFreeString(text);
    return made;
}

Text GuidText(const GUID& guid) {
    wchar_t text[40];
    // A braced GUID plus its terminator is 39 characters, so 40 is enough.
    StringFromGUID2(guid, text, 40);
    return FromWide(text);
}

// The piece of knowledge ObjName's flag asks for; false when it is not known.
bool NameFact(IUnknown* unknown, int64_t flag, Text& fact) {
    // Flag 5 needs no IDispatch. The object's first word points to its method table, and the
    // module containing that address supplies the file path.
    if (flag == 5) {
        HMODULE module = nullptr;
        void* methods = *reinterpret_cast<void**>(unknown);
        wchar_t path[MAX_PATH];
        if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                static_cast<LPCWSTR>(methods), &module))
            return false;
        DWORD length = GetModuleFileNameW(module, path, MAX_PATH);
        // A length equal to MAX_PATH means the path was cut short, so it is not reported.
        if (length == 0 || length == MAX_PATH) return false;
        fact = FromWide(path);
        return true;
    }
    IDispatch* dispatch = nullptr;
    if (FAILED(unknown->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch)))) return false;
    bool known = false;
    // Flags 3 and 6 come from the coclass: 6 gives the CLSID as text, and 3 gives its ProgID,
    // which fails when the class has none.
    if (flag == 3 || flag == 6) {
        ITypeInfo* coclass = CoClassInfo(dispatch);
        CLSID clsid;
        if (coclass && TypeGuid(coclass, clsid)) {
            if (flag == 6) {
                fact = GuidText(clsid);
                known = true;
            } else if (LPOLESTR progId = nullptr; SUCCEEDED(ProgIDFromCLSID(clsid, &progId))) {
                fact = FromWide(progId);
                CoTaskMemFree(progId);
                known = true;
            }
        }
        if (coclass) coclass->Release();
    } else if (ITypeInfo* info = nullptr; SUCCEEDED(dispatch->GetTypeInfo(0, LOCALE_USER_DEFAULT, &info)) && info) {
        if (flag == 1 || flag == 2) {
            BSTR name = nullptr, description = nullptr;
            // Both strings are asked for at once. The unused one is freed here, and FromBstr frees
            // the other.
            if (SUCCEEDED(info->GetDocumentation(MEMBERID_NIL, &name, &description, nullptr, nullptr))) {
                fact = FromBstr(flag == 1 ? name : description);
                SysFreeString(flag == 1 ? description : name);
                known = true;
            }
        } else if (flag == 7) {
            GUID iid;
            known = TypeGuid(info, iid);
            if (known) fact = GuidText(iid);
        } else {
            ITypeLib* library = nullptr;
            UINT index;
            TLIBATTR* attributes = nullptr;
            if (SUCCEEDED(info->GetContainingTypeLib(&library, &index))) {
                BSTR path = nullptr;
                if (SUCCEEDED(library->GetLibAttr(&attributes))) {
                    // The path is looked up in the registry by the library's identity, so an
                    // unregistered library gives no answer.
                    known = SUCCEEDED(QueryPathOfRegTypeLib(attributes->guid, attributes->wMajorVerNum,
                                                            attributes->wMinorVerNum, attributes->lcid, &path));
                    library->ReleaseTLibAttr(attributes);
                }
                if (known) fact = FromBstr(path);
                library->Release();
            }
        }
        info->Release();
    }
    dispatch->Release();
    return known;
}

// ObjName(object[, flag = 1]).
int ObjNameBuiltin(Interpreter& interp, ArgumentList& arguments, Variant& result) {
    result.SetText(Text());
    int64_t flag = Given(arguments, 1) ? arguments[1].ToInt64() : 1;
    // Only a held VT_DISPATCH or VT_UNKNOWN counts. Anything else, an unknown fact, or a flag
    // outside 1 to 7 sets error value 1 and leaves empty text.
    const VARIANT* held = ComObject::HeldBy(arguments[0]);
    IUnknown* unknown = held && (held->vt == VT_DISPATCH || held->vt == VT_UNKNOWN) ? held->punkVal : nullptr;
    Text fact;
    if (flag < 1 || flag > 7 || !unknown || !NameFact(unknown, flag, fact)) {
        interp.SetErrorValue(1);
        return 0;
    }
    result.SetText(std::move(fact));
    return 0;
}

// Each row gives a name, the fewest and most arguments it accepts (ObjCreate takes 1 to 4), and
// its handler.
constexpr BuiltinRow kComBuiltins[] = {
    {u"OBJCREATE", 1, 4, ObjCreateBuiltin},
    {u"OBJGET", 1, 3, ObjGetBuiltin},
    {u"OBJNAME", 1, 2, ObjNameBuiltin},
    {u"OBJEVENT", 1, 3, ObjEventSink},
    {u"OBJCREATEINTERFACE", 2, 4, ObjCreateInterfaceBuiltin},
};

}  // namespace

BuiltinFamily ComBuiltins() { return kComBuiltins; }

}  // namespace korvex
