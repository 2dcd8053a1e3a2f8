// The texts around a restore come from the module's message table by number:
// with a language file in which every such message shows its own number, each
// paragraph reads as the numbers it is built of, format arguments in place.
#include "ui/portable/safety_texts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lang/module_texts.h"
#include "platform/text.h"
#include "support/temp_dir.h"
#include "support/utf16_text.h"
#include "ui/portable/restore_outcome.h"

namespace qnu::ui {
namespace {

using procedures::ChangePreview;
using procedures::BlockGroup;
using procedures::Verdict;
using procedures::SnapshotStep;

// Message N of the module's table as "<N>", a format text as "<N %s>".
class NumberedTexts : public ::testing::Test {
protected:
    // Each message is written as its own number plus one " %s" per format argument, so a text with
    // one argument becomes "IDM_380=<380 %s>" and later reads "<380 ...>" with the argument filled
    // in. A wrong message number, a swapped argument or a missing one then shows directly in the
    // expected strings below.
    void SetUp() override {
        std::u16string file = u"[" + std::u16string(lang::texts::kPrefixModule) + u"_MSG]\r\n";
        std::u16string own = u"[" + std::u16string(lang::texts::kOwnMessageSection) + u"]\r\n";
        for (const lang::texts::RequiredText& t : lang::texts::RequiredTexts()) {
            // Entries of another prefix, of another table than the messages, or marked as block
            // get no line in the file.
            if (t.prefix != lang::texts::kPrefixModule || t.table != lang::LangTable::Message || t.block)
                continue;
            const std::u16string id = Utf8ToWide(std::to_string(t.id));
            std::u16string arguments;
            for (int i = 0; i < t.formatArguments; ++i) arguments += u" %s";
            (lang::texts::IsOwnMessage(t.id) ? own : file) += u"IDM_" + id + u"=<" + id + arguments + u">\r\n";
        }
        // The file must be on disk before it is selected, and selected before its sections are
        // loaded. The assertions stop a test here instead of letting it compare against built-in
        // English.
        test::WriteLanguageFile(m_folder.Path(), 0x0409, file + own);
        ASSERT_EQ(m_texts.SelectLanguageFile(m_folder.Path(), 0x0409, lang::kLangEnglish),
                  lang::kLangPreferredFound);
        ASSERT_EQ(m_texts.LoadSections(lang::texts::kPrefixModule), lang::kLangOk);
    }
    // A change that is not secret is marked new, so its line shows message 356 in place of a
    // present value and then "v". A secret one shows message 357 and never the value "v".
    static device::SettingChange Change(const char* path, bool secret = false) {
        device::SettingChange c;
        c.path = path;
        c.isNew = !secret;
        c.file = picojson::value("v");
        c.secret = secret;
        return c;
    }

