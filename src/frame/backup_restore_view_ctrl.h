// The controller of this module: one Backup/Restore view, told each time the
// host shows it.
#pragma once

#include "frame/form_view_ctrl.h"

namespace qnu::frame {

class CBackupRestoreViewCtrl : public CFormViewCtrl {
public:
    void OnShowView() override;
    void CreateViews() override;
};

}  // namespace qnu::frame
