// Entry point of QNUBackupRestore.dll: the application object lives from the
// load of the library to its unload. The exports themselves are listed in
// QNUBackupRestore.def (exactly the names the host and the other modules use).
#include <windows.h>

#include <memory>

#include "frame/qnu_backup_restore.h"
#include "ui/backup_restore_view_ctrl.h"

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    switch (reason) {
        case DLL_PROCESS_ATTACH:
            DisableThreadLibraryCalls(instance);
            try {
                return qnu::frame::CQNUBackupRestore::Start(std::make_unique<qnu::ui::CBackupRestoreViewCtrl>())
                           ? TRUE
                           : FALSE;
            } catch (...) {
                return FALSE;
            }
        case DLL_PROCESS_DETACH:
            // At process exit the host's windows and threads are already gone:
            // nothing is left to finalize.
            if (reserved) {
                qnu::frame::CQNUBackupRestore::Abandon();
            } else {
                qnu::frame::CQNUBackupRestore::Stop();
            }
            return TRUE;
        default:
            return TRUE;
    }
}
