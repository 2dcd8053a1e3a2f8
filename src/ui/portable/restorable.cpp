/*
 * Decides whether a chosen file may be restored onto a printer, and words the answer.
 * CheckRestoreFile tests the path first, then the opened file, and stops at the first refusal. A
 * failed open is explained by asking the manager's two readers for their problems, so this has to
 * happen before the manager opens something else. The result carries the path and both models,
 * because RefusalText needs them to fill the message it finds in the table of reasons.
 */
#include "ui/portable/restorable.h"

#include "lang/module_texts.h"
#include "platform/text.h"
#include "procedures/file_procedures.h"
#include "ui/portable/message_text.h"
#include "ui/portable/model_rule.h"

namespace qnu::ui {

using namespace lang::texts;

// The prefix test works one way and minds case: file model "AB" suits printer "AB-1", while "AB-1"
// suits "AB" only if ModelsCompatible accepts the pair.
bool IsModelSuitable(std::u16string_view fileModel, std::u16string_view printerModel) noexcept {
    // A backup whose model field is empty (a model name too long for the
    // header, or none known) still restores: it is a prefix of every model.
    return ModelsCompatible(fileModel, printerModel) || printerModel.starts_with(fileModel);
}

bool HasBakExtension(std::u16string_view path) noexcept {
    const std::size_t dot = path.rfind(u'.');
    // A path without a dot is compared whole and so fails. A dot in a folder name counts too:
    // "a.b/c" gives ".b/c", which fails as well.
    const std::u16string_view extension = dot == std::u16string_view::npos ? path : path.substr(dot);
    return EqualsIgnoringAsciiCase(extension, u".BAK");
}

namespace {

RestoreRefusal RefusalOf(BakOpenProblem problem) noexcept {
    switch (problem) {
        // None gives no reason for a failed open, so it is reported as CannotRead, like a value
        // the switch does not know.
        case BakOpenProblem::None:
        case BakOpenProblem::CannotRead:
            return RestoreRefusal::CannotRead;
        case BakOpenProblem::NotBackupFile:
            return RestoreRefusal::NotBackupFile;
        case BakOpenProblem::CutShort:
            return RestoreRefusal::CutShort;
        case BakOpenProblem::Damaged:
            return RestoreRefusal::Damaged;
    }
    return RestoreRefusal::CannotRead;
}

}  // namespace

RestoreRefusal WhyNotOpened(const CBakFileManager& manager) noexcept {
    // The manager tries version 2, then version 1: the one whose version the
    // header names knows why; when neither, both say "not a backup file".
    const CBakFileV2* v2 = manager.V2();
    const CBakFileV1* v1 = manager.V1();
    if (!v2) return RestoreRefusal::CannotRead;
    // NotBackupFile from version 2 may only mean that the header names version 1, so the version 1
    // reader decides when there is one.
    if (v2->OpenProblem() == BakOpenProblem::NotBackupFile && v1) return RefusalOf(v1->OpenProblem());
    return RefusalOf(v2->OpenProblem());
}

RestoreFileCheck CheckRestoreFile(CBakFileManager& manager, std::u16string_view path,
                                  std::u16string_view printerModel) {
    RestoreFileCheck check;
    // Both are set before the first return, because RefusalText reads them after a refusal.
    check.printerModel.assign(printerModel);
    check.path.assign(path);
    if (path.empty()) {
        check.refusal = RestoreRefusal::NoFile;
        return check;
    }
    if (!HasBakExtension(path)) {
        check.refusal = RestoreRefusal::NotBakName;
        return check;
    }
    check.file = manager.Open(path);
    if (!check.file) {
        check.refusal = WhyNotOpened(manager);
        return check;
    }
    ByteString field;
    // If the field cannot be read, fileModel stays empty and is then treated like an empty model
    // field.
    if (check.file->GetProperty(bak::kFieldModel, 0, field) == bak::kOk)
        check.fileModel = Utf8ToWide(UntilNul(field.view()));
    if (!IsModelSuitable(check.fileModel, printerModel)) {
        // The file pointer stays set here and in the refusals below, so callers must judge by
        // `refusal`, not by `file`.
        check.refusal = RestoreRefusal::OtherModel;
        return check;
    }
    // None leaves `refusal` at its initial None, which is what marks the file as accepted.
    switch (procedures::CheckFileForRestore(manager, check.file)) {
        case procedures::RestoreFileProblem::None:
            break;
        case procedures::RestoreFileProblem::NotReadInFull:
            check.refusal = RestoreRefusal::NotReadInFull;
            break;
        case procedures::RestoreFileProblem::BlockTooLarge:
            check.refusal = RestoreRefusal::BlockTooLarge;
            break;
    }
    return check;
}

namespace {

// The reason, and the one thing to do next (none where the reason says it).
struct Reason {
    RestoreRefusal refusal;
    std::int32_t id;
    std::u16string_view builtIn;
    // 0 means there is no next step to add; RefusalText then leaves the action out.
    std::int32_t actionId;
    std::u16string_view action;
};
// Each refusal except None has one row. A value added to the enum without a row would get id 0 and
// an empty text.
constexpr Reason kReasons[] = {
    {RestoreRefusal::NoFile, kMsgRefusedNoFile, kTextRefusedNoFile, 0, {}},
    {RestoreRefusal::NotBakName, kMsgRefusedName, kTextRefusedName, kMsgActionName, kTextActionName},
    {RestoreRefusal::CannotRead, kMsgRefusedCannotRead, kTextRefusedCannotRead, kMsgActionCannotRead,
     kTextActionCannotRead},
    {RestoreRefusal::NotBackupFile, kMsgRefusedNotBackup, kTextRefusedNotBackup, kMsgActionNotBackup,
     kTextActionNotBackup},
    {RestoreRefusal::CutShort, kMsgRefusedCutShort, kTextRefusedCutShort, kMsgActionCutShort,
     kTextActionCutShort},
    {RestoreRefusal::Damaged, kMsgRefusedDamaged, kTextRefusedDamaged, kMsgActionDamaged, kTextActionDamaged},
    {RestoreRefusal::OtherModel, kMsgRefusedOtherModel, kTextRefusedOtherModel, kMsgActionOtherModel,
     kTextActionOtherModel},
    {RestoreRefusal::NotReadInFull, kMsgFileNotReadInFull, kTextFileNotReadInFull, 0, {}},
    {RestoreRefusal::BlockTooLarge, kMsgFileBlockTooLarge, kTextFileBlockTooLarge, 0, {}},
};

std::u16string_view NameOf(std::u16string_view path) {
    const std::size_t slash = path.find_last_of(u"\\/");
    return slash == std::u16string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::int32_t RefusalMessageId(RestoreRefusal refusal) noexcept {
    for (const Reason& reason : kReasons) {
        if (reason.refusal == refusal) return reason.id;
    }
    return 0;
}

std::u16string RefusalText(const lang::CLangResMgr& texts, const RestoreFileCheck& check) {
    for (const Reason& reason : kReasons) {
        if (reason.refusal != check.refusal) continue;
        std::u16string text = MessageText(texts, reason.id, reason.builtIn);
        std::u16string action = reason.actionId ? MessageText(texts, reason.actionId, reason.action) : u"";
        // Only the model texts are format texts.
        if (check.refusal == RestoreRefusal::OtherModel) {
            text = FillFormat(text, {check.fileModel, check.printerModel});
            action = FillFormat(action, {check.printerModel});
        }
        if (!action.empty()) text += u" " + action;
        // Only the file name message goes through FillFormat here; the reason is appended
        // afterwards, so this call does not read it as a format text.
        if (!check.path.empty() && check.refusal != RestoreRefusal::NoFile)
            text = FillFormat(MessageText(texts, kMsgRefusedFile, kTextRefusedFile), {NameOf(check.path)}) +
                   u"\n" + text;
        return text;
    }
    return {};
}

}  // namespace qnu::ui
