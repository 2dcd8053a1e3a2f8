/*
 * Adds one backup/restore view to the form and passes each show event to it while it is active.
 */
#include "ui/backup_restore_view_ctrl.h"

#include "ui/backup_restore_view.h"

namespace qnu::ui {

void CBackupRestoreViewCtrl::OnShowView() {
    // The cast gives null when no view is active or the active one is of another type; the event
    // is then ignored.
    if (auto* view = dynamic_cast<CBackupRestoreView*>(GetActiveView())) (void)view->OnScreenShown();
}

void CBackupRestoreViewCtrl::CreateViews() {
    AddView(new CBackupRestoreView());
}

}  // namespace qnu::ui
