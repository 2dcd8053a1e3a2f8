// The paragraph after a failed backup's message 2 comes from the module's
// message table by number: with a language file in which every message shows
// its own number, each record reads as the numbers it is built of.
#include "ui/portable/backup_texts.h"

#include <gtest/gtest.h>

#include <string>

#include "lang/module_texts.h"
#include "platform/text.h"
#include "support/temp_dir.h"
#include "support/utf16_text.h"

namespace qnu::ui {
namespace {

using procedures::BackupFault;
using procedures::BackupPart;
using procedures::BackupResult;
using procedures::BackupSource;

// Two texts are checked here: the one explaining a failed backup and the one naming ticked options
// that the file lacks. Record fills a BackupResult for the shared case table, and each such record
// is turned into text twice, once with a numbered language file and once with a manager that has
// loaded none. The first result shows which messages are chosen and how they nest, the second the
// built-in wording. The left-out texts are checked in English only, against content tables written
// out by hand.
BackupResult Record(BackupPart part, BackupFault fault, BackupSource source = BackupSource::None,
                    int answer = 0, std::u16string sibling = {}, std::u16string path = {}) {
    BackupResult r;
    r.failedPart = part;
    r.fault = fault;
    r.source = source;
    r.answer = answer;
    r.sibling = std::move(sibling);
    r.path = std::move(path);
    return r;
}

// Both expectations belong to the same record, so a changed message number and a changed wording
// fail separately.
struct Case {
    const char* name;
    BackupResult record;
    std::u16string numbered;  // with every message "<N>" / "<N %s>"
    std::u16string english;   // without a language file
};

// In a nested text the outer number follows the fault and the first inner one the part: HostData
// with Unreachable gives 390 around 415, then 397 with the host's answer -7. A sibling with a name
// uses 398 with name and answer, one without uses 399 with the answer alone. NeverDelivered leaves
// out the answer although its record holds -7. The logo file and the save have a single message
// with the path, and an empty record gives no text.
const Case kCases[] = {
    {"printer down: the host answered -7",
     Record(BackupPart::HostData, BackupFault::Unreachable, BackupSource::Host, -7), u"<390 <415> <397 -7>>",
     u"The host's further data could not be gathered: the printer could not be reached or did not answer in "
     u"time (the host answered -7). Check that the printer is on and connected, then back up again."},
    {"a named sibling answered",
     Record(BackupPart::SiblingSettings, BackupFault::Answered, BackupSource::Sibling, -4,
            u"QNUSettings.dll"),
     u"<391 <418> <398 QNUSettings.dll -4>>",
     u"The settings of the sibling modules could not be gathered: the module QNUSettings.dll answered -4."},
    {"an unnamed sibling answered",
     Record(BackupPart::SiblingData, BackupFault::Answered, BackupSource::Sibling, -2),
     u"<391 <412> <399 -2>>",
     u"The further data of the sibling modules could not be gathered: a sibling module answered -2."},
    {"a certificate never came",
     Record(BackupPart::Certificates, BackupFault::NeverDelivered, BackupSource::Sibling, -7, u"QNUCert.dll"),
     u"<392 <416> <402 QNUCert.dll>>",
     u"The certificates could not be gathered: the module QNUCert.dll kept announcing empty ones."},
    {"too large", Record(BackupPart::WebContents, BackupFault::TooLarge), u"<393 <414>>",
     u"The web contents could not be gathered: too large for the memory or for a backup file."},
    {"the logo file",
     Record(BackupPart::Logo, BackupFault::NotALogo, BackupSource::None, 0, {}, u"C:\\a.txt"),
     u"<395 C:\\a.txt>", u"C:\\a.txt is not a logo file. Choose another logo file."},
    {"the save", Record(BackupPart::File, BackupFault::WriteFailed, BackupSource::None, 0, {}, u"C:\\b.BAK"),
     u"<401 C:\\b.BAK>",
     u"Everything was gathered, but writing C:\\b.BAK failed (the disk may be full). Nothing was saved; free "
     u"some space or choose another folder, then back up again."},
    {"the host's stored logos",
     Record(BackupPart::StoredLogos, BackupFault::Answered, BackupSource::Host, -9995),
     u"<391 <411> <397 -9995>>", u"The stored logos could not be gathered: the host answered -9995."},
    {"nothing failed", BackupResult{}, u"", u""},
};

TEST(BackupTexts, EachRecordReadsAsItsMessagesWithTheirArgumentsInPlace) {
    test::TempDir folder;
    std::u16string file = u"[" + std::u16string(lang::texts::kPrefixModule) + u"_MSG]\r\n";
    std::u16string own = u"[" + std::u16string(lang::texts::kOwnMessageSection) + u"]\r\n";
    for (const lang::texts::RequiredText& t : lang::texts::RequiredTexts()) {
        // Only single messages of this module are wanted; entries of other prefixes or tables, and
        // block entries, would not fit the IDM_ lines built below.
        if (t.prefix != lang::texts::kPrefixModule || t.table != lang::LangTable::Message || t.block)
            continue;
        const std::u16string id = Utf8ToWide(std::to_string(t.id));
        std::u16string arguments;
        // One placeholder for each argument the message takes: 398 with two becomes "IDM_398=<398
        // %s %s>", which is later filled in as "<398 QNUSettings.dll -4>".
        for (int i = 0; i < t.formatArguments; ++i) arguments += u" %s";
        (lang::texts::IsOwnMessage(t.id) ? own : file) += u"IDM_" + id + u"=<" + id + arguments + u">\r\n";
    }
    test::WriteLanguageFile(folder.Path(), 0x0409, file + own);
    lang::CLangResMgr numbered;
    // The order counts: the file must be on disk before it is selected, and selected before its
    // sections are loaded.
    ASSERT_EQ(numbered.SelectLanguageFile(folder.Path(), 0x0409, lang::kLangEnglish),
              lang::kLangPreferredFound);
    ASSERT_EQ(numbered.LoadSections(lang::texts::kPrefixModule), lang::kLangOk);
    // Nothing is selected or loaded here, so the built-in English answers.
    const lang::CLangResMgr none;

    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WideToUtf8(BackupFailureText(numbered, c.record)), WideToUtf8(c.numbered));
        EXPECT_EQ(WideToUtf8(BackupFailureText(none, c.record)), WideToUtf8(c.english));
    }
}

