// Result codes of the plug-in frame: the exports, the view controller, the
// worker runner and the device routines of the common form view. Commands and
// workers report 1 for success; the exports and the controller 0.
#pragma once

namespace qnu::frame {

inline constexpr int kOk = 0;
inline constexpr int kSuccess = 1;       // workers, commands, host requests
inline constexpr int kErrNotReady = -1;  // no application object or controller; no active view
inline constexpr int kErrNotInitialized = -2;
inline constexpr int kErrAlreadyInitialized = -3;
inline constexpr int kErrStayOnScreen = -5;  // the user chose to stay on the screen
inline constexpr int kErrNullRecord = -6;
inline constexpr int kErrWorkerThread =
    -24;  // resume failed, exit code unreadable; no controller (ConnectPrinter)
inline constexpr int kErrNoWindow = -25;  // no host, progress window or thread; no controller (WaitForReboot)
inline constexpr int kErrCommunication = -60;  // communication error, already shown
inline constexpr int kErrNotReadyInTime =
    -64;  // host state forbids device work, or printer not ready in time
inline constexpr int kErrNoAnswerAfterRestart = -66;
inline constexpr int kErrEngineEntryPoints = -68;
inline constexpr int kErrNotSupported = -9995;

}  // namespace qnu::frame
