// COM events: sinks that turn the calls of an object's event interface into
// queued calls of script functions, ObjEvent, and the run-loop source that
// serves the queue.
#include "interop/com_events.h"

#include <windows.h>

#include <ocidl.h>

#include <new>

#include "interop/com_error.h"
#include "interop/com_object.h"
#include "interop/own_dispatch.h"
#include "interop/com_type_info.h"
#include "interop/com_variant.h"
#include "interp/extension_points.h"
#include "interp/functions.h"
#include "platform/win32/wide_text.h"

namespace korvex {

namespace {

// Returns a slot to its idle state. Every held VARIANT is released, which leaves source VT_EMPTY,
// so a later Push can overwrite the slot without leaking a value or releasing it twice.
void Empty(QueuedEvent& event) {
    VariantClear(&event.source);
    for (VARIANT& argument : event.arguments) VariantClear(&argument);
    event.arguments.clear();
    event.function.clear();
    event.urgent = false;
}

}  // namespace

// Only source needs initialising here, because arguments starts empty. Every later VariantCopy and
// VariantClear on source relies on it holding a valid VARIANT.
ComEventQueue::ComEventQueue() {
    for (QueuedEvent& event : ring_) VariantInit(&event.source);
}

ComEventQueue::~ComEventQueue() {
    for (QueuedEvent& event : ring_) Empty(event);
}

// fetch_add returns the previous count, so only the caller that raised it from 0 holds the lock. A
// loser undoes its increment and sleeps 10 ms. Push allows 3 attempts and Take 2, so a waiting
// caller sleeps at most 30 ms and 20 ms.
bool ComEventQueue::Lock(int attempts) {
    for (int attempt = 0; attempt < attempts; ++attempt) {
        if (lock_.fetch_add(1) == 0) return true;
        lock_.fetch_sub(1);
        Sleep(10);
    }
    return false;
}

bool ComEventQueue::Push(std::u16string function, const VARIANT& source, std::span<const VARIANT> arguments,
                         bool urgent) {
    if (!Lock(3)) return false;
    // When all 64 slots are full, the oldest entry is released and dropped before the new one is
    // placed, so count_ never exceeds kCapacity.
    if (count_ == kCapacity) {  // the oldest gives way
        Empty(ring_[first_]);
        first_ = (first_ + 1) % kCapacity;
        --count_;
    }
    size_t slot;
    // An urgent entry steps first_ back one slot, so it becomes the oldest and Take hands it out
    // next; from first_ 0 this wraps to 63. A normal entry goes after the last one: first_ 62 with
    // count_ 3 gives slot 1.
    if (urgent) {
        first_ = (first_ + kCapacity - 1) % kCapacity;
        slot = first_;
    } else {
        slot = (first_ + count_) % kCapacity;
    }
    ++count_;
    QueuedEvent& event = ring_[slot];
    event.function = std::move(function);
    event.urgent = urgent;
    // The queue takes its own reference on the source, since the sink passes its pointer without
    // one.
    VariantCopy(&event.source, const_cast<VARIANT*>(&source));
    event.arguments.resize(arguments.size());
    for (size_t i = 0; i < arguments.size(); ++i) {
        VariantInit(&event.arguments[i]);
        VariantCopyInd(&event.arguments[i], const_cast<VARIANT*>(&arguments[i]));  // values, not the caller's storage
    }
    Unlock();
    return true;
}

bool ComEventQueue::Take(QueuedEvent& event) {
    // count_ is read without the lock as a quick exit when the queue is empty, then checked again
    // once the lock is held.
    if (count_ == 0 || !Lock(2)) return false;
    bool taken = count_ > 0;
    if (taken) {
        QueuedEvent& oldest = ring_[first_];
        event.function = std::move(oldest.function);
        event.arguments = std::move(oldest.arguments);
        // The source VARIANT is moved bit for bit and the slot's copy reset with VariantInit. This
        // keeps Empty from releasing the reference now owned by the caller's event.
        event.source = oldest.source;
        event.urgent = oldest.urgent;
        VariantInit(&oldest.source);
        Empty(oldest);
        first_ = (first_ + 1) % kCapacity;
        --count_;
    }
    Unlock();
    return taken;
}

bool ComEvents::Serve(Interpreter& interp) {
    // running_ stops a second event from being served while an event's function is still running.
    if (running_) return false;
    QueuedEvent event;
    VariantInit(&event.source);
    if (!queue_.Take(event)) return false;
    const FunctionRecord* function = interp.Functions().FindAnyCase(event.function);
    std::vector<Variant> arguments(event.arguments.size());
    // The COM values are converted to interpreter values and the entry emptied before the call, so
    // the call holds no COM VARIANTs. An entry whose function is not found is still consumed.
    for (size_t i = 0; i < arguments.size(); ++i) FromComVariant(event.arguments[i], arguments[i]);
    Variant source;
    FromComVariant(event.source, source);
    bool urgent = event.urgent;
    Empty(event);
    if (!function) return false;  // nobody handles it
    running_ = true;
    // handlerRunning_ is set only for the urgent entry, which is the error handler's call, so
    // failures inside it are not queued again. While the call runs, @COM_EVENTOBJ reads the
    // source; afterwards it reads the empty String.
    handlerRunning_ = urgent;
    eventObject_ = std::move(source);
    CallEventFunction(interp, *function, nullptr, CallKind::Event, arguments);
    eventObject_ = Variant(Text());
    handlerRunning_ = false;
    running_ = false;
    return true;
}

namespace {

// GetIDsOfNames gives this DISPID to the name Stop, so a script can call the sink's Stop method.
constexpr DISPID kStopId = 12;

// Receives the calls of one object's event interface and queues them as
// calls of the functions named prefix + event name.
class EventSink final : public OwnDispatch {
public:
    // The sink takes its own references on the source and on the event type info; Stop releases
    // them.
    EventSink(IDispatch* source, ITypeInfo* events, const IID& iid, std::u16string prefix, ComEventQueue& queue)
        : source_(source), events_(events), iid_(iid), prefix_(std::move(prefix)), queue_(queue) {
        source_->AddRef();
        events_->AddRef();
    }
    ~EventSink() override { Stop(); }