// A ticked option whose content the printer did not give is named with why;
// what the file holds, or was not ticked, is not.
TEST(BackupTexts, TickedOptionsTheFileDoesNotHoldAreSaid) {
    // Each entry is kind, sub-id and length, and the all-zero entry ends the table.
    const std::vector<ContentEntry> everything = {
        {2, 2, 10}, {4, 2, 20}, {5, 2, 3}, {5, 1, 8}, {0, 0, 0}};
    const std::vector<ContentEntry> noCertificate = {{2, 2, 10}, {4, 2, 20}, {5, 2, 3}, {0, 0, 0}};
    // Only the network settings (no settings image): the settings are there.
    const std::vector<ContentEntry> onlyLogo = {{1, 1, 5}, {0, 0, 0}, {5, 1, 8}};  // nothing after the end marker
    // Each field holds the label of a ticked option, which the text repeats as it stands; an empty
    // label means the option was not ticked.
    const TickedOptions all{u"Printer settings", u"Web Contents", u"Certificate (Certificate 2)"};
    // In the logo case the certificate is reported missing because its entry lies behind the end
    // marker. A 4/2 entry alone is enough for the printer settings to count as present. The
    // heading appears only when at least one option is missing.
    struct Case {
        const char* name;
        TickedOptions ticked;
        std::vector<ContentEntry> table;
        std::u16string said;
    } const cases[] = {
        {"all there", all, everything, u""},
        {"no certificate", all, noCertificate,
         u"Ticked, but not in the file:\nCertificate (Certificate 2): the printer has no such certificate."},
        {"the certificate not ticked", {u"Printer settings", u"Web Contents", u""}, noCertificate, u""},
        {"only a logo", all, onlyLogo,
         u"Ticked, but not in the file:\nPrinter settings: the utility gave no printer settings.\nWeb Contents: the "
         u"printer gave no web contents.\nCertificate (Certificate 2): the printer has no such certificate."},
        {"network settings alone", {u"Printer settings", u"", u""}, {{4, 2, 20}, {0, 0, 0}}, u""},
        {"nothing ticked", {}, onlyLogo, u""},
    };
    const lang::CLangResMgr english;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WideToUtf8(BackupLeftOutText(english, c.ticked, c.table)), WideToUtf8(c.said));
    }
}

}  // namespace
}  // namespace qnu::ui
