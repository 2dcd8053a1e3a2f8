// Result codes of the Backup, Restore and JSON-export commands, their workers
// and the administrator authentication.
#pragma once

namespace qnu::ui {

// Workers and commands.
inline constexpr int kCommandOk = 1;
inline constexpr int kWorkerFailedShown = 3;  // failed, already shown to the user
inline constexpr int kWorkerCancelled = 100;
inline constexpr int kErrBackupFailed = -42;     // gathering, saving or restoring failed
inline constexpr int kErrPrinterNotBack = -72;   // no answer after the restore's restart
inline constexpr int kErrNotConfirmed = -73;     // the printer did not confirm the settings
inline constexpr int kErrMissingObject = -5000;  // no file object, logo file or document
inline constexpr int kErrAuthentication = -5005;
inline constexpr int kErrNoView = -9998;     // a thread entry without its view
inline constexpr int kErrExportWrite = -42;  // the JSON file could not be created or written

// AuthenticateAdmin.
inline constexpr int kAuthOk = 1;
inline constexpr int kAuthCancelled = 100;
inline constexpr int kAuthWrongPassword = -9999;

}  // namespace qnu::ui