    test::TempDir m_folder;
    lang::CLangResMgr m_texts;
};

// A comparison whose blocks have these groups and verdicts (kind 4 sub-id 2
// for the JSON settings, so that a difference there restarts the printer).
ChangePreview Compared(std::vector<std::pair<BlockGroup, Verdict>> blocks) {
    ChangePreview p;
    p.currentAvailable = true;
    for (const auto& [group, verdict] : blocks) {
        procedures::BlockComparison b;
        // The index is taken before the push, so it equals the block's position in the list.
        b.index = p.blocks.size();
        b.group = group;
        b.verdict = verdict;
        if (group == BlockGroup::JsonSettings) b.kind = 4, b.subId = 2;
        p.blocks.push_back(b);
    }
    return p;
}

TEST_F(NumberedTexts, PreviewParagraphs) {
    ChangePreview all = Compared({{BlockGroup::JsonSettings, Verdict::Differs},
                                  {BlockGroup::JsonSettings, Verdict::Unparsed},
                                  {BlockGroup::OwnSettings, Verdict::Differs},
                                  {BlockGroup::FurtherSettings, Verdict::NotCompared},
                                  {BlockGroup::PrinterData, Verdict::Same},
                                  {BlockGroup::Logos, Verdict::Differs},
                                  {BlockGroup::Certificates, Verdict::Same},
                                  {BlockGroup::Certificates, Verdict::NotCompared},
                                  {BlockGroup::WebContents, Verdict::Refused},
                                  {BlockGroup::HostData, Verdict::NotCompared},
                                  {BlockGroup::ModuleData, Verdict::Same},
                                  {BlockGroup::UnknownKind, Verdict::Refused}});
    // With the eight paths below this makes nine changes. The paragraph lists the first eight, the
    // secret one included, and counts the rest, so S/A8 is not named and "<358 1>" stands for it.
    // The heading still gives the full 9 of 12 compared.
    all.settings.push_back(Change("Setting/Wlan/Psk", true));
    for (const char* path : {"S/A1", "S/A2", "S/A3", "S/A4", "S/A5", "S/A6", "S/A7", "S/A8"})
        all.settings.push_back(Change(path));
    all.settingsCompared = 12;

    // A single change has a message of its own, 479, which takes only the block name and the
    // number compared, where 480 also takes the number of changes.
    ChangePreview one = Compared({{BlockGroup::JsonSettings, Verdict::Differs}});
    one.settings.push_back(Change("S/A1"));
    one.settingsCompared = 3;

    ChangePreview same = Compared({{BlockGroup::JsonSettings, Verdict::Same}, {BlockGroup::OwnSettings, Verdict::Differs}});
    same.settingsCompared = 4;
    ChangePreview nothing = Compared({{BlockGroup::JsonSettings, Verdict::Same}});
    // This is the same comparison as above with only its source changed, which turns the whole
    // text from 351 into 477.
    ChangePreview earlier = nothing;
    earlier.source = procedures::NowSource::Earlier;
    // The earlier source replaces the heading 352 with 476. A logo difference restarts nothing, so
    // 366 is absent.
    ChangePreview earlierChanges = Compared({{BlockGroup::Logos, Verdict::Differs}});
    earlierChanges.source = procedures::NowSource::Earlier;
    ChangePreview unavailable = Compared({{BlockGroup::JsonSettings, Verdict::NotCompared}});
    unavailable.currentAvailable = false;

    struct Case {
        const char* name;
        ChangePreview preview;
        std::u16string paragraph;
    } cases[] = {
        {"everything", all,
         u"<352>\n<480 <481> 9 12>\n  Setting/Wlan/Psk: <357>\n  S/A1: <356> \u2192 v\n  S/A2: <356> \u2192 v\n"
         u"  S/A3: <356> \u2192 v\n  S/A4: <356> \u2192 v\n  S/A5: <356> \u2192 v\n  S/A6: <356> \u2192 v\n"
         u"  S/A7: <356> \u2192 v\n  <358 1>\n<475 <481>>\n<474 <482>>\n<472 <483>>\n<470 <484>>\n<471 <485>>\n"
         u"<472 <486> (2)>\n<473 <487>>\n<472 <488>>\n<470 <489>>\n<473 <490>>\n<366>"},
        {"one setting", one, u"<352>\n<479 <481> 3>\n  S/A1: <356> \u2192 v\n<366>"},
        {"JSON the same, own settings differ", same, u"<352>\n<478 <481> 4>\n<474 <482>>"},
        {"nothing changes", nothing, u"<351>"},
        {"the same as read earlier", earlier, u"<477>"},
        {"changes against what was read earlier", earlierChanges, u"<476>\n<471 <485>>"},
        {"current settings unavailable", unavailable, u"<350>\n<472 <481>>\n<366>"},
    };
    for (const Case& c : cases) EXPECT_EQ(PreviewParagraph(m_texts, c.preview), c.paragraph) << c.name;
}

TEST_F(NumberedTexts, SnapshotQuestionsAndOutcomes) {
    // Message 380 wraps the reason for the failed step, and the question 381 follows after an
    // empty line. The reason takes the folder for the folder and save steps, the file's full path
    // for the check step, and nothing for the backup step. An empty folder is replaced by message
    // 383, which gives "<382 <383>>".
    struct Case {
        SnapshotStep step;
        std::u16string_view folder;
        std::u16string question;
    } cases[] = {
        {SnapshotStep::Folder, u"C:\\S", u"<380 <382 C:\\S>>\n\n<381>"},
        {SnapshotStep::Folder, u"", u"<380 <382 <383>>>\n\n<381>"},
        {SnapshotStep::Backup, u"C:\\S", u"<380 <384>>\n\n<381>"},
        {SnapshotStep::Save, u"C:\\S", u"<380 <385 C:\\S>>\n\n<381>"},
        {SnapshotStep::Check, u"C:\\S", u"<380 <386 C:\\S\\s.BAK>>\n\n<381>"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NoSnapshotQuestion(m_texts, c.step, c.folder, u"C:\\S\\s.BAK"), c.question)
            << static_cast<int>(c.step);
    }
    EXPECT_EQ(PutBackQuestion(m_texts, u"s.BAK"), u"<387 s.BAK>");
    // The two outcomes name the snapshot differently: success uses the short file name, failure
    // the full path.
    EXPECT_EQ(PutBackOutcome(m_texts, true, u"s.BAK", u"C:\\S\\s.BAK"), u"<388 s.BAK>");
    EXPECT_EQ(PutBackOutcome(m_texts, false, u"s.BAK", u"C:\\S\\s.BAK"), u"<389 C:\\S\\s.BAK>");
}

// The parts a failed restore left on the printer read as a list: ", "
// between, message 440 before the last, in the order of the parts.
TEST_F(NumberedTexts, TakenPartsReadAsAList) {
    using procedures::RestorePart;
    // No part gives an empty string, and one part stands alone without a joining word. The last
    // row notes the parts out of order, web contents first, and still expects 341 to 344 in rising
    // order, so the order of the NoteTaken calls must not reach the text.
    const struct {
        std::vector<RestorePart> taken;
        std::u16string_view names;
        std::u16string_view english;
    } cases[] = {
        {{}, u"", u""},
        {{RestorePart::Logo}, u"<342>", u"logo"},
        {{RestorePart::Logo, RestorePart::PrinterSettings}, u"<340> <440> <342>", u"printer settings and logo"},
        {{RestorePart::WebContents, RestorePart::NetworkSettings, RestorePart::Logo, RestorePart::Certificates},
         u"<341>, <342>, <343> <440> <344>", u"network settings, logo, certificates and web contents"},
    };
    // No language file was ever selected here, so the same calls fall back to the built-in
    // English, which must join parts by the same rule.
    const lang::CLangResMgr none;
    for (const auto& c : cases) {
        procedures::RestoreResult result;
        for (RestorePart part : c.taken) result.NoteTaken(part);
        EXPECT_EQ(TakenPartNames(m_texts, result), c.names);
        EXPECT_EQ(TakenPartNames(none, result), c.english);
    }
    // What the printer holds after No to the put-back says "stay applied" no more: message 334 before it did.
    procedures::RestoreReport report;
    report.end = procedures::RestoreEnd::PartlyRestored;
    report.restore.NoteTaken(RestorePart::PrinterSettings);
    report.restore.NoteTaken(RestorePart::Logo);
    EXPECT_EQ(RestoreEndText(none, report, false),
              u"The printer is partly restored: it took the printer settings and logo of this file.");
}

// The fallback must build the same shape as the numbered texts: the reason sits inside the first
// sentence after the colon, and an empty line comes before the question. The snapshot path can be
// empty because the backup step does not show it.
TEST(SafetyTexts, BuiltInEnglishWithoutALanguageFile) {
    const lang::CLangResMgr none;
    EXPECT_EQ(
        NoSnapshotQuestion(none, SnapshotStep::Backup, u"C:\\S", u""),
        u"No safety snapshot of the printer's settings could be taken: the printer's settings could not "
        u"be gathered.\n\nRestore without one? The printer's present settings could not be put back.");
    EXPECT_EQ(PutBackQuestion(none, u"s.BAK"),
              u"Put back the settings the printer had before this restore, from the safety snapshot s.BAK?");
}

}  // namespace
}  // namespace qnu::ui
