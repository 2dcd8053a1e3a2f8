// The application object of the module: created when the library is loaded,
// it owns the view controller until the library is unloaded. Every export
// looks it up first; without it (or its controller) the export answers "not
// ready". Test programs that link the module statically start and stop it
// themselves, optionally with a controller of their own.
#pragma once

#include <memory>

namespace qnu::frame {

class CFormViewCtrl;

class CQNUBackupRestore {
public:
    explicit CQNUBackupRestore(std::unique_ptr<CFormViewCtrl> controller);
    ~CQNUBackupRestore();
    CQNUBackupRestore(const CQNUBackupRestore&) = delete;
    CQNUBackupRestore& operator=(const CQNUBackupRestore&) = delete;

    CFormViewCtrl* GetController() const noexcept { return m_controller.get(); }
    // Destroys the controller (which finalizes it) ahead of the object.
    void ReleaseController() noexcept;

    // The one instance, or null.
    static CQNUBackupRestore* GetApp() noexcept;
    // Creates the instance with `controller`: the module's own from the
    // library's entry point, one of their own from tests (the caller includes
    // form_view_ctrl.h). False without a controller.
    static bool Start(std::unique_ptr<CFormViewCtrl> controller) noexcept;
    // Destroys the instance and its controller.
    static void Stop() noexcept;
    // Forgets the instance without destroying it: at process exit the host's
    // windows are already gone.
    static void Abandon() noexcept;

private:
    std::unique_ptr<CFormViewCtrl> m_controller;
};

}  // namespace qnu::frame
