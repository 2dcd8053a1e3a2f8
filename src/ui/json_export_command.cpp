// The JSON export: writes the printer-settings document, as the host holds
// it, to a file of the user's choice, on the worker thread like a backup. A
// file that cannot be created or written is reported as a failure.
#include <string>

#include "platform/clock.h"
#include "platform/file.h"
#include "platform/text.h"
#include "platform/winui/file_dialogs.h"
#include "platform/winui/unique_handle.h"
#include "platform/winui/wide.h"
#include "ui/backup_restore_view.h"
#include "ui/command_codes.h"
#include "ui/command_support.h"
#include "ui/command_texts.h"

namespace qnu::ui {

using namespace lang::texts;
namespace {

std::u16string DefaultJsonFileName(const platform::LocalTime& now) {
    return FormatWide(u"PrinterSettings_%04d%02d%02d%02d%02d.json", now.year, now.month, now.day, now.hour,
                      now.minute);
}

}  // namespace

void CBackupRestoreView::OnBackupJson() {
    CommandScope command(*this);
    if (!command) return;
    // No pass phrase is needed: the document goes out as the host holds it.
    winui::FileDialogRequest request;
    request.owner = nullptr;
    request.filter = L"Printer settings file (*.json)|*.json||";
    request.defaultExtension = L"json";
    request.initialName = winui::ToWide(DefaultJsonFileName(platform::LocalNow()));
    request.flags = winui::kFileDialogPromptOverwrite;
    std::wstring chosen;
    if (winui::FileDialogs().ChooseSave(request, chosen) != winui::kFileDialogOk) return;
    m_jsonTarget = winui::ToU16(chosen);

    GetRunner().SetThreadEntry(&CBackupRestoreView::JsonExportThreadEntry);
    (void)ClaimEngine(1);
    const int r = GetRunner().RunWorker(this, this, host::kWorkerBackup);
    (void)ClaimEngine(0);
    if (r != kCommandOk) {
        ShowMessage(Hwnd(), host::kBoxError,
                    MessageText(GetModuleTexts(), kMsgBackupFailed, kTextBackupFailed));
    }
}

DWORD WINAPI CBackupRestoreView::JsonExportThreadEntry(void* parameter) noexcept {
    return RunThreadEntry(parameter, &CBackupRestoreView::JsonExportWorker);
}

int CBackupRestoreView::JsonExportWorker(frame::ProgressCallback callback) {
    winui::WaitCursor wait;
    Report(callback, 10);

    host::IDocumentAccessor* accessor = nullptr;
    if (!m_printerSettings ||
        m_printerSettings->GetAccessor(host::kAccessorCurrent, &accessor) != host::kDocOk || !accessor) {
        return kErrMissingObject;
    }
    // The text operation's result is not defined: what the buffer holds
    // afterwards is the text (none when the host put nothing there).
    std::uint32_t length = 0;
    (void)accessor->GetText(nullptr, 0, &length);
    std::string text;
    if (length) {
        // One byte more than the text, for a host that ends it with a NUL.
        text.assign(static_cast<std::size_t>(length) + 1, '\0');
        std::uint32_t got = length;
        (void)accessor->GetText(text.data(), length + 1, &got);
        text.resize(got < length ? got : length);
        text.resize(UntilNul(std::string_view(text)).size());
    }
    Report(callback, 50);

    platform::File file = platform::File::Create(m_jsonTarget, true);
    if (!file) return kErrExportWrite;
    if (!text.empty() && !file.Write(text.data(), text.size())) return kErrExportWrite;
    Report(callback, 100);
    return kCommandOk;
}

}  // namespace qnu::ui
