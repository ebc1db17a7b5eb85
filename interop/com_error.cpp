// The script's COM error handler: an automation object with read-only
// properties that describe the last failure, and the function that is
// called with it.
#include "interop/com_error.h"

#include <windows.h>

#include <atomic>
#include <new>
#include <string>

#include "interop/com_events.h"
#include "interop/com_object.h"
#include "interop/own_dispatch.h"
#include "interp/functions.h"
#include "source/message_ids.h"
#include "platform/win32/wide_text.h"

namespace korvex {

namespace {

// The error object's members, by DISPID.
constexpr const wchar_t* kMemberNames[] = {L"NULL",       L"RAISE",   L"CLEAR",          L"NUMBER",   L"WINDESCRIPTION",
                                           L"DESCRIPTION", L"SOURCE", L"HELPFILE",       L"HELPCONTEXT", L"LASTDLLERROR",
                                           L"SCRIPTLINE", L"RETCODE", L"STOP"};
// The DISPIDs are indexes into kMemberNames, so the enum starts at 3, where NUMBER sits.
enum ErrorMember : DISPID {
    kNumber = 3,
    kWinDescription,
    kDescription,
    kSource,
    kHelpFile,
    kHelpContext,
    kLastDllError,
    kScriptLine,
    kRetCode,
    kStop,
};

// The fields are written by ReportToHandler before each queued handler call and read back through
// Invoke.
class ErrorObject final : public OwnDispatch {
public:
    // What the last failure left.
    int32_t number = 0;
    std::wstring winDescription, description, source, helpFile;
    int32_t helpContext = 0, lastDllError = 0, scriptLine = 0, retCode = 0;

    // Names are matched without regard to case. An unknown name gets DISPID_UNKNOWN and makes the
    // call fail, while the other names are still filled in.
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
        HRESULT outcome = S_OK;
        for (UINT i = 0; i < count; ++i) {
            ids[i] = DISPID_UNKNOWN;
            for (DISPID id = 0; id < static_cast<DISPID>(std::size(kMemberNames)); ++id)
                if (lstrcmpiW(names[i], kMemberNames[id]) == 0) ids[i] = id;
            if (ids[i] == DISPID_UNKNOWN) outcome = DISP_E_UNKNOWNNAME;
        }
        return outcome;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD kind, DISPPARAMS* parameters, VARIANT* result,
                                     EXCEPINFO*, UINT*) override {
        // Each member is a read-only getter with no arguments. Ids 1 and 2 (RAISE, CLEAR) are
        // refused, while NULL and STOP return an empty VARIANT.
        if (id < 0 || id >= static_cast<DISPID>(std::size(kMemberNames))) return DISP_E_MEMBERNOTFOUND;
        if (!(kind & DISPATCH_PROPERTYGET) || id == 1 || id == 2) return DISP_E_MEMBERNOTFOUND;
        if (parameters && parameters->cArgs > 0) return DISP_E_BADPARAMCOUNT;
        // Without a place for the result there is nothing to fill.
        if (!result) return S_OK;
        VariantInit(result);
        auto number = [&](int32_t value) {
            result->vt = VT_I4;
            result->lVal = value;
        };
        auto text = [&](const std::wstring& value) {
            result->vt = VT_BSTR;
            // Each get returns a new BSTR, owned by the caller.
            result->bstrVal = SysAllocStringLen(value.data(), static_cast<UINT>(value.size()));
        };
        switch (id) {
            case kNumber: number(this->number); break;
            case kWinDescription: text(winDescription); break;
            case kDescription: text(description); break;
            case kSource: text(source); break;
            case kHelpFile: text(helpFile); break;
            case kHelpContext: number(helpContext); break;
            case kLastDllError: number(lastDllError); break;
            case kScriptLine: number(scriptLine); break;
            case kRetCode: number(retCode); break;
            default: break;
        }
        return S_OK;
    }

private:
};

// Returns the system's message text for the code, or empty text when the system has none. The
// buffer FormatMessage allocates is freed here.
std::wstring SystemText(int32_t code) {
    wchar_t* buffer = nullptr;
    DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                  nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text = buffer ? std::wstring(buffer, length) : std::wstring();
    LocalFree(buffer);
    return text;
}

std::wstring Copy(BSTR text) { return text ? std::wstring(text, SysStringLen(text)) : std::wstring(); }

// The installed handler: the function's name and its error object.
class ErrorHandler : public ProcessTable {
public:
    static ErrorHandler& Of(Interpreter& interp) {
        ComEvents::Of(interp);  // made first, so that it is torn down after the handler
        return interp.Tables().Get<ErrorHandler>();
    }
    // Drops the handler's reference to its error object.
    ~ErrorHandler() override {
        if (object) object->Release();
    }

