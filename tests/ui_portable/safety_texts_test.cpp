// The texts around a restore come from the module's message table by number:
// with a language file in which every such message shows its own number, each
// paragraph reads as the numbers it is built of, format arguments in place.
#include "ui/portable/safety_texts.h"

#include <gtest/gtest.h>

#include <string>

#include "lang/module_texts.h"
#include "platform/text.h"
#include "support/temp_dir.h"
#include "support/utf16_text.h"

namespace qnu::ui {
namespace {

using procedures::ChangePreview;
using procedures::DeviceBytes;
using procedures::SnapshotStep;

// Message N of the module's table as "<N>", a format text as "<N %s>".
class NumberedTexts : public ::testing::Test {
protected:
    void SetUp() override {
        std::u16string file = u"[" + std::u16string(lang::texts::kPrefixModule) + u"_MSG]\r\n";
        std::u16string own = u"[" + std::u16string(lang::texts::kOwnMessageSection) + u"]\r\n";
        for (const lang::texts::RequiredText& t : lang::texts::RequiredTexts()) {
            if (t.prefix != lang::texts::kPrefixModule || t.table != lang::LangTable::Message || t.block)
                continue;
            const std::u16string id = Utf8ToWide(std::to_string(t.id));
            (lang::texts::IsOwnMessage(t.id) ? own : file) +=
                u"IDM_" + id + u"=<" + id + (t.formatArguments ? u" %s>" : u">") + u"\r\n";
        }
        test::WriteLanguageFile(m_folder.Path(), 0x0409, file + own);
        ASSERT_EQ(m_texts.SelectLanguageFile(m_folder.Path(), 0x0409, lang::kLangEnglish),
                  lang::kLangPreferredFound);
        ASSERT_EQ(m_texts.LoadSections(lang::texts::kPrefixModule), lang::kLangOk);
    }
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

TEST_F(NumberedTexts, PreviewParagraphs) {
    ChangePreview all;
    all.currentAvailable = true;
    all.settings.push_back(Change("Setting/Wlan/Psk", true));
    for (const char* path : {"S/A1", "S/A2", "S/A3", "S/A4", "S/A5", "S/A6", "S/A7", "S/A8"})
        all.settings.push_back(Change(path));
    all.jsonUnreadable = true;
    all.deviceSettings = DeviceBytes::Unknown;
    all.furtherSettings = DeviceBytes::Replaced;
    all.networkSettings = all.networkChanges = true;
    all.logos = 2;
    all.certificates = 3;
    all.webContents = true;

    ChangePreview one;
    one.currentAvailable = true;
    one.settings.push_back(Change("S/A1"));
    one.deviceSettings = DeviceBytes::Unchanged;
    one.furtherSettings = DeviceBytes::Unknown;
    one.networkSettings = true;
    one.certificates = 1;

    ChangePreview devices;
    devices.currentAvailable = true;
    devices.deviceSettings = DeviceBytes::Replaced;
    devices.furtherSettings = DeviceBytes::Unchanged;

    ChangePreview nothing;
    nothing.currentAvailable = true;

    struct Case {
        const char* name;
        ChangePreview preview;
        std::u16string paragraph;
    } cases[] = {
        {"everything", all,
         u"<352>\n<355 9>\n  Setting/Wlan/Psk: <357>\n  S/A1: <356> \u2192 v\n  S/A2: <356> \u2192 v\n"
         u"  S/A3: <356> \u2192 v\n  S/A4: <356> \u2192 v\n  S/A5: <356> \u2192 v\n  S/A6: <356> \u2192 v\n"
         u"  S/A7: <356> \u2192 v\n  <358 1>\n<359>\n<362>\n<364>\n<366>\n<368 <369>, <371 3>, <372>>"},
        {"one of each", one, u"<352>\n<354>\n  S/A1: <356> \u2192 v\n<360>\n<365>\n<367>\n<368 <370>>"},
        {"device bytes only", devices, u"<352>\n<353>\n<361>\n<363>"},
        {"nothing changes", nothing, u"<351>"},
        {"current settings unavailable", ChangePreview{}, u"<350>"},
    };
    for (const Case& c : cases) EXPECT_EQ(PreviewParagraph(m_texts, c.preview), c.paragraph) << c.name;
}

TEST_F(NumberedTexts, SnapshotQuestionsAndOutcomes) {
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
    EXPECT_EQ(PutBackOutcome(m_texts, true, u"s.BAK", u"C:\\S\\s.BAK"), u"<388 s.BAK>");
    EXPECT_EQ(PutBackOutcome(m_texts, false, u"s.BAK", u"C:\\S\\s.BAK"), u"<389 C:\\S\\s.BAK>");
}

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
