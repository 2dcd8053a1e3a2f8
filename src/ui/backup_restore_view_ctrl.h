// The controller of this module: one Backup/Restore view, told each time the
// host shows it. The library's entry point hands it to the application object.
#pragma once

#include "frame/form_view_ctrl.h"

namespace qnu::ui {

class CBackupRestoreViewCtrl : public frame::CFormViewCtrl {
public:
    void OnShowView() override;
    void CreateViews() override;
};

}  // namespace qnu::ui
