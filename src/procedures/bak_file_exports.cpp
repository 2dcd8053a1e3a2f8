// The two exports of the backup-file manager (plain C functions natively; on
// Windows QNUBackupRestore.def exports them under their plain names). They
// live here, where the file classes and the procedures meet: the manager that
// other modules get backs up and restores.
#include <new>

#include "bakfile/bak_file_manager.h"
#include "procedures/file_procedures.h"
#include "qnu/bak_file.h"

extern "C" bool QNU_BAKAPI CreateBakFileManager(qnu::IBakFileManager** manager) noexcept {
    if (!manager) return false;
    *manager = new (std::nothrow) qnu::CBakFileManager(&qnu::procedures::FileProcedures());
    return *manager != nullptr;
}

extern "C" bool QNU_BAKAPI ReleaseBakFileManager(qnu::IBakFileManager** manager) noexcept {
    if (!manager) return false;
    if (*manager) (*manager)->Destroy();
    *manager = nullptr;
    return true;
}