    HRESULT Connect(IConnectionPoint* point) {
        // The point and cookie are kept only after Advise succeeds, so Stop unadvises only a live
        // connection.
        HRESULT advised = point->Advise(this, &cookie_);
        if (FAILED(advised)) return advised;
        point_ = point;
        point_->AddRef();
        return S_OK;
    }

    void Stop() {
        // stopped_ makes Stop run once, whether the script, the destructor or both call it.
        // Afterwards Invoke refuses events.
        if (stopped_) return;
        stopped_ = true;
        if (point_) {
            point_->Unadvise(cookie_);
            point_->Release();
            point_ = nullptr;
        }
        source_->Release();
        events_->Release();
    }

    // Answering the event interface's IID lets the connection point's query for the outgoing
    // interface succeed during Advise.
    bool AlsoAnswers(REFIID iid) const override { return IsEqualIID(iid, iid_); }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
        for (UINT i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
        // The only name known is Stop, matched in any case; every other lookup fails.
        if (count != 1 || lstrcmpiW(names[0], L"STOP") != 0) return DISP_E_UNKNOWNNAME;
        ids[0] = kStopId;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* parameters, VARIANT* result,
                                     EXCEPINFO*, UINT*) override {
        if (result) VariantInit(result);
        if (id == kStopId) {
            Stop();
            return S_OK;
        }
        if (stopped_) return DISP_E_UNKNOWNINTERFACE;
        BSTR name = nullptr;
        UINT names = 0;
        // The event's name comes from the event interface's type info. A DISPID with no name is
        // ignored and still answered with S_OK.
        if (FAILED(events_->GetNames(id, &name, 1, &names)) || names == 0) return S_OK;
        // The function called is the prefix plus the event name: prefix "Ie_" and event "Quit"
        // give "Ie_Quit".
        std::u16string function = prefix_;
        function.append(platform::AsUtf16(name), SysStringLen(name));
        SysFreeString(name);
        std::vector<VARIANT> arguments;
        UINT count = parameters ? parameters->cArgs : 0;
        // rgvarg holds the arguments last first, so reading it backward restores the declared
        // order.
        for (UINT i = count; i-- > 0;) arguments.push_back(parameters->rgvarg[i]);  // shallow: Push copies
        VARIANT source;
        source.vt = VT_DISPATCH;
        // The source pointer is lent without AddRef, and Push's VariantCopy adds the queue's
        // reference. A failed Push drops the event without telling the server.
        source.pdispVal = source_;
        queue_.Push(std::move(function), source, arguments, false);
        return S_OK;
    }

private:
    IDispatch* source_;
    ITypeInfo* events_;
    IID iid_;
    std::u16string prefix_;
    ComEventQueue& queue_;
    IConnectionPoint* point_ = nullptr;
    DWORD cookie_ = 0;
    bool stopped_ = false;
};

// The outgoing interface: the one named, or the object's default source.
ITypeInfo* EventInterface(IDispatch* dispatch, const ArgumentList& arguments) {
    // A third argument other than the Default keyword names the interface. Otherwise the coclass's
    // default source interface is used. The caller releases the returned type info.
    if (arguments.size() > 2 && arguments[2].KeywordId() != KeywordRecord::kDefaultId)
        return NamedInterfaceInfo(dispatch, arguments[2].ToText().view());
    ITypeInfo* coclass = CoClassInfo(dispatch);
    if (!coclass) return nullptr;
    ITypeInfo* source = DefaultSourceInfo(coclass);
    coclass->Release();
    return source;
}

// Each step needs the one before it: the container, the event type info and its IID, the
// connection point, the sink, and then Advise. Every failure releases what was acquired so far and
// reports its code through ReportComError.
void MakeSink(Interpreter& interp, IDispatch* dispatch, const ArgumentList& arguments, Variant& result) {
    IConnectionPointContainer* container = nullptr;
    HRESULT outcome = dispatch->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container));
    if (FAILED(outcome)) return ReportComError(interp, outcome);
    ITypeInfo* events = EventInterface(dispatch, arguments);
    IID iid;
    if (!events || !TypeGuid(events, iid)) {
        container->Release();
        if (events) events->Release();
        return ReportComError(interp, TYPE_E_ELEMENTNOTFOUND);
    }
    IConnectionPoint* point = nullptr;
    outcome = container->FindConnectionPoint(iid, &point);
    container->Release();
    if (FAILED(outcome)) {
        events->Release();
        return ReportComError(interp, outcome);
    }
    auto* sink = new (std::nothrow)
        EventSink(dispatch, events, iid, std::u16string(arguments[1].ToText().view()), ComEvents::Of(interp).Queue());
    // The sink holds its own reference on events, so the local reference can be released now.
    events->Release();
    if (!sink) {
        point->Release();
        return ReportComError(interp, 1, u"Failed to create the Event Object.");
    }
    outcome = sink->Connect(point);
    point->Release();
    if (FAILED(outcome)) {
        sink->Release();
        return ReportComError(interp, outcome);
    }
    // On success @error is 0 and the result owns the sink.
    interp.SetErrorValue(0);
    result.SetObject(ComObject::Adopt(sink));
}

