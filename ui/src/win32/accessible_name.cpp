// SPDX-License-Identifier: GPL-3.0-or-later
// A control's accessible name: annotated on its window through the platform's
// accessibility property service, so screen readers read it in place of the
// control's own text.

#include "win32_internal.h"

#include <initguid.h>
#include <oleacc.h>

#include "backend.h"

namespace morvane {

namespace {

// The property service of this thread, made once; nullptr where the platform has none.
IAccPropServices* PropertyService() {
  static IAccPropServices* service = [] {
    IAccPropServices* made = nullptr;
    // Joins the thread's apartment if it has one; the service lives as long as the program.
    const HRESULT joined = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (FAILED(joined) && joined != RPC_E_CHANGED_MODE) return made;
    if (FAILED(CoCreateInstance(CLSID_AccPropServices, nullptr, CLSCTX_INPROC_SERVER, IID_IAccPropServices,
                                reinterpret_cast<void**>(&made)))) {
      made = nullptr;
    }
    return made;
  }();
  return service;
}

}  // namespace

void backend::ApplyAccessibleName(ControlSlot& slot) {
  IAccPropServices* service = PropertyService();
  slot.nameAnnotated = false;
  if (service == nullptr) return;
  if (slot.accessibleName.empty()) {
    MSAAPROPID name = PROPID_ACC_NAME;
    service->ClearHwndProps(slot.hwnd, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF, &name, 1);
  } else {
    slot.nameAnnotated = SUCCEEDED(service->SetHwndPropStr(slot.hwnd, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF,
                                                           PROPID_ACC_NAME, Wide(slot.accessibleName).c_str()));
  }
}

}  // namespace morvane
