// The administrator authentication shared by the Backup and Restore commands:
// the printer-settings document's stored password, then the printer's serial
// number, then the user's one attempt in the password dialog, each checked
// against the document's AdminId digest.
#include <cstdio>

#include "crypto/crypto_functions.h"
#include "device/document_values.h"
#include "platform/text.h"
#include "ui/authentication_dlg.h"
#include "ui/backup_restore_view.h"
#include "ui/command_codes.h"
#include "ui/command_support.h"

namespace qnu::ui {
namespace {

constexpr std::string_view kPasswordAuthEnabled = "Enable";

std::string LowerHex(const ByteString& bytes) {
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (std::uint8_t b : bytes) {
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02x", b);
        hex += pair;
    }
    return hex;
}

}  // namespace

bool CBackupRestoreView::VerifyAdminPassword(std::string_view text) const {
    ByteString digest;
    if (!crypto::Sha256Bytes(ByteString(text), digest)) return false;
    std::string adminId;
    if (device::ReadDocumentValue(m_printerSettings, device::kPathAdminId, adminId) != host::kDocOk)
        return false;
    return LowerHex(digest) == adminId;
}

int CBackupRestoreView::AcceptAdminPassword(std::string_view password, std::string& out) {
    // A fresh salt each time: the container differs from the one read.
    out = SealPassword(password);
    if (out.empty()) return kAuthWrongPassword;
    (void)device::WriteDocumentValue(m_printerSettings, host::kAccessorCurrent, device::kPathOldPassword,
                                     out);
    return kAuthOk;
}

int CBackupRestoreView::AuthenticateAdmin(std::string& out) {
    out.clear();
    if (DocumentText(m_printerSettings, device::kPathPasswordAuth) != kPasswordAuthEnabled) {
        return AcceptAdminPassword({}, out);
    }
    const std::string stored = OpenPassword(DocumentText(m_printerSettings, device::kPathOldPassword));
    if (VerifyAdminPassword(stored)) return AcceptAdminPassword(stored, out);
    const std::string serial = DocumentText(m_printerSettings, device::kPathSerialNo);
    if (VerifyAdminPassword(serial)) return AcceptAdminPassword(serial, out);

    CAuthenticationDlg dialog(Hwnd());
    if (m_context) {
        const std::u16string_view folder = UntilNul(
            std::u16string_view(m_context->m_languageFolder, std::size(m_context->m_languageFolder)));
        (void)dialog.LoadTexts(folder, m_context->m_languageId);
    }
    INT_PTR answer = IDCANCEL;
    {
        LocalResourceScope resources(*this);
        answer = dialog.DoModal();
    }
    if (answer != IDOK) return kAuthCancelled;
    const std::string typed = WideToUtf8(dialog.GetPassword());
    if (VerifyAdminPassword(typed)) return AcceptAdminPassword(typed, out);
    return kAuthWrongPassword;
}

}  // namespace qnu::ui
