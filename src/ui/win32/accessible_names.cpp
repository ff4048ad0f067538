#include "ui/win32/accessible_names.h"

#include <objbase.h>
// oleacc.h then defines the class, interface and property identifiers itself; oleacc.dll is not
// linked but loaded by COM when the class is asked for, so a system without it still starts.
#include <initguid.h>
#include <oleacc.h>

namespace corvane::ui::win32 {

OleaccNames::OleaccNames() {
    // S_FALSE (already initialized on this thread) must be balanced too; a thread already in
    // the multithreaded apartment serves as it is.
    const HRESULT started = CoInitialize(nullptr);
    comStarted_ = SUCCEEDED(started);
    if (!comStarted_ && started != RPC_E_CHANGED_MODE) return;
    void* services = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_AccPropServices, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_IAccPropServices, &services)))
        services_ = static_cast<IAccPropServices*>(services);
}

OleaccNames::~OleaccNames() {
    if (services_) services_->Release();
    if (comStarted_) CoUninitialize();
}

void OleaccNames::Give(HWND window, const std::wstring& name, const std::wstring& description) {
    if (!services_ || !window) return;
    // A failure leaves the control as it was: read by its text, or unnamed.
    if (!name.empty())
        services_->SetHwndPropStr(window, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF,
                                  PROPID_ACC_NAME, name.c_str());
    if (!description.empty())
        services_->SetHwndPropStr(window, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF,
                                  PROPID_ACC_DESCRIPTION, description.c_str());
}

void OleaccNames::TakeBack(HWND window) {
    if (!services_ || !window) return;
    const MSAAPROPID props[] = {PROPID_ACC_NAME, PROPID_ACC_DESCRIPTION};
    services_->ClearHwndProps(window, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF, props, 2);
}

}  // namespace corvane::ui::win32
