// Entry point of QNUBackupRestore.dll. The exports themselves are listed in
// QNUBackupRestore.def (plain names, no decoration beyond what the host expects).
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) DisableThreadLibraryCalls(instance);
    return TRUE;
}
