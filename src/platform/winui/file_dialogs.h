// The seam in front of the common open and save dialogs. Callers describe the
// dialog (owner, filter in the framework's form "Backup File(*.BAK)|*.BAK||",
// default extension, initial folder and name, flags) and get the result
// (kFileDialogOk or kFileDialogCancel) and the chosen path. Production shows
// GetOpenFileNameW/GetSaveFileNameW; tests install a scripted fake with
// ScopedFileDialogs and read back what was asked.
#pragma once

#include <windows.h>

#include <commdlg.h>

#include <string>
#include <string_view>

namespace qnu::winui {

inline constexpr int kFileDialogOk = IDOK;
inline constexpr int kFileDialogCancel = IDCANCEL;

enum FileDialogFlags : unsigned {
    kFileDialogHideReadOnly = 0x1,     // no read-only check box
    kFileDialogMustExist = 0x2,        // only existing files are accepted
    kFileDialogPromptOverwrite = 0x4,  // ask before replacing an existing file
};

struct FileDialogRequest {
    HWND owner = nullptr;
    std::wstring filter;            // "Name|pattern|...|", "|" between the parts
    std::wstring defaultExtension;  // appended when the user types a name without one
    std::wstring initialFolder;
    std::wstring initialName;
    unsigned flags = 0;  // FileDialogFlags
};

class IFileDialogs {
public:
    virtual ~IFileDialogs() = default;
    // kFileDialogOk with `path` set to the chosen file, or kFileDialogCancel (path untouched).
    virtual int ChooseOpen(const FileDialogRequest& request, std::wstring& path) = 0;
    virtual int ChooseSave(const FileDialogRequest& request, std::wstring& path) = 0;
};

// The common dialogs of the system.
IFileDialogs& SystemFileDialogs() noexcept;
// The dialogs in use: the system's unless a ScopedFileDialogs is alive.
IFileDialogs& FileDialogs() noexcept;

// Puts `dialogs` in use for the lifetime of the scope (user-interface thread only).
class ScopedFileDialogs {
public:
    explicit ScopedFileDialogs(IFileDialogs& dialogs) noexcept;
    ~ScopedFileDialogs();
    ScopedFileDialogs(const ScopedFileDialogs&) = delete;
    ScopedFileDialogs& operator=(const ScopedFileDialogs&) = delete;

private:
    IFileDialogs* m_previous;
};

// "A|*.a||" → "A\0*.a\0\0": the filter as OPENFILENAMEW wants it (always
// ending in two NULs, even when the input lacks the closing bars).
std::wstring FilterForSystemDialog(std::wstring_view filter);

// The system dialogs' description of `request`: the fields that
// GetOpenFileNameW/GetSaveFileNameW receive. `filter`, `defaultExtension`,
// `initialFolder` and `buffer` hold the texts it points to and must outlive it.
struct SystemFileDialogCall {
    OPENFILENAMEW ofn{};
    std::wstring filter;
    std::wstring defaultExtension;
    std::wstring initialFolder;
    std::wstring buffer;
};
void PrepareSystemFileDialog(const FileDialogRequest& request, SystemFileDialogCall& call);

}  // namespace qnu::winui
