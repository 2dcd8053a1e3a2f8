// The Restore command: OnBrowse picks a BAK file that suits the printer and
// that the restore would take, OnRestore refuses any other before it asks,
// fixes the restore request and runs RestoreWorker on the worker thread,
// where a restore session runs its steps (procedures/restore_session.h) and
// asks the screen through RestoreScreenHost; the session's report becomes the
// one final message, and some outcomes close the host utility.
#include <algorithm>
#include <cstring>

#include "bakfile/bak_file_manager.h"
#include "device/device_bytes.h"
#include "device/document_values.h"
#include "device/json_parser.h"
#include "frame/frame_codes.h"
#include "platform/host_message.h"
#include "platform/text.h"
#include "platform/winui/file_dialogs.h"
#include "platform/winui/unique_handle.h"
#include "platform/clock.h"
#include "platform/file.h"
#include "procedures/restore_base.h"
#include "procedures/restore_session.h"
#include "procedures/restore_v2.h"
#include "ui/backup_restore_view.h"
#include "ui/command_codes.h"
#include "ui/command_support.h"
#include "ui/command_texts.h"
#include "ui/portable/pause_texts.h"
#include "ui/portable/restorable.h"
#include "ui/portable/restore_outcome.h"
#include "ui/resources/resource.h"