    Text function;  // as the script wrote it
    ErrorObject* object = nullptr;
};

}  // namespace

namespace {

// ReportComError; true when the handler's call was queued.
bool ReportToHandler(Interpreter& interp, int32_t code, std::u16string_view text, const EXCEPINFO* exception) {
    // Saved before any call below can overwrite it, so LASTDLLERROR reflects the failure being
    // reported.
    DWORD lastError = GetLastError();
    // The error value is set even when no handler is installed. In that case nothing is queued and
    // false is returned.
    interp.SetErrorValue(code);
    ErrorHandler& handler = ErrorHandler::Of(interp);
    ComEvents& events = ComEvents::Of(interp);
    // A running handler is not re-entered, so errors raised inside it only set the error value.
    if (!handler.object || events.HandlerRunning()) return false;
    ErrorObject& error = *handler.object;
    error.number = code;
    error.lastDllError = static_cast<int32_t>(lastError);
    Variant line;
    interp.ReadMacro(u"SCRIPTLINENUMBER", line);
    error.scriptLine = line.ToInt32();
    // Clears fields from an earlier failure, so a report without exception info shows no old data.
    error.source.clear();
    error.description.clear();
    error.helpFile.clear();
    error.helpContext = 0;
    error.retCode = 0;
    if (exception) {
        error.source = Copy(exception->bstrSource);
        error.description = Copy(exception->bstrDescription);
        error.helpFile = Copy(exception->bstrHelpFile);
        error.helpContext = static_cast<int32_t>(exception->dwHelpContext);
        // wCode wins when nonzero: wCode 5 gives 5 whatever scode holds. Only when wCode is 0 is
        // scode used.
        error.retCode = exception->wCode ? exception->wCode : exception->scode;
    }
    // Given text wins. Otherwise the system message for retCode is used, or for code when retCode
    // is 0.
    if (!text.empty()) error.winDescription = std::wstring(platform::AsWide(text));
    else error.winDescription = SystemText(error.retCode ? error.retCode : code);
    VARIANT object;
    object.vt = VT_DISPATCH;
    object.pdispVal = &error;
    // The call is queued rather than made now, with the error object as its only argument;
    // RequestTurn asks the run to come round to it.
    events.Queue().Push(std::u16string(handler.function.view()), object, std::span<const VARIANT>(&object, 1), true);
    interp.Run().RequestTurn();
    return true;
}

}  // namespace

void ReportComError(Interpreter& interp, int32_t code, std::u16string_view text, const EXCEPINFO* exception) {
    ReportToHandler(interp, code, text, exception);
}

// Reports the not-an-object message. The result tells the caller whether a handler will see it.
bool TakeNotAnObject(Interpreter& interp, std::u16string_view description) {
    return ReportToHandler(interp, kMsgNotAnObject, description, nullptr);
}

// Only one handler at a time: while one is installed, a new one is refused with code 2. The named
// function must exist, matched in any case.
int InstallErrorHandler(Interpreter& interp, const Variant& function, Variant& result) {
    ErrorHandler& handler = ErrorHandler::Of(interp);
    if (handler.object) {
        ReportComError(interp, 2, u"Can't install a new Errorhandler when one is still active.");
        result.SetText(Text());
        return 0;
    }
    Text name = function.ToText();
    if (!interp.Functions().FindAnyCase(name.view())) {
        interp.SetErrorValue(1);
        result.SetText(Text());
        return 0;
    }
    handler.object = new (std::nothrow) ErrorObject;
    if (!handler.object) {
        ReportComError(interp, 19, u"Failed to create the Error Handler");
        result.SetText(Text());
        return 0;
    }
    handler.function = std::move(name);
    // After this AddRef, the table's pointer and the script value each account for a reference.
    handler.object->AddRef();
    result.SetObject(ComObject::Adopt(handler.object));
    return 0;
}

// Gives empty text when no handler was ever installed.
void ErrorHandlerName(Interpreter& interp, Variant& result) { result.SetText(ErrorHandler::Of(interp).function); }

}  // namespace korvex
