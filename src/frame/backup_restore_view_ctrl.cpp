/*
 * Creates the module's single view and passes the host's show event to the active view when its
 * type matches.
 */
#include "frame/backup_restore_view_ctrl.h"

#include "ui/backup_restore_view.h"

namespace qnu::frame {

void CBackupRestoreViewCtrl::OnShowView() {
    if (auto* view = dynamic_cast<ui::CBackupRestoreView*>(GetActiveView())) (void)view->OnScreenShown();
}

void CBackupRestoreViewCtrl::CreateViews() {
    AddView(new ui::CBackupRestoreView());
}

}  // namespace qnu::frame
