// The IUnknown part of the IDispatch objects this program makes itself (the
// error object, event sinks, described interfaces): a thread-safe reference
// count, the interfaces answered, and no type information.
#pragma once

#include <oaidl.h>

#include <atomic>

namespace korvex {

class OwnDispatch : public IDispatch {
public:
    OwnDispatch() = default;
    virtual ~OwnDispatch() = default;
    OwnDispatch(const OwnDispatch&) = delete;
    OwnDispatch& operator=(const OwnDispatch&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IDispatch) && !AlsoAnswers(iid)) {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        *object = static_cast<IDispatch*>(this);
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        ULONG left = --references_;
        if (left == 0) delete this;
        return left;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }

protected:
    // Another interface this object stands for.
    virtual bool AlsoAnswers(REFIID) const { return false; }

private:
    std::atomic<ULONG> references_{1};
};

}  // namespace korvex