void ReadEventObject(Interpreter& interp, Variant& value) { value = ComEvents::Of(interp).EventObject(); }

// @COM_EVENTOBJ reads the object of the event being served.
constexpr MacroRow kComMacros[] = {{u"COM_EVENTOBJ", ReadEventObject}};

}  // namespace

int ObjEventSink(Interpreter& interp, ArgumentList& arguments, Variant& result) {
    // The result starts as the empty String, which every failure path returns.
    result.SetText(Text());
    const Variant& first = arguments[0];
    if (first.Type() == VariantType::String) {
        // A String first argument may only be "Korvex.Error", compared exactly. Alone, it reads
        // the handler's name; with a second argument, it installs the handler.
        if (first.ToText().view() != u"Korvex.Error") {
            ReportComError(interp, 1, u"Incorrect Parameter format");
            return 0;
        }
        if (arguments.size() == 1) {
            ErrorHandlerName(interp, result);
            return 0;
        }
        return InstallErrorHandler(interp, arguments[1], result);
    }
    // DispatchOf hands back a referenced pointer, which is released on every path below.
    IDispatch* dispatch = ComObject::DispatchOf(first);
    if (!dispatch) {
        ReportComError(interp, 1, u"First parameter must be of type 'Object'.");
        return 0;
    }
    if (arguments.size() < 2) {
        dispatch->Release();
        ReportComError(interp, 1, u"Incorrect Parameter format");
        return 0;
    }
    MakeSink(interp, dispatch, arguments, result);
    dispatch->Release();
    return 0;
}

void InstallComEvents(Interpreter& interp) {
    // Registers serving of the queue at the ComEvent rank, the @COM_EVENTOBJ macro, and the
    // handler for member syntax on values that are not Objects.
    interp.Run().AddEventSource(EventRank::ComEvent, ComEvents::Of(interp));
    interp.AddMacros(kComMacros);
    interp.SetNotAnObjectHandler(TakeNotAnObject);
}

}  // namespace korvex
