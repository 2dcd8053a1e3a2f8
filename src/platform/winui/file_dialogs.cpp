/*
 * Shows the open and save dialogs behind a replaceable interface. FileDialogs() returns the
 * implementation in g_current, or the system one when that is null; ScopedFileDialogs swaps the
 * pointer and later puts it back. The system one translates a request into an OPENFILENAMEW that
 * points into strings kept beside it, shows the dialog and reads the chosen path from the same
 * buffer that carried the initial name.
 */
#include "platform/winui/file_dialogs.h"

#include <algorithm>

namespace qnu::winui {
namespace {

// Room for long paths; the initial name is cut to fit.
constexpr std::size_t kPathBufferChars = 32768;

class SystemDialogs final : public IFileDialogs {
public:
    int ChooseOpen(const FileDialogRequest& request, std::wstring& path) override {
        return Run(request, true, path);
    }
    int ChooseSave(const FileDialogRequest& request, std::wstring& path) override {
        return Run(request, false, path);
    }

private:
    static int Run(const FileDialogRequest& request, bool open, std::wstring& path) {
        SystemFileDialogCall call;
        PrepareSystemFileDialog(request, call);
        BOOL ok = open ? GetOpenFileNameW(&call.ofn) : GetSaveFileNameW(&call.ofn);
        // A cancelled dialog and a failed call both give FALSE, so callers see either one as a
        // cancel.
        if (!ok) return kFileDialogCancel;
        path.assign(call.buffer.c_str());
        return kFileDialogOk;
    }
};

IFileDialogs* g_current = nullptr;

}  // namespace

IFileDialogs& SystemFileDialogs() noexcept {
    static SystemDialogs dialogs;
    return dialogs;
}

IFileDialogs& FileDialogs() noexcept {
    return g_current ? *g_current : SystemFileDialogs();
}

// Each scope remembers what it replaced, so scopes can nest as long as they end in reverse order.
ScopedFileDialogs::ScopedFileDialogs(IFileDialogs& dialogs) noexcept : m_previous(g_current) {
    g_current = &dialogs;
}
ScopedFileDialogs::~ScopedFileDialogs() {
    g_current = m_previous;
}

// Without closing bars, "A|*.a" has 5 characters and gets two NULs, 7 in all.
std::wstring FilterForSystemDialog(std::wstring_view filter) {
    std::wstring result(filter);
    for (wchar_t& c : result)
        if (c == L'|') c = L'\0';
    // A filter list ends with an empty string: two NULs in a row.
    while (result.size() < 2 || result[result.size() - 1] != L'\0' || result[result.size() - 2] != L'\0')
        result.push_back(L'\0');
    return result;
}

void PrepareSystemFileDialog(const FileDialogRequest& request, SystemFileDialogCall& call) {
    call.filter = request.filter.empty() ? std::wstring() : FilterForSystemDialog(request.filter);
    // The system wants the extension without "." (and appends only what follows
    // it), so a default written as "*.zkf" would give names ending in ".*.z".
    std::wstring_view ext = request.defaultExtension;
    // The longer prefix is tested first: "*.zkf" becomes "zkf", ".bak" becomes "bak", and "bak"
    // stays as it is.
    if (ext.starts_with(L"*."))
        ext.remove_prefix(2);
    else if (ext.starts_with(L"."))
        ext.remove_prefix(1);
    call.defaultExtension.assign(ext);
    call.initialFolder = request.initialFolder;
    call.buffer.assign(kPathBufferChars, L'\0');
    // At most 32767 characters are copied, so the last one stays NUL and ends the text.
    request.initialName.copy(call.buffer.data(), std::min(request.initialName.size(), kPathBufferChars - 1));

    // The pointers are taken once the strings have their final contents; changing a string
    // afterwards could leave them dangling.
    OPENFILENAMEW& ofn = call.ofn;
    ofn = OPENFILENAMEW{};
    ofn.lStructSize = sizeof(ofn);
    ofn.hwndOwner = request.owner;
    ofn.lpstrFilter = call.filter.empty() ? nullptr : call.filter.c_str();
    ofn.nFilterIndex = call.filter.empty() ? 0 : 1;
    ofn.lpstrFile = call.buffer.data();
    ofn.nMaxFile = static_cast<DWORD>(call.buffer.size());
    ofn.lpstrInitialDir = call.initialFolder.empty() ? nullptr : call.initialFolder.c_str();
    ofn.lpstrDefExt = call.defaultExtension.empty() ? nullptr : call.defaultExtension.c_str();
    ofn.Flags = OFN_EXPLORER;
    if (request.flags & kFileDialogHideReadOnly) ofn.Flags |= OFN_HIDEREADONLY;
    if (request.flags & kFileDialogMustExist) ofn.Flags |= OFN_FILEMUSTEXIST;
    if (request.flags & kFileDialogPromptOverwrite) ofn.Flags |= OFN_OVERWRITEPROMPT;
}

}  // namespace qnu::winui