namespace qnu::ui {

using namespace lang::texts;
namespace {

constexpr std::u16string_view kNetworkConnection = u"NET";
// Counts UTF-16 units with the terminating NUL, so a text read into such a buffer has at most 259
// characters.
constexpr std::uint32_t kHostTextChars = 260;
constexpr std::uint32_t kModelNameChars = 256;
constexpr std::string_view kEnabled = "Enable";

}  // namespace

// A refused file leaves m_restoreFileName and the description as they were, so an earlier choice
// survives a bad pick. Cancelling the dialog also changes nothing. The Restore button is not
// enabled directly but through the command scope, for when the command ends.
void CBackupRestoreView::OnBrowse() {
    CommandScope command(*this);
    if (!command) return;
    std::u16string chosen;
    if (ChooseBackupFile(true, chosen) != winui::kFileDialogOk) return;
    const RestoreFileCheck check = CheckRestorableFile(chosen);
    if (check.refusal == RestoreRefusal::None) {
        m_restoreFileName = std::move(chosen);
        RefreshRestoreInfo();
        command.EnableAtEnd(IDC_RESTORE, true);
    } else {
        ShowRefusal(check);
    }
}

// Judges the file for both OnBrowse and OnRestore. Besides returning the verdict it has a side
// effect: it sets m_autoCertUpdate from the file's network settings, and ShowRestoreEnd later
// reads that to choose how a successful restore ends. The file is opened through m_bakFileManager,
// the manager RestorePreview compares its file pointer with.
RestoreFileCheck CBackupRestoreView::CheckRestorableFile(const std::u16string& path) {
    // Stays an empty string when there is no capability reader; the check then runs with an empty
    // model name.
    char16_t printerModel[kModelNameChars] = {};
    if (host::ICapabilityReader* reader = GetCapabilityReader()) {
        (void)reader->GetModelNameWide(1, printerModel, kModelNameChars, 0, 0);
        // The reader's result is ignored, so the last element is forced to NUL to keep the buffer
        // a terminated string whatever was written into it.
        printerModel[kModelNameChars - 1] = u'\0';
    }
    RestoreFileCheck check = CheckRestoreFile(m_bakFileManager, path, printerModel);
    if (!check.file) return check;

    // Cleared before reading, so that a file without readable network settings does not inherit
    // the answer of the file checked before it.
    m_autoCertUpdate = 0;
    ByteString settings;
    // The lower size bound must hold before the header is skipped: substr throws when its start
    // lies beyond the end. A block of exactly the header's length passes and gives the parser an
    // empty text. A block that cannot be read, or is too short or too long, does not refuse the
    // file; it merely leaves the flag at 0.
    if (check.file->ReadContent(bak::kKindPrinterSettings, bak::kSubIdNetworkSettings, settings) ==
            bak::kOk &&
        settings.size() >= device::kCommandHeaderLength &&
        settings.size() <= device::kMaxSettingsBlockBytes) {
        device::CJSONParser json;
        std::string value;
        // The comparison is exact and case-sensitive: "Enable" sets the flag, while "enable" or a
        // missing value leaves it at 0.
        if (json.Parse(settings.view().substr(device::kCommandHeaderLength)) == device::kJsonOk &&
            json.GetString(device::kPathAutoCertUpdate, value) == device::kJsonOk && value == kEnabled) {
            m_autoCertUpdate = 1;
        }
    }
    return check;
}

void CBackupRestoreView::ShowRefusal(const RestoreFileCheck& check) {
    const lang::CLangResMgr& texts = GetModuleTexts();
    ShowMessage(Hwnd(), host::kBoxError,
                MessageText(texts, kMsgFileNotSupported, kTextFileNotSupported) + u"\n\n" +
                    RefusalText(texts, check));
}

bool CBackupRestoreView::IsNetworkConnection() const {
    if (!m_context) return false;
    const auto& kind = m_context->m_device.m_connectionKind;
    // The view is built with the array's full size, so a field filled to its end without a NUL is
    // not read past it. Without a context the answer is false, and the network note is left out.
    return UntilNul(std::u16string_view(kind, std::size(kind))) == kNetworkConnection;
}

// Runs on the user-interface thread in a fixed order: check, question, request, worker, final
// message. What the worker needs is stored in members before it starts, and its result comes back
// in m_restoreReport.
void CBackupRestoreView::OnRestore() {
    CommandScope command(*this);
    if (!command) return;
    winui::WaitCursor wait;
    const lang::CLangResMgr& texts = GetModuleTexts();
    if (!CheckSetUpForRestore()) return;
    // Every refusal comes before the question, the password and the snapshot.
    const RestoreFileCheck check = CheckRestorableFile(m_restoreFileName);
    // The file is checked again although OnBrowse accepted it, because it may have changed on disk
    // since. This second check also renews m_autoCertUpdate for the message at the end.
    if (check.refusal != RestoreRefusal::None) {
        ShowRefusal(check);
        return;
    }

    char16_t utility[kHostTextChars] = {};
    if (host::IHostSettingsReader* reader = GetSettingsReader()) {
        (void)reader->GetSetting(u"common", u"UtilityName", utility, kHostTextChars);
        utility[kHostTextChars - 1] = u'\0';
    }
    const bool network = IsNetworkConnection();
    // Built once and used twice, in the question and in the completion message. It carries its own
    // leading blank line, so both places can append it unconditionally, even when it is empty.
    const std::u16string networkNote =
        network ? u"\n\n" + FillFormat(MessageText(texts, kMsgNetworkNote), {utility}) : std::u16string();

    const std::u16string preview = RestorePreview(check.file);
    // Anything but an explicit Yes, closing the box included, returns before a request is stored
    // or the worker starts.
    if (ShowMessage(Hwnd(), host::kBoxQuestion,
                    MessageText(texts, kMsgRestoreConfirm, kTextRestoreConfirm) +
                        (preview.empty() ? u"" : u"\n\n" + preview) +
                        PausesParagraph(texts, m_bakFileManager, check.file, m_context) + networkNote) !=
        host::kAnswerYes) {
        return;
    }

    procedures::RestoreRequest request;
    request.file = m_restoreFileName;
    request.passwordCheck = m_passwordCheck;
    request.snapshotWanted = SnapshotWanted();
    request.engine = GetEngine();
    request.printerSettings = m_printerSettings;
    request.progressStart = kRestoreProgressStart;
    request.snapshotProgressEnd = kSnapshotProgressEnd;
    request.progressEnd = kRestoreProgressEnd;
    m_restoreRequest = std::move(request);
    // The flag is read from m_restoreRequest because the local request has just been moved from.
    // The sources are gathered here, before the worker starts, and TakeSafetySnapshot later uses
    // them from the worker.
    m_snapshotSources = m_restoreRequest.snapshotWanted ? SnapshotSourcesNow() : procedures::SnapshotSources{};
    // Drops the record of an earlier restore, so that its snapshot cannot be taken for this one's.
    m_snapshot = {};

    // Must come before the worker: a restore can write a new password into the m_printerSettings
    // documents (TakeRestoredPassword), and the baseline has to show them as they were before.
    TakeReadBackBaseline();
    (void)RunRestoreWorker();
    // The worker's return code is dropped; the message is chosen from the report alone, which
    // tells more outcomes apart than the code does.
    ShowRestoreEnd(m_restoreReport, networkNote, utility);
}

// Joins the failure heading, the general note and, if there is one, the specific reason, each
// separated by a blank line. AskPutBack uses the same text in front of its offer, so the question
// and the final message describe the failure alike.
std::u16string CBackupRestoreView::RestoreFailure(const procedures::RestoreResult& result, TakenParts taken) {
    const lang::CLangResMgr& texts = GetModuleTexts();
    std::u16string failure =
        MessageText(texts, kMsgRestoreFailed, kTextRestoreFailed) + u"\n\n" + MessageText(texts, kMsgRestoreFailedNote);
    if (const std::u16string why = RestoreFailureText(texts, result, taken); !why.empty()) failure += u"\n\n" + why;
    return failure;
}

// Works in two stages. The first switch finishes the ends that have a message of their own and
// returns. The ends that involve a partly applied file fall through to the second, where each
// message starts with the failure text. CloseHost follows the message box, so the user has read
// the text before the utility closes.
void CBackupRestoreView::ShowRestoreEnd(const procedures::RestoreReport& report, const std::u16string& networkNote,
                                        std::u16string_view utility) {
    using procedures::RestoreEnd;
    const lang::CLangResMgr& texts = GetModuleTexts();
    const std::u16string utilityName(utility);
    auto printerNotBack = [&] { return FillFormat(MessageText(texts, kMsgPrinterNotBack), {utilityName, utilityName}); };
    switch (report.end) {
        case RestoreEnd::Cancelled:
            return;
        case RestoreEnd::WrongPassword:
            ShowMessage(Hwnd(), host::kBoxError, MessageText(texts, kMsgPasswordFailed, kTextPasswordFailed));
            return;
        case RestoreEnd::Restored:
            // Tested first, because the read-back further down needs a printer that answers.
            if (!report.printerBack) {
                ShowMessage(Hwnd(), host::kBoxError, printerNotBack());
                CloseHost();
                return;
            }
            // This path closes the utility without telling the host that the restore finished and
            // without a read-back; the notice is the last thing shown.
            if (m_autoCertUpdate) {
                std::u16string name;
                if (host::IHostSettingsReader* reader = GetSettingsReader()) {
                    host::HostString text{nullptr};
                    reader->GetUtilityName(&text);
                    name = HandedText(text.m_text, kHostTextChars - 1);
                }
                std::u16string block;
                texts.GetMessageBlock(kMsgAutoCertUpdateBlock, block);
                ShowMessage(Hwnd(), host::kBoxNoticeBeforeClose, FillFormat(block, {name, name}));
                CloseHost();
                return;
            }
            // The host is told before the box opens. ReadBackAfterRestore is evaluated as part of
            // the message text, so its worker also runs to its end before the user sees anything.
            // It stores its outcome in m_restoreReport.restore, the reason that member is passed
            // here rather than the const report.
            TellHostRestored();
            ShowMessage(Hwnd(), host::kBoxInformation,
                        MessageText(texts, kMsgRestoreCompleted, kTextRestoreCompleted) + u"\n\n" +
                            MessageText(texts, kMsgRestoreCompletedNote) + networkNote + u"\n\n" +
                            ReadBackAfterRestore(m_restoreFileName, m_restoreReport.restore));
            return;
        case RestoreEnd::NotConfirmed:
            ShowMessage(Hwnd(), host::kBoxNoticeBeforeCloseAlt, NotConfirmedText(texts));
            CloseHost();
            return;
        case RestoreEnd::Failed:
            ShowMessage(Hwnd(), host::kBoxError, RestoreFailure(report.restore));
            return;
        default:
            break;
    }

    // The printer took parts of the file: the failure, then what it holds now.
    // Only a snapshot that is still the one written is named. Once a put-back
    // was sent, the parts taken are not said to stay applied: a put-back that
    // failed after the printer took parts of the snapshot changed them too.
    const bool snapshotExists = procedures::IsSnapshotAsWritten(report.snapshot);
    const bool putBackSent = report.end == RestoreEnd::PutBack || report.end == RestoreEnd::PutBackNotBack ||
                             report.end == RestoreEnd::PutBackNotConfirmed || report.PutBackStoppedPartway();
    std::u16string text =
        RestoreFailure(report.restore, putBackSent ? TakenParts::PutBackSent : TakenParts::StayApplied) + u"\n\n";
    switch (report.end) {
        case RestoreEnd::PutBack:
            // The host is told here too although the restore failed, since the put-back has
            // written to the printer as well.
            TellHostRestored();
            // The snapshot put back is checked the same way.
            ShowMessage(Hwnd(), host::kBoxError,
                        text + RestoreEndText(texts, report, snapshotExists) + u"\n\n" +
                            ReadBackAfterRestore(report.snapshot.path, m_restoreReport.putBack, true));
            return;
        case RestoreEnd::PutBackNotBack:
            ShowMessage(Hwnd(), host::kBoxError,
                        text + RestoreEndText(texts, report, snapshotExists) + u"\n\n" + printerNotBack());
            CloseHost();
            return;
        case RestoreEnd::PutBackNotConfirmed:
            ShowMessage(Hwnd(), host::kBoxNoticeBeforeCloseAlt,
                        text + RestoreEndText(texts, report, snapshotExists) + u"\n\n" + NotConfirmedText(texts));
            CloseHost();
            return;
        case RestoreEnd::PutBackFailed:
            // The put-back's own failure reason is added only when the put-back was not refused.
            // The break then leads to the shared message below.
            if (report.putBackRefusal == procedures::PutBackRefusal::None) {
                if (const std::u16string why = RestoreFailureText(texts, report.putBack); !why.empty())
                    text += why + u"\n\n";
            }
            break;
        default:
            break;
    }
    ShowMessage(Hwnd(), host::kBoxError, text + RestoreEndText(texts, report, snapshotExists));
}

// Prepares and starts the worker. The engine's pre-restore hook is optional and is called only
// when the engine declares entry points and this one is set.
int CBackupRestoreView::RunRestoreWorker() {
    if (host::ICommEngine* engine = m_context ? m_context->m_engine : nullptr) {
        if (engine->m_hasEntryPoints && engine->m_preRestore) (void)engine->m_preRestore();
    }
    // Cleared before the start, so that ShowRestoreEnd cannot show the outcome of an earlier
    // restore.
    m_restoreReport = {};
    // The runner is shared with the read-back worker, which installs its own entry, so the entry
    // has to be set before each run.
    GetRunner().SetThreadEntry(&CBackupRestoreView::RestoreThreadEntry);
    (void)ClaimEngine(1);
    return GetRunner().RunWorker(this, this, host::kWorkerRestore);
}

// With the reboot check on, the printer is waited for first and the host gets two messages, done
// and then finished; otherwise it gets only the finished one. The result of the wait does not hold
// the messages back.
void CBackupRestoreView::TellHostRestored() {
    if (m_rebootCheck) {
        (void)WaitForReady();
        platform::SendHostMessage(GetHostWindow(), host::kMsgRestoreDone, 0, 0);
    }
    platform::SendHostMessage(GetHostWindow(), host::kMsgRestoreFinished, 0, 0);
}

DWORD WINAPI CBackupRestoreView::RestoreThreadEntry(void* parameter) noexcept {
    return RunThreadEntry(parameter, &CBackupRestoreView::RestoreWorker);
}

// Called from the worker through PrinterTookPassword. Keeps the host's copies in step with the
// printer: the context field and both the old and the new password value of the current settings
// document. Only the context field is cut to its capacity; the document values are written from
// the whole text.
void CBackupRestoreView::TakeRestoredPassword(std::string_view password) {
    if (m_context) {
        // The field holds 259 bytes and a NUL; a longer text is cut there.
        const std::size_t n = std::min(password.size(), host::kRestoredPasswordCapacity - 1);
        std::memcpy(m_context->m_restoredPassword, password.data(), n);
        m_context->m_restoredPassword[n] = '\0';
    }
    (void)device::WriteDocumentValue(m_printerSettings, host::kAccessorCurrent, device::kPathOldPassword,
                                     password);
    (void)device::WriteDocumentValue(m_printerSettings, host::kAccessorCurrent, device::kPathNewPassword,
                                     password);
    // Sent last, when the context and the documents have already been updated.
    SendModuleRequest(host::kRequestPasswordRestored, 1);
}

// What the restore session asks of the screen, on the worker thread.
class RestoreScreenHost final : public procedures::RestoreSessionHost {
public:
    RestoreScreenHost(CBackupRestoreView& view, frame::ProgressCallback callback) : m_view(view), m_callback(callback) {}

