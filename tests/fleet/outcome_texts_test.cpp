// How qnuhost reads a restore's end from the module's last message box: the
// shipped language file's own messages, compared as a person reads them.
#include <gtest/gtest.h>

#include "outcome_texts.h"
#include "platform/file.h"
#include "support/temp_dir.h"

namespace qnu::qnuhost {
namespace {

// Checks how the end of a restore is told from the message box's kind, its text and whether a
// restore was announced, with the text compared against the messages of a parsed language file.
// The first test takes the shipped file through Shipped(), the second builds a file in memory in
// other words, and the third tries the format matching by itself. InstalledTexts has to be parsed
// before it is handed to ClassifyRestoreEnd.
constexpr std::uint32_t kInformation = 0x10000;
constexpr std::uint32_t kError = 0x20000;
constexpr std::uint32_t kNoticeBeforeClose = 0x70000;
constexpr std::uint32_t kNoticeBeforeCloseAlt = 0x80000;

// EXPECT is used because a gtest ASSERT cannot stand in a function that returns a value. If the
// file cannot be read, the test goes on with no texts and its cases fail as well.
InstalledTexts Shipped() {
    std::string bytes;
    EXPECT_TRUE(platform::ReadWholeFile(qnu::test::SourcePath("resources/lang/0409.DAT"), &bytes));
    InstalledTexts texts;
    EXPECT_TRUE(texts.Parse(bytes));
    return texts;
}

TEST(OutcomeTexts, ARestoresEndIsReadFromTheBoxKindAndTheInstalledTexts) {
    const InstalledTexts texts = Shipped();
    // The put-back cases begin with this same text, so what follows it must decide. Alone it is
    // classed as Failed, even though it says that 5 of 6 parts were taken.
    const std::u16string failure =
        u"Restore failed.\n\nCheck the printer and its connection, then try again.\n\nThe printer refused the "
        u"network settings. Parts of the file the printer has taken (they stay applied): 5 of 6.\n\n";
    const std::u16string snapshot = u"C:\\work\\Snapshots\\QN-P40VI_202701020700_before-restore.BAK";
    struct Case {
        const char* name;
        std::uint32_t kind;
        std::u16string text;
        bool announced;
        RestoreEnd end;
    } cases[] = {
        {"completed", kInformation, u"Restore completed successfully.", true, RestoreEnd::Restored},
        {"completed, host closes", kNoticeBeforeClose, u"The settings were restored.", false, RestoreEnd::Restored},
        {"information never announced", kInformation, u"Restore completed successfully.", false,
         RestoreEnd::Failed},
        {"failed", kError, failure, false, RestoreEnd::Failed},
        {"not confirmed", kNoticeBeforeCloseAlt, u"The printer did not confirm the completion of the settings.",
         false, RestoreEnd::Failed},
        // Put back: told the host of a restore (the printer changed), yet the file was not restored.
        {"put back", kError,
         failure + u"This file was not restored. The printer holds again what it held before: the safety "
                   u"snapshot QN-P40VI_202701020700_before-restore.BAK was put back.",
         true, RestoreEnd::PutBack},
        {"put back, printer not back", kError,
         failure + u"The safety snapshot x.BAK was put back whole, but the printer has not come back after its "
                   u"restart.",
         false, RestoreEnd::PutBack},
        {"partly, after No", kError,
         failure + u"The printer is partly restored: it took the printer settings and logo of this file."
                   u"\n\nThe safety snapshot of the printer as it was before is " +
             snapshot + u". To put it back later, choose it with Browse... and press Restore.",
         false, RestoreEnd::PartlyRestored},
        {"put-back stopped partway", kError,
         failure + u"The settings the printer had before could not be put back.\n\nThe printer holds parts of both: it "
                   u"took the printer settings of this file, then the printer settings of the safety snapshot.",
         false, RestoreEnd::PartlyRestored},
        {"put back, the file's logo left", kError,
         failure + u"This file was not restored. The safety snapshot x.BAK was put back, but it holds no logo to "
                   u"put back: those this file gave the printer stay on it.",
         true, RestoreEnd::PartlyRestored},
        {"put-back sent, not confirmed", kNoticeBeforeCloseAlt,
         failure + u"The safety snapshot x.BAK was sent back, but the printer did not confirm its network "
                   u"settings.",
         false, RestoreEnd::PartlyRestored},
    };
    // The announcement settles the plain information box: the same words give Restored with it and
    // Failed without it. The notice before closing counts as Restored without one, and an
    // announced error box is still classed by its text.
    for (const Case& c : cases) EXPECT_EQ(ClassifyRestoreEnd(c.kind, c.text, c.announced, texts), c.end) << c.name;
}

TEST(OutcomeTexts, AnotherLanguagesTextsAreTheOnesCompared) {
    // A language file of its own words: its section, keys ending in the id, "\n" for a new line.
    const std::u16string file =
        u"\xFEFF[QNUSTGSAV_RST_DLL_MSG]\r\nIDM_X_432=not this section %s\r\n"
        u"[QNUBACKUPRESTORE_OWN_MSG]\r\nIDM_PUT_BACK_DONE_432=Zur\u00FCckgelegt: %s.\\nFertig.\r\n"
        u"IDM_BROKEN_=no id\r\nIDM_PARTLY_RESTORED_430=Teilweise: %s.\r\n[OTHER]\r\nIDM_Y_430=zzz\r\n";
    // The file is written as UTF-16 with the low byte first: the leading U+FEFF becomes FF FE, and
    // U+00FC becomes FC 00.
    std::string bytes;
    for (char16_t c : file) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    InstalledTexts texts;
    ASSERT_TRUE(texts.Parse(bytes));
    // Id 432 also stands in the section before and 430 in the one after, with other words; the
    // module's own section must win. The backslash and n of the file come back as a real line
    // feed.
    EXPECT_EQ(texts.Text(432), u"Zur\u00FCckgelegt: %s.\nFertig.");
    EXPECT_EQ(texts.Text(430), u"Teilweise: %s.");
    // The installed text is found behind the failure's opening words, with a.BAK in the place of
    // %s.
    EXPECT_EQ(ClassifyRestoreEnd(kError, u"Fehler.\n\nZur\u00FCckgelegt: a.BAK.\nFertig.", true, texts),
              RestoreEnd::PutBack);
    EXPECT_EQ(ClassifyRestoreEnd(kError, u"Fehler.\n\nTeilweise: Logo.", false, texts),
              RestoreEnd::PartlyRestored);
    // The English words mean nothing in this installation.
    EXPECT_EQ(ClassifyRestoreEnd(kError, u"The printer is partly restored: it took the logo of this file.", false,
                                 texts),
              RestoreEnd::Failed);
    // A file without the module's section, or no file: nothing to compare, the kind alone decides.
    EXPECT_FALSE(texts.Parse(std::string("\xFF\xFE[", 3)));
    EXPECT_FALSE(texts.Parse({}));
    // Texts of an earlier Parse must not survive a failed one: the sentence that gave
    // PartlyRestored above now gives Failed.
    EXPECT_EQ(ClassifyRestoreEnd(kError, u"Teilweise: Logo.", false, texts), RestoreEnd::Failed);
}

TEST(OutcomeTexts, AFormatTextMatchesWithAnyArgumentsInOrder) {
    // The fixed pieces between the %s must occur in order, and an argument may be empty: "a  b  c"
    // holds "a ", " b " and " c" with nothing between them. In "b a c" no " b " follows the "a ",
    // so it fails. A lone %s takes any text, whereas an empty format matches none, so a message
    // that is not installed cannot match everything.
    struct Case {
        std::u16string_view text, format;
        bool holds;
    } cases[] = {
        {u"a X b Y c", u"a %s b %s c", true}, {u"a  b  c", u"a %s b %s c", true},
        {u"b a c", u"a %s b %s c", false},    {u"a X b", u"a %s b %s c", false},
        {u"anything", u"%s", true},           {u"anything", u"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(HoldsFormat(c.text, c.format), c.holds) << std::string(c.text.begin(), c.text.end());
}

}  // namespace
}  // namespace qnu::qnuhost
