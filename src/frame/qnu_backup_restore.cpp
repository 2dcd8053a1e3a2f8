/*
 * Keeps the single application object behind a plain global pointer, through which the exports
 * reach the controller. Start and Stop take no lock, so they must not run concurrently.
 */
#include "frame/qnu_backup_restore.h"

#include <new>

#include "frame/form_view_ctrl.h"

namespace qnu::frame {
namespace {
CQNUBackupRestore* g_app = nullptr;
}

CQNUBackupRestore::CQNUBackupRestore(std::unique_ptr<CFormViewCtrl> controller)
    : m_controller(std::move(controller)) {}

CQNUBackupRestore::~CQNUBackupRestore() {
    ReleaseController();
}

void CQNUBackupRestore::ReleaseController() noexcept {
    m_controller.reset();
}

CQNUBackupRestore* CQNUBackupRestore::GetApp() noexcept {
    return g_app;
}

bool CQNUBackupRestore::Start(std::unique_ptr<CFormViewCtrl> controller) noexcept {
    // A second Start succeeds but keeps the first controller; the one passed in is destroyed on
    // return.
    if (g_app) return true;
    try {
        if (!controller) return false;
        g_app = new CQNUBackupRestore(std::move(controller));
        return true;
    } catch (...) {
        return false;
    }
}

void CQNUBackupRestore::Stop() noexcept {
    delete g_app;
    g_app = nullptr;
}

void CQNUBackupRestore::Abandon() noexcept {
    g_app = nullptr;
}

}  // namespace qnu::frame