    procedures::Authentication Authenticate(std::string& password) override {
        switch (m_view.AuthenticateAdmin(password)) {
            case kAuthOk:
                return procedures::Authentication::Ok;
            // Cancel in the password dialog ends the restore silently.
            case kAuthCancelled:
                return procedures::Authentication::Cancelled;
            // Every other code, errors included, counts as a refusal, so an unexpected result
            // never lets the restore go on.
            default:
                return procedures::Authentication::Refused;
        }
    }
    // False means only that the user declined to go on. True does not promise a snapshot: with
    // snapshots turned off, or after a Yes to restoring without one, the record copied here is an
    // empty one.
    bool TakeSnapshot(const IBakFile* restoring, procedures::SnapshotRecord& record) override {
        if (m_view.TakeSafetySnapshot(m_callback, restoring) == kWorkerCancelled) return false;
        record = m_view.m_snapshot;
        return true;
    }
    bool ConnectionGood() override {
        // The claim opens a connection the printer dropped (a restart); the
        // engine's status then says whether there is one.
        host::ICommEngine* engine = m_view.GetEngine();
        // Starts at a value that means "not good", so a status call that succeeds without writing
        // it is not taken for a connection. The claim has to stand before the status call in the
        // condition, as the && chain runs left to right.
        std::uint32_t value = 1;
        return engine && m_view.ClaimEngine(1) == 0 && engine->Status(&value) == 0 && value == 0;
    }
    void PrinterTookPassword(std::string_view password) override { m_view.TakeRestoredPassword(password); }
    // Without the reboot check the printer counts as back at once, after the settling pause if one
    // was asked for. The progress reports repeat the same figure.
    bool WaitForPrinter(BakProgressCallback, bool settle) override {
        if (settle) {
            // The pause a restore that went through makes while the printer
            // applies what it took, before it restarts.
            for (int k = 0; k < procedures::kSettleReports; ++k) {
                platform::SleepMs(procedures::kSettlePauseMs);
                m_view.Report(m_callback, kRestoreProgressEnd);
            }
        }
        return !m_view.m_rebootCheck || m_view.WaitForReboot(m_callback) == frame::kSuccess;
    }
    bool PutBackWanted(const procedures::RestoreReport& report) override { return m_view.AskPutBack(report); }

private:
    CBackupRestoreView& m_view;
    frame::ProgressCallback m_callback;
};

// Runs one restore session and leaves its full report in m_restoreReport for the user-interface
// thread.
int CBackupRestoreView::RestoreWorker(frame::ProgressCallback callback) {
    winui::WaitCursor wait;
    // A copy, completed with the callback and then moved into the session; the member stays
    // intact.
    procedures::RestoreRequest request = m_restoreRequest;
    request.callback = callback;
    request.userValue = GetRunner().GetProgressUserValue();
    RestoreScreenHost host(*this, callback);
    procedures::RestoreSession session(m_bakFileManager, host, std::move(request));
    Report(callback, 10);
    m_restoreReport = session.Run();
    Report(callback, 100);

    using procedures::RestoreEnd;
    switch (m_restoreReport.end) {
        case RestoreEnd::Restored:
            return m_restoreReport.printerBack ? kCommandOk : kErrPrinterNotBack;
        case RestoreEnd::Cancelled:
            return kWorkerCancelled;
        case RestoreEnd::WrongPassword:
            return kErrAuthentication;
        case RestoreEnd::NotConfirmed:
        case RestoreEnd::PutBackNotConfirmed:
            return kErrNotConfirmed;
        case RestoreEnd::PutBackNotBack:
            return kErrPrinterNotBack;
        // Covers a plain failure and also a put-back that succeeded: the printer then holds the
        // snapshot, not the file the user asked for, so the command still counts as failed.
        default:
            return kErrBackupFailed;
    }
}

}  // namespace qnu::ui
