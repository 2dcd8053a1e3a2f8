/*
 * Forwards the host's plain C calls to the view controller owned by the application object. Each
 * export hands WithController a fallback answer and a small lambda; the controller is looked up
 * afresh on every call, so no pointer is kept here that could outlive it. The order of calls is
 * checked by the controller, not here.
 */
#include "frame/exports.h"

#include "frame/common_form_view.h"
#include "frame/form_view_ctrl.h"
#include "frame/frame_codes.h"
#include "frame/qnu_backup_restore.h"

using qnu::frame::CFormViewCtrl;
using qnu::frame::CQNUBackupRestore;

namespace {

CFormViewCtrl* Controller() noexcept {
    CQNUBackupRestore* app = CQNUBackupRestore::GetApp();
    // The application object can outlive its controller (see ReleaseController), so the result may
    // be null even when the object exists.
    return app ? app->GetController() : nullptr;
}

// Runs `body` on the controller; `notReady` without one or when it throws.
template <typename Result, typename Body>
Result WithController(Result notReady, Body body) noexcept {
    // Exceptions have to stop here: this function is noexcept, so one that escaped would end the
    // host's process. A body that throws halfway gives the same answer as a missing controller,
    // although part of its work may be done.
    try {
        CFormViewCtrl* controller = Controller();
        return controller ? body(*controller) : notReady;
    } catch (...) {
        return notReady;
    }
}

}  // namespace

extern "C" {

int QNU_STDCALL FORMVIEWDLL_Initialize(HWND hostWindow, HWND parentWindow, void* context) noexcept {
    return WithController(qnu::frame::kErrNotReady, [&](CFormViewCtrl& c) {
        return c.Initialize(hostWindow, parentWindow, static_cast<qnu::host::PluginContext*>(context));
    });
}

int QNU_STDCALL FORMVIEWDLL_InitializeEngine(std::int32_t) noexcept {
    return WithController(qnu::frame::kErrNotReady, [](CFormViewCtrl&) { return qnu::frame::kOk; });
}

int QNU_STDCALL FORMVIEWDLL_Finalize() noexcept {
    // With no controller there is nothing to finalize, so the fallback is success.
    return WithController(qnu::frame::kOk, [](CFormViewCtrl& c) { return c.Finalize(); });
}

void* QNU_STDCALL FORMVIEWDLL_GetActiveView() noexcept {
    // The cast makes Result void*; a bare nullptr would deduce std::nullptr_t, to which the
    // lambda's pointer does not convert.
    return WithController(static_cast<void*>(nullptr),
                          [](CFormViewCtrl& c) { return static_cast<void*>(c.GetActiveView()); });
}

int QNU_STDCALL FORMVIEWDLL_ChangeMenuState(int type) noexcept {
    return WithController(qnu::frame::kErrNotReady,
                          [&](CFormViewCtrl& c) { return c.ChangeMenuState(type); });
}

int QNU_STDCALL FORMVIEWDLL_GetPluginInfo(void* record) noexcept {
    // Tested before the lookup, so a null record gives -6 even without a controller.
    if (!record) return qnu::frame::kErrNullRecord;
    return WithController(qnu::frame::kErrNotReady, [&](CFormViewCtrl& c) {
        c.GetPluginInfo(*static_cast<qnu::frame::PluginInfo*>(record));
        return qnu::frame::kOk;
    });
}

int QNU_STDCALL FORMVIEWDLL_ReadPrinterSettings() noexcept {
    return WithController(qnu::frame::kErrNotReady, [](CFormViewCtrl& c) { return c.ReadPrinterSettings(); });
}

int QNU_STDCALL FORMVIEWDLL_SetDefaltDataToPluginDataMgr(std::intptr_t value) noexcept {
    return WithController(qnu::frame::kErrNotReady,
                          [&](CFormViewCtrl& c) { return c.SetDefaultData(value); });
}

int QNU_STDCALL FORMVIEWDLL_GetDependPluginData(std::intptr_t value, std::uint32_t* out) noexcept {
    return WithController(qnu::frame::kErrNotReady,
                          [&](CFormViewCtrl& c) { return c.GetDependPluginData(value, out); });
}

int QNU_STDCALL FORMVIEWDLL_CallFunction(int code, std::intptr_t argument) noexcept {
    return WithController(0, [&](CFormViewCtrl& c) { return c.CallFunction(code, argument); });
}

int QNU_STDCALL FORMVIEWDLL_CheckMenuState() noexcept {
    return WithController(0, [](CFormViewCtrl& c) { return c.CheckMenuState(); });
}

}  // extern "C"
