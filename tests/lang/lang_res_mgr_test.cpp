/*
 * Checks how CLangResMgr picks a language file, loads its sections into tables and gives texts out
 * by identifier. Selection looks into a real temporary folder, but the content that gets loaded
 * comes from memory: the fixture puts a text into FakeFile, SelectLanguageFile finds a dummy file
 * on disk, and LoadSections gets a RecordingReader from the factory, which parses the text and
 * notes each request. The tests then compare tables, result codes and recorded reads. The order
 * matters: the text is set first, then selection empties the tables, then loading fills them.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "lang/lang_res_mgr.h"
#include "lang/profile_file.h"
#include "platform/file.h"
#include "support/temp_dir.h"
#include "support/utf16_text.h"

namespace qnu::lang {
namespace {

// A language file in memory, read with the platform reader's rules; every read
// is recorded.
struct FakeFile {
    // Parsed when a reader is constructed, so it has to be set before loading starts; a later
    // change does not reach an existing reader.
    std::u16string text;
    // Paths the factory was asked to open, oldest first. Load clears the reads but not these, so
    // tests look at the last one.
    std::vector<std::u16string> paths;
    // Section name and buffer size in characters of each request. A section read again with a
    // larger buffer appears once per attempt.
    std::vector<std::pair<std::u16string, std::uint32_t>> reads;
};

// Hands requests on unchanged to a ProfileFile made from the fake's text, so the manager sees real
// section rules while the fake keeps the log. It holds a reference to the FakeFile, which
// therefore has to outlive it.
class RecordingReader final : public ISectionReader {
public:
    explicit RecordingReader(FakeFile& file)
        : m_file(file), m_parsed(ProfileFile::Parse(test::Utf16Le(file.text))) {}
    std::uint32_t ReadSection(std::u16string_view section, char16_t* buffer,
                              std::uint32_t size) noexcept override {
        m_file.reads.emplace_back(std::u16string(section), size);
        return m_parsed.ReadSection(section, buffer, size);
    }

private:
    FakeFile& m_file;
    ProfileFile m_parsed;
};

// The returned factory captures the fake by reference and ignores the path except for recording
// it. Each call parses the current text anew, which lets one manager load different contents in
// turn.
SectionReaderFactory FactoryFor(FakeFile& file) {
    return [&file](std::u16string_view path) -> std::unique_ptr<ISectionReader> {
        file.paths.emplace_back(path);
        return std::make_unique<RecordingReader>(file);
    };
}

// A manager on a fake file, with a selected language file in a real folder.
class LangResMgrTest : public ::testing::Test {
protected:
    // Selection wants an existing file, so a dummy 0409.DAT is written. Its section X is never
    // loaded; the texts come from m_file.
    void SetUp() override {
        ASSERT_TRUE(platform::WriteWholeFile(m_dir.File(u"0409.DAT"), test::Utf16Le(u"[X]\r\n")));
    }
    // Loads `text` as the file of prefix P.
    std::int32_t Load(std::u16string text, std::u16string_view prefix = u"P") {
        m_file.text = std::move(text);
        m_file.reads.clear();
        // Selecting again empties the tables, so entries of an earlier Load cannot satisfy a later
        // check. The 99 is a result no test expects, which makes a failed selection show up at the
        // caller.
        if (m_mgr.SelectLanguageFile(m_dir.Path(), kLangEnglish, kLangEnglish) != kLangPreferredFound)
            return 99;
        return m_mgr.LoadSections(prefix);
    }
    // Starts from "stale" so that a GetText which reports success without writing its output is
    // noticed, also where the expected text is empty.
    std::u16string Text(LangTable table, std::int32_t id) {
        std::u16string text = u"stale";
        EXPECT_EQ(m_mgr.GetText(table, id, text), kLangOk) << "identifier " << id;
        return text;
    }

    test::TempDir m_dir;
    FakeFile m_file;
    // Declared after m_file because its initializer takes a reference to it; members are destroyed
    // in reverse order, so the manager also goes before the fake it reads from.
    CLangResMgr m_mgr{FactoryFor(m_file)};
};

// The number is padded to four digits but not cut to four: 0x1 gives 0001 and 0x12345 keeps its
// five digits. A negative language is written as its unsigned 32-bit pattern, so -1 becomes eight
// F's.
TEST(LangFileNames, FourUpperCaseHexDigitsAtLeast) {
    EXPECT_EQ(CLangResMgr::LanguageFileName(0x0409), u"0409.DAT");
    EXPECT_EQ(CLangResMgr::LanguageFileName(0x0411), u"0411.DAT");
    EXPECT_EQ(CLangResMgr::LanguageFileName(0x0C0A), u"0C0A.DAT");
    EXPECT_EQ(CLangResMgr::LanguageFileName(0x1), u"0001.DAT");
    EXPECT_EQ(CLangResMgr::LanguageFileName(0x12345), u"12345.DAT");
    EXPECT_EQ(CLangResMgr::LanguageFileName(-1), u"FFFFFFFF.DAT");
}

// Uses the default reader and real files. One manager goes through all selections, so each step
// also shows what the previous one left behind.
TEST(LangSelection, PreferredThenFallback) {
    test::TempDir both, englishOnly, none;
    ASSERT_TRUE(platform::WriteWholeFile(both.File(u"0409.DAT"), "[S]\n"));
    ASSERT_TRUE(platform::WriteWholeFile(both.File(u"0411.DAT"), "[S]\n"));
    ASSERT_TRUE(platform::WriteWholeFile(englishOnly.File(u"0409.DAT"), "[S]\n"));

    CLangResMgr mgr;
    EXPECT_EQ(mgr.Language(), kLangEnglish);
    EXPECT_FALSE(mgr.IsFileSelected());

    EXPECT_EQ(mgr.SelectLanguageFile(both.Path(), 0x0411, kLangEnglish), kLangPreferredFound);
    EXPECT_EQ(mgr.Language(), 0x0411);
    EXPECT_EQ(mgr.FileName(), u"0411.DAT");
    EXPECT_EQ(mgr.Folder(), both.Path());
    EXPECT_TRUE(mgr.IsFileSelected());

    // Only 0409.DAT exists here, so the wanted 0x0411 is missed and the recorded language changes
    // to that of the file really found.
    EXPECT_EQ(mgr.SelectLanguageFile(englishOnly.Path(), 0x0411, kLangEnglish), kLangFallbackFound);
    EXPECT_EQ(mgr.Language(), kLangEnglish);
    EXPECT_EQ(mgr.FileName(), u"0409.DAT");

    // Puts the language back to 0x0411, so that the failing selection below can be told apart from
    // one that resets it to English.
    EXPECT_EQ(mgr.SelectLanguageFile(both.Path(), 0x0411, kLangEnglish), kLangPreferredFound);
    // Neither file: -1, the recorded language stays, nothing is selected.
    EXPECT_EQ(mgr.SelectLanguageFile(none.Path(), 0x0C0A, 0x0407), kLangNoFile);
    EXPECT_EQ(mgr.Language(), 0x0411);
    EXPECT_FALSE(mgr.IsFileSelected());
    EXPECT_EQ(mgr.LoadSections(u"P"), kLangErrNoFileSelected);

    EXPECT_EQ(mgr.SelectLanguageFile(u"", kLangEnglish, kLangEnglish), kLangNoFile);
    // A folder of that name is no language file.
    ASSERT_TRUE(platform::CreateDirectoryOne(none.File(u"0411.DAT")));
    // Preferred and fallback are both 0x0411, so the directory just created is the only candidate
    // and must be refused twice.
    EXPECT_EQ(mgr.SelectLanguageFile(none.Path(), 0x0411, 0x0411), kLangNoFile);
}

// The empty prefix is reported before the missing file, and neither error reaches the reader. A
// section absent from the file is no error: with an empty file, prefix P still loads with kLangOk
// after seven reads, two common sections and five of its own.
TEST_F(LangResMgrTest, LoadSectionsResultsAndOrder) {
    CLangResMgr fresh{FactoryFor(m_file)};
    EXPECT_EQ(fresh.LoadSections(u""), kLangErrEmptyPrefix);
    EXPECT_EQ(fresh.LoadSections(u"P"), kLangErrNoFileSelected);
    EXPECT_TRUE(m_file.reads.empty());

    EXPECT_EQ(Load(u"", u""), kLangErrEmptyPrefix);
    EXPECT_EQ(Load(u"[P_MSG]\r\nM_1=one\r\n", u"QNUSTGSAV_RST_DLL"), kLangOk);
    std::vector<std::u16string> order;
    for (const auto& [section, size] : m_file.reads) order.push_back(section);
    // The module's own texts last, from their own section; no other owner reads it.
    EXPECT_EQ(order, (std::vector<std::u16string>{u"CMN_STR", u"CMN_MSG", u"QNUSTGSAV_RST_DLL_CAP",
                                                  u"QNUSTGSAV_RST_DLL_CMB", u"QNUSTGSAV_RST_DLL_LSTCTRL",
                                                  u"QNUSTGSAV_RST_DLL_MSG", u"QNUSTGSAV_RST_DLL_STR",
                                                  u"QNUBACKUPRESTORE_OWN_MSG"}));
    EXPECT_EQ(Load(u"", u"P"), kLangOk);
    EXPECT_EQ(m_file.reads.size(), 7u);
    EXPECT_EQ(m_file.reads.back().first, u"P_STR");
    // The file name is formed again from the folder and the language.
    ASSERT_FALSE(m_file.paths.empty());
    // The fake never opens the path, so the backslash can be checked on a platform whose own
    // separator differs.
    EXPECT_EQ(m_file.paths.back(), m_dir.Path() + u"\\0409.DAT");
}

// Each line has 4 + 2 + 1 + 18 = 25 characters and a NUL after it in the buffer, so 100 lines take
// about 2600. That is too much for 1024 and 2048 and fits in 3072, hence three reads. Lines seen
// in the two failed attempts must not be counted or kept twice.
TEST_F(LangResMgrTest, SectionBufferGrowsBy1024UntilTheSectionFits) {
    std::u16string text = u"[P_MSG]\r\n";
    for (int i = 0; i < 100; ++i)
        text += u"MSG_" + std::u16string(1, u'0' + i / 10) + std::u16string(1, u'0' + i % 10) + u"=" +
                std::u16string(18, u'x') + u"\r\n";  // 25 characters with NUL
    ASSERT_EQ(Load(text), kLangOk);
    std::vector<std::uint32_t> sizes;
    for (const auto& [section, size] : m_file.reads) {
        if (section == u"P_MSG") sizes.push_back(size);
    }
    EXPECT_EQ(sizes, (std::vector<std::uint32_t>{1024, 2048, 3072}));
    EXPECT_EQ(m_mgr.Table(LangTable::Message).size(), 100u);
    EXPECT_EQ(Text(LangTable::Message, 99), std::u16string(18, u'x'));
    EXPECT_EQ(m_mgr.SkippedLineCount(), 0);

    // Other sections were read once, with the first size.
    for (const auto& [section, size] : m_file.reads) {
        if (section != u"P_MSG") {
            EXPECT_EQ(size, 1024u);
        }
    }
}

TEST_F(LangResMgrTest, OversizedSectionEndsTheLoading) {
    // The common section is read before P_CAP and the message section after it, so the first shows
    // that finished tables survive the failure and the second that loading stops there.
    std::u16string text = u"[CMN_STR]\r\nS_1=kept\r\n[P_CAP]\r\n";
    const std::u16string line = u"C_1=" + std::u16string(1000, u'c') + u"\r\n";
    while (text.size() < CLangResMgr::kMaxSectionChars + 2000) text += line;
    text += u"[P_MSG]\r\nM_1=never read\r\n";
    EXPECT_EQ(Load(text), kLangErrReadFailed);
    EXPECT_EQ(Text(LangTable::CommonString, 1), u"kept");
    EXPECT_TRUE(m_mgr.Table(LangTable::Caption).empty());
    EXPECT_TRUE(m_mgr.Table(LangTable::Message).empty());
    // The last request used the largest permitted size; after it the manager gives up instead of
    // growing further, and no P_MSG request follows.
    EXPECT_EQ(m_file.reads.back().second, CLangResMgr::kMaxSectionChars);
}

// Identifiers are what follows the last underscore, decimal or hex: IDC_TITLE_0x2AF8 is 11000 and
// S_0x10 is 16. Fields are split at "||", and an optional number that is missing or empty becomes
// -1. An empty text, as in S_5, is a valid entry.
TEST_F(LangResMgrTest, TablesAndTheirEntries) {
    ASSERT_EQ(Load(u"[P_STR]\r\nS_7=first\r\nOTHER_7=second\r\nS_5=\r\nS_0x10=hex\r\n"
                   u"[P_CAP]\r\nIDC_TITLE_0x2AF8=Title||3\r\nBTN_OK_1=OK\r\n"
                   u"[P_CMB]\r\nCB_1024=B||2\r\nCB_1024=A||\r\nCB_1024=C||5||9\r\nCB_1000=Z||0x10\r\n"
                   u"[P_LSTCTRL]\r\nL_1000=Name||0||120||1\r\nL_1000=Size||1||||2\r\n"),
              kLangOk);
    // In a single table the later line wins.
    EXPECT_EQ(Text(LangTable::String, 7), u"second");
    EXPECT_EQ(m_mgr.Table(LangTable::String).at(7).m_key, u"OTHER_7");
    EXPECT_EQ(Text(LangTable::String, 5), u"");
    EXPECT_EQ(Text(LangTable::String, 16), u"hex");

    // 0x2AF8 = 2 * 4096 + 10 * 256 + 248 = 11000. The key's name part plays no role in the lookup.
    const CLangInfoBase& title = m_mgr.Table(LangTable::Caption).at(11000);
    EXPECT_EQ(title.m_text, u"Title");
    EXPECT_EQ(title.m_extra, 3);
    EXPECT_EQ(m_mgr.Table(LangTable::Caption).at(1).m_extra, -1);

    // Several combo items per identifier, in file order, ordered by identifier.
    const auto& combos = m_mgr.ComboItems();
    ASSERT_EQ(combos.size(), 2u);
    EXPECT_EQ(combos.begin()->first, 1000);
    const auto& items = combos.at(1024);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].m_text, u"B");
    EXPECT_EQ(items[0].m_itemData, 2);
    EXPECT_EQ(items[1].m_itemData, -1);
    EXPECT_EQ(items[2].m_itemData, 5);
    EXPECT_EQ(items[2].m_extra, 9);
    EXPECT_EQ(combos.at(1000)[0].m_itemData, 16);

    const auto& columns = m_mgr.ListColumns().at(1000);
    ASSERT_EQ(columns.size(), 2u);
    EXPECT_EQ(columns[0].m_column, 0);
    EXPECT_EQ(columns[0].m_width, 120);
    EXPECT_EQ(columns[0].m_alignment, 1);
    EXPECT_EQ(columns[1].m_column, 1);
    // "Size||1||||2" has an empty third field: it gives width -1 but still holds its place, so the
    // 2 is read as the alignment.
    EXPECT_EQ(columns[1].m_width, -1);
    EXPECT_EQ(columns[1].m_alignment, 2);

    // GetText on a multi table gives its first entry.
    EXPECT_EQ(Text(LangTable::ComboItem, 1024), u"B");
}

// A bad line costs only itself: the good lines around it are loaded and the result stays kLangOk.
// Seven lines are skipped, two for missing fields and five for their key or a missing equals sign.
TEST_F(LangResMgrTest, MalformedLinesAreSkippedOneByOne) {
    std::vector<std::pair<std::u16string, LangLineIssue>> seen;
    // The sink makes its own strings, so the comparison after loading does not depend on how long
    // the diagnostic's texts live. It refers to the local list, so this manager must not load
    // again once the test body ends.
    m_mgr.SetDiagnosticSink([&](const LangDiagnostic& d) {
        seen.emplace_back(std::u16string(d.section) + u":" + std::u16string(d.line), d.issue);
    });
    ASSERT_EQ(
        Load(
            u"[P_MSG]\r\nno equals here\r\nM_1=one\r\n=empty key\r\nNOID=x\r\nEND_=x\r\nM_-1=x\r\nM_2=two\r\n"
            u"[P_CMB]\r\nCB_1=text only\r\nCB_2=A||1\r\n[P_LSTCTRL]\r\nL_1=N||0||10\r\n"),
        kLangOk);
    EXPECT_EQ(Text(LangTable::Message, 1), u"one");
    EXPECT_EQ(Text(LangTable::Message, 2), u"two");
    EXPECT_EQ(m_mgr.Table(LangTable::Message).size(), 2u);
    EXPECT_EQ(m_mgr.ComboItems().size(), 1u);
    EXPECT_TRUE(m_mgr.ListColumns().empty());
    EXPECT_EQ(m_mgr.SkippedLineCount(), 7);
    // In the order of loading: CMB and LSTCTRL before MSG.
    const std::vector<std::pair<std::u16string, LangLineIssue>> expected = {
        {u"P_CMB:CB_1=text only", LangLineIssue::TooFewFields},
        {u"P_LSTCTRL:L_1=N||0||10", LangLineIssue::TooFewFields},
        {u"P_MSG:no equals here", LangLineIssue::NoEquals},
        {u"P_MSG:=empty key", LangLineIssue::EmptyKey},
        {u"P_MSG:NOID=x", LangLineIssue::NoIdentifier},
        {u"P_MSG:END_=x", LangLineIssue::NoIdentifier},
        {u"P_MSG:M_-1=x", LangLineIssue::InvalidIdentifier},
    };
    EXPECT_EQ(seen, expected);
}

// A text of the form "]" + common section + "_" + identifier is replaced by that common text, here
// also with a hex identifier (0x0010 is 16) or a closing "]". Anything else stays as written and
// is not counted as a skipped line.
TEST_F(LangResMgrTest, CommonReferencesAndEscapes) {
    ASSERT_EQ(
        Load(u"[CMN_STR]\r\nS_1=OK\r\nS_16=Sixteen\r\nS_2=]CMN_STR_1\r\n"
             u"[CMN_MSG]\r\nM_5=Communication\\serror.\\nRetry?\r\nM_6=]CMN_MSG_5\r\n"
             u"[P_MSG]\r\nA_1=]CMN_MSG_5\r\nA_2=]CMN_STR_0x0010\r\nA_3=]CMN_MSG\r\nA_4=]\r\nA_5=]CMN_STR_1_"
             u"2\r\n"
             u"A_6=]CMN_MSG_5]\r\nA_7=]CMN_MSG_99\r\nA_8=Two\\nlines\\tand\\stab\r\nA_9=]CMN_MSG_6\r\n"
             u"[P_CAP]\r\nC_1=]CMN_STR_1\r\n[P_CMB]\r\nB_3=]CMN_STR_16||4\r\n[P_STR]\r\nT_1=]CMN_STR_2\r\n"),
        kLangOk);
    const std::u16string comm = u"Communication error.\r\nRetry?";
    EXPECT_EQ(Text(LangTable::CommonMessage, 5), comm);  // escapes in the common sections too
    // In the common sections "]" is ordinary text.
    EXPECT_EQ(Text(LangTable::CommonString, 2), u"]CMN_STR_1");
    EXPECT_EQ(Text(LangTable::CommonMessage, 6), u"]CMN_MSG_5");

    EXPECT_EQ(Text(LangTable::Message, 1), comm);
    EXPECT_EQ(Text(LangTable::Message, 2), u"Sixteen");
    EXPECT_EQ(Text(LangTable::Message, 3), u"]CMN_MSG");
    EXPECT_EQ(Text(LangTable::Message, 4), u"]");
    // Common strings 1 and 2 both exist, yet "1_2" names neither, so the text is left alone
    // instead of taking one of them.
    EXPECT_EQ(Text(LangTable::Message, 5), u"]CMN_STR_1_2");
    EXPECT_EQ(Text(LangTable::Message, 6), comm);
    EXPECT_EQ(Text(LangTable::Message, 7), u"]CMN_MSG_99");  // a missing entry: stays as written
    EXPECT_EQ(Text(LangTable::Message, 8), u"Two\r\nlines\tand tab");
    // A_9 leads to common message 6, whose text looks like a reference itself. Replacement goes
    // one step only, so references cannot form a loop.
    EXPECT_EQ(Text(LangTable::Message, 9), u"]CMN_MSG_5");  // the common text, not resolved again
    EXPECT_EQ(Text(LangTable::Caption, 1), u"OK");
    EXPECT_EQ(m_mgr.ComboItems().at(3)[0].m_text, u"Sixteen");
    EXPECT_EQ(m_mgr.ComboItems().at(3)[0].m_itemData, 4);
    EXPECT_EQ(Text(LangTable::String, 1), u"]CMN_STR_1");
    EXPECT_EQ(m_mgr.SkippedLineCount(), 0);
}

// A failed GetText clears the output. GetMessageBlock joins consecutive identifiers, each ended by
// CRLF, until the first gap: from 100 it takes 100 and 101 and stops at 102, so 103 is left out.
// If the first identifier is missing, the output is empty.
TEST_F(LangResMgrTest, GetTextAndMessageBlock) {
    ASSERT_EQ(Load(u"[P_MSG]\r\nM_100=First.\r\nM_101=Second.\r\nM_103=Fourth.\r\nM_2147483647=Last\r\n"),
              kLangOk);
    std::u16string text = u"stale";
    EXPECT_EQ(m_mgr.GetText(LangTable::Message, 102, text), kLangErrNotFound);
    EXPECT_EQ(text, u"");
    text = u"stale";
    EXPECT_EQ(m_mgr.GetText(LangTable::String, 100, text), kLangErrNotFound);
    EXPECT_EQ(text, u"");

    m_mgr.GetMessageBlock(100, text);
    EXPECT_EQ(text, u"First.\r\nSecond.\r\n");
    m_mgr.GetMessageBlock(102, text);
    EXPECT_EQ(text, u"");
    m_mgr.GetMessageBlock(103, text);
    EXPECT_EQ(text, u"Fourth.\r\n");
    // The largest 32-bit identifier has no successor, so the walk has to end here without counting
    // past it; doing so would overflow a signed integer.
    m_mgr.GetMessageBlock(2147483647, text);
    EXPECT_EQ(text, u"Last\r\n");
}

// Several prefixes can share one manager, because LoadSections keeps what is there. The common
// section is read a second time for B, but its entry is keyed by identifier and so stays single.
TEST_F(LangResMgrTest, LoadingAddsAndSelectingEmpties) {
    ASSERT_EQ(Load(u"[A_MSG]\r\nM_1=a\r\n[B_MSG]\r\nM_2=b\r\n[CMN_STR]\r\nS_1=s\r\n", u"A"), kLangOk);
    ASSERT_EQ(m_mgr.LoadSections(u"B"), kLangOk);
    EXPECT_EQ(Text(LangTable::Message, 1), u"a");
    EXPECT_EQ(Text(LangTable::Message, 2), u"b");
    EXPECT_EQ(m_mgr.Table(LangTable::CommonString).size(), 1u);

    // The same folder and language as before: selection empties the tables even when nothing about
    // the file changes.
    ASSERT_EQ(m_mgr.SelectLanguageFile(m_dir.Path(), kLangEnglish, kLangEnglish), kLangPreferredFound);
    EXPECT_TRUE(m_mgr.Table(LangTable::Message).empty());
    EXPECT_TRUE(m_mgr.Table(LangTable::CommonString).empty());
}

// A reader that breaks its contract must not make loading overrun or hang.
TEST_F(LangResMgrTest, HostileReaders) {
    struct Hostile final : ISectionReader {
        int mode;
        explicit Hostile(int m) : mode(m) {}
        std::uint32_t ReadSection(std::u16string_view, char16_t* buffer,
                                  std::uint32_t size) noexcept override {
            // Every call yields one endless line "A_1=xxx...", so a manager that searches for the
            // NUL without a limit would run past the buffer.
            std::fill(buffer, buffer + size, u'x');  // no NUL anywhere
            buffer[0] = u'A';
            buffer[1] = u'_';
            buffer[2] = u'1';
            buffer[3] = u'=';
            if (mode == 0) return size * 4;  // more than the buffer
            // Size minus 2 is how a section reader says the buffer was too small, as the Windows
            // profile functions do. Repeated for each size, it has to end at the size limit with
            // kLangErrReadFailed.
            if (mode == 1) return size - 2;  // "did not fit", forever
            return size;
        }
    };
    for (int mode = 0; mode < 3; ++mode) {
        CLangResMgr mgr([mode](std::u16string_view) { return std::make_unique<Hostile>(mode); });
        ASSERT_EQ(mgr.SelectLanguageFile(m_dir.Path(), kLangEnglish, kLangEnglish), kLangPreferredFound);
        std::int32_t r = mgr.LoadSections(u"P");
        if (mode == 1) {
            EXPECT_EQ(r, kLangErrReadFailed);
        } else {
            EXPECT_EQ(r, kLangOk);
            // Modes 0 and 2 claim 4 * size and size characters. Both must be cut to the buffer:
            // one step less the four characters of "A_1=" is left as text.
            EXPECT_EQ(mgr.Table(LangTable::CommonString).at(1).m_text.size(),
                      CLangResMgr::kSectionBufferStep - 4);
        }
    }
    // A factory that gives no reader: nothing is loaded.
    CLangResMgr none([](std::u16string_view) { return std::unique_ptr<ISectionReader>(); });
    ASSERT_EQ(none.SelectLanguageFile(m_dir.Path(), kLangEnglish, kLangEnglish), kLangPreferredFound);
    EXPECT_EQ(none.LoadSections(u"P"), kLangOk);
}

}  // namespace
}  // namespace qnu::lang
