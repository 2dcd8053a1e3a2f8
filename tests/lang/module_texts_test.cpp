// The shipped English file holds every text the module asks for, read with the
// platform's reader, without one skipped line; and the language files are
// selected and fall back as the owners expect.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "lang/module_texts.h"
#include "platform/file.h"
#include "platform/text.h"
#include "support/temp_dir.h"
#include "support/utf16_text.h"
#include "ui/portable/message_text.h"

namespace qnu::lang {
namespace {

// For printing in test output: a code unit from 0x80 up becomes one '?', so the length stays the
// same and the ASCII parts stay readable.
std::string Narrow(std::u16string_view text) {
    std::string out;
    for (char16_t c : text) out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    return out;
}

// The search moves on by one character after each hit, so overlapping hits would count too.
int CountOf(std::u16string_view text, std::u16string_view what) {
    int n = 0;
    for (std::size_t pos = text.find(what); pos != std::u16string_view::npos; pos = text.find(what, pos + 1))
        ++n;
    return n;
}

// One loaded manager per text owner of the English file.
class EnglishFile : public ::testing::Test {
protected:
    static std::u16string Folder() { return test::SourcePath("resources/lang"); }

    // Loads the prefix on first use and keeps the manager for the rest of the test. Its failures
    // do not end the test: the manager is cached and returned in any case, and later checks report
    // what is missing. The reference stays valid when more owners are added, because the map holds
    // pointers.
    CLangResMgr& Owner(std::u16string_view prefix) {
        auto it = m_owners.find(std::u16string(prefix));
        if (it != m_owners.end()) return *it->second;
        auto mgr = std::make_unique<CLangResMgr>();
        std::u16string name(prefix);
        // Set before loading, so that each skipped line fails the test with its section and text.
        // The prefix is copied into the sink because a view might not live as long as the manager.
        mgr->SetDiagnosticSink([this, name](const LangDiagnostic& d) {
            ADD_FAILURE() << Narrow(name) << ": " << Narrow(d.section) << ": \"" << Narrow(d.line)
                          << "\" issue " << static_cast<int>(d.issue);
        });
        EXPECT_EQ(mgr->SelectLanguageFile(Folder(), 0x0409, kLangEnglish), kLangPreferredFound);
        EXPECT_EQ(mgr->LoadSections(prefix), kLangOk) << Narrow(prefix);
        EXPECT_EQ(mgr->SkippedLineCount(), 0) << Narrow(prefix);
        return *m_owners.emplace(name, std::move(mgr)).first->second;
    }

    // Belongs to the fixture object, which gtest creates anew for each test, so no loaded manager
    // passes from one test to another.
    std::map<std::u16string, std::unique_ptr<CLangResMgr>> m_owners;
};

TEST_F(EnglishFile, IsUtf16LittleEndianWithCrlf) {
    std::string bytes;
    ASSERT_TRUE(platform::ReadWholeFile(Folder() + u"/0409.DAT", &bytes));
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
    // The lengths are given explicitly because the patterns contain zero bytes; a plain C string
    // would end at the first.
    const std::string lf("\n\0", 2), crlf("\r\0\n\0", 4);
    std::size_t lfs = 0, crlfs = 0;
    // Starts behind the two-byte mark and moves by whole code units, so the second byte of one
    // character and the first of the next are never taken for a line feed.
    for (std::size_t pos = 2; pos + 1 < bytes.size(); pos += 2) {
        if (bytes.compare(pos, 2, lf) == 0) ++lfs;
        if (pos >= 2 && bytes.compare(pos - 2, 4, crlf) == 0) ++crlfs;
    }
    EXPECT_GT(lfs, 0u);
    // Each CRLF is also counted as an LF, so equal counts mean that no line feed stands without
    // its carriage return.
    EXPECT_EQ(lfs, crlfs);
}

// Walks the module's own list of needed texts, so a text added there but not to the English file
// fails here. Each kind is fetched by the call that suits it: a block of consecutive messages, a
// combo list or a single entry.
TEST_F(EnglishFile, HoldsEveryRequiredText) {
    for (const texts::RequiredText& required : texts::RequiredTexts()) {
        CLangResMgr& mgr = Owner(required.prefix);
        const std::string where = Narrow(required.prefix) + " " + std::to_string(required.id);
        std::u16string text;
        if (required.block) {
            // GetMessageBlock gives no result code; an empty text is the only sign that its first
            // message is missing.
            mgr.GetMessageBlock(required.id, text);
            EXPECT_FALSE(text.empty()) << where;
        } else if (required.table == LangTable::ComboItem) {
            EXPECT_EQ(mgr.ComboItems().count(required.id), 1u) << where;
            // A combo list has no single text, so the built-in and format checks below do not
            // apply to it.
            continue;
        } else {
            // Entries listed as messages can lie in the installation's or the module's own table;
            // the identifier decides which one is asked.
            const LangTable table =
                required.table == LangTable::Message ? texts::MessageTableOf(required.id) : required.table;
            ASSERT_EQ(mgr.GetText(table, required.id, text), kLangOk) << where;
            EXPECT_FALSE(text.empty()) << where;
        }
        if (!required.builtIn.empty()) {
            // Where a built-in text exists, the file must hold the same words, so a change to one
            // needs the same change to the other.
            EXPECT_EQ(text, required.builtIn) << where;
        }
        // Format texts take exactly the arguments their callers pass.
        EXPECT_EQ(CountOf(text, u"%s"), required.formatArguments) << where;
        // Together with the line above this forbids any other percent sign: "50% of %s" has one
        // "%s" but two "%", so it fails, as "%d" or "%%" would.
        EXPECT_EQ(CountOf(text, u"%"), required.formatArguments) << where;
    }
}

TEST_F(EnglishFile, HoldsTheCaptionsOfEveryTemplate) {
    for (const texts::RequiredCaptions& captions : texts::kRequiredCaptions) {
        const CLangResMgr& mgr = Owner(captions.prefix);
        for (std::int32_t id : captions.ids) {
            std::u16string text;
            EXPECT_EQ(mgr.GetText(LangTable::Caption, id, text), kLangOk)
                << Narrow(captions.prefix) << " " << id;
            EXPECT_FALSE(text.empty());
        }
    }
    std::u16string ok;
    // Caption 1 is the OK button; its text shows that a reference to a common string has been
    // replaced on loading.
    EXPECT_EQ(Owner(texts::kPrefixAuthentication).GetText(LangTable::Caption, 1, ok), kLangOk);
    EXPECT_EQ(ok, u"OK");  // through the common strings
}

// The code acts on the item data, not on the words, so a translator may change the texts but must
// keep these numbers and their order.
TEST_F(EnglishFile, ComboItemsCarryTheMeaningsTheViewReads) {
    const CLangResMgr& mgr = Owner(texts::kPrefixModule);
    const auto& logo = mgr.ComboItems().at(texts::kComboLogoMode);
    ASSERT_EQ(logo.size(), 2u);
    EXPECT_EQ(logo[0].m_itemData,
              texts::kLogoModeUserFile);  // item 0: printers whose bit-image mode begins with 1
    EXPECT_EQ(logo[1].m_itemData, texts::kLogoModeFromHost);
    const auto& certificates = mgr.ComboItems().at(texts::kComboCertificate);
    ASSERT_FALSE(certificates.empty());
    for (std::size_t i = 0; i < certificates.size(); ++i) {
        // Numbers run from 1 without a gap: the item at index 0 carries 1, the next one 2.
        EXPECT_EQ(certificates[i].m_itemData, static_cast<std::int32_t>(i + 1));  // certificate numbers
    }
}

// A reference that finds no common entry stays as written, so a text that still begins with "]"
// points to a missing or misspelled one. The common tables are left out because "]" is ordinary
// text there.
TEST_F(EnglishFile, EveryCommonReferenceIsResolved) {
    for (std::u16string_view prefix : {texts::kPrefixController, texts::kPrefixUtility, texts::kPrefixModule,
                                       texts::kPrefixAuthentication, texts::kPrefixLogoSelect}) {
        const CLangResMgr& mgr = Owner(prefix);
        for (LangTable table :
             {LangTable::Caption, LangTable::String, LangTable::Message, LangTable::OwnMessage}) {
            for (const auto& [id, entry] : mgr.Table(table)) {
                // substr(0, 1) of an empty text is empty, so empty entries pass without a special
                // case.
                EXPECT_NE(entry.m_text.substr(0, 1), u"]") << Narrow(prefix) << " " << id;
            }
        }
    }
}

TEST_F(EnglishFile, OwnTextsAreInTheirOwnSectionOnly) {
    const CLangResMgr& mgr = Owner(texts::kPrefixModule);
    // Without this the second loop would pass on an empty table and prove nothing.
    EXPECT_FALSE(mgr.Table(LangTable::OwnMessage).empty());
    for (const auto& [id, entry] : mgr.Table(LangTable::Message)) {
        EXPECT_FALSE(texts::IsOwnMessage(id)) << id << " is in the installation's section";
    }
    for (const auto& [id, entry] : mgr.Table(LangTable::OwnMessage)) {
        EXPECT_TRUE(texts::IsOwnMessage(id)) << id << " is in the own section";
    }
}

// The installation's files own the module's message section: whatever they
// hold under an own text's id, the own text is its own section's, else English.
TEST(OwnTexts, NoInstallationSectionGivesThemAnotherMeaning) {
    // Every identifier from the first own one up to 629 gets a foreign text in two places: the
    // module's installation section and a sibling's section. If either were consulted for an own
    // message, the comparison below would show "installation n" or "other n".
    std::u16string installation = u"[" + std::u16string(texts::kPrefixModule) + u"_MSG]\r\n";
    std::u16string ownSection = u"[" + std::u16string(texts::kOwnMessageSection) + u"]\r\n";
    std::u16string other = u"[OTHER_MODULE_MSG]\r\n";  // a sibling's section, same ids
    for (std::int32_t id = texts::kFirstOwnMessage; id <= 629; ++id) {
        const std::u16string n(Utf8ToWide(std::to_string(id)));
        installation += u"IDM_X_" + n + u"=installation " + n + u"\r\n";
        other += u"IDM_X_" + n + u"=other " + n + u"\r\n";
    }
    installation += u"IDM_X_0=installation 0\r\n";
    // Only 305 gets an own text, so the second case also shows that the fallback works per
    // message: 305 comes from the file, while its neighbours still use the built-in English.
    ownSection += u"IDM_X_305=own 305\r\n";

    struct Case {
        const char* name;
        std::u16string file;
        bool withOwnSection;
    };
    const Case cases[] = {
        {"without the own section", installation + other, false},
        {"with the own section", installation + ownSection + other, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir folder;
        test::WriteLanguageFile(folder.Path(), 0x0409, c.file);
        // A new manager for each case, so the first file's texts cannot influence the second.
        CLangResMgr mgr;
        ASSERT_EQ(mgr.SelectLanguageFile(folder.Path(), 0x0409, kLangEnglish), kLangPreferredFound);
        ASSERT_EQ(mgr.LoadSections(texts::kPrefixModule), kLangOk);
        for (const texts::RequiredText& required : texts::RequiredTexts()) {
            // Other tables and the installation's messages are not at issue here; the loop keeps
            // to own messages.
            if (required.table != LangTable::Message || !texts::IsOwnMessage(required.id)) continue;
            const std::u16string expected = c.withOwnSection && required.id == 305
                                                ? std::u16string(u"own 305")
                                                : std::u16string(required.builtIn);
            EXPECT_EQ(Narrow(ui::MessageText(mgr, required.id, required.builtIn)), Narrow(expected))
                << required.id;
        }
        // The documented messages are still the installation's.
        EXPECT_EQ(ui::MessageText(mgr, texts::kMsgBackupConfirm, texts::kTextBackupConfirm),
                  u"installation 0");
    }
}

// Uses real language files from start to end: the shipped English one and a Japanese one from the
// test fixtures, copied into folders that hold both or only English.
TEST(LanguageFiles, SelectionAndFallback) {
    std::string english, japanese;
    ASSERT_TRUE(platform::ReadWholeFile(test::SourcePath("resources/lang/0409.DAT"), &english));
    ASSERT_TRUE(platform::ReadWholeFile(test::SourcePath("tests/fixtures/lang/0411.DAT"), &japanese));
    test::TempDir both, englishOnly;
    ASSERT_TRUE(platform::WriteWholeFile(both.File(u"0409.DAT"), english));
    ASSERT_TRUE(platform::WriteWholeFile(both.File(u"0411.DAT"), japanese));
    ASSERT_TRUE(platform::WriteWholeFile(englishOnly.File(u"0409.DAT"), english));

    CLangResMgr mgr;
    ASSERT_EQ(mgr.SelectLanguageFile(both.Path(), 0x0411, kLangEnglish), kLangPreferredFound);
    ASSERT_EQ(mgr.LoadSections(texts::kPrefixModule), kLangOk);
    std::u16string text;
    ASSERT_EQ(mgr.GetText(LangTable::Message, texts::kMsgBackupConfirm, text), kLangOk);
    EXPECT_EQ(text,
              u"\u30D7\u30EA\u30F3\u30BF\u30FC\u306E\u8A2D\u5B9A\u3092\u30D0\u30C3\u30AF\u30A2\u30C3\u30D7"
              u"\u3057\u307E\u3059\u3002\u3088\u308D\u3057\u3044\u3067\u3059\u304B?");
    ASSERT_EQ(mgr.GetText(LangTable::Caption, 2, text), kLangOk);
    EXPECT_EQ(text, u"\u30AD\u30E3\u30F3\u30BB\u30EB");
    // A message the translation lacks: the caller's built-in English text stands in.
    EXPECT_EQ(mgr.GetText(LangTable::Message, texts::kMsgBackupFailed, text), kLangErrNotFound);
    // The translated list must carry the same item data at the same position as the English one,
    // since the code reads the number.
    EXPECT_EQ(mgr.ComboItems().at(texts::kComboLogoMode)[1].m_itemData, texts::kLogoModeFromHost);

    ASSERT_EQ(mgr.SelectLanguageFile(englishOnly.Path(), 0x0411, kLangEnglish), kLangFallbackFound);
    EXPECT_EQ(mgr.Language(), kLangEnglish);
    // Selection has emptied the tables, so the texts have to be loaded again; the Japanese ones
    // must not remain behind the English.
    ASSERT_EQ(mgr.LoadSections(texts::kPrefixModule), kLangOk);
    ASSERT_EQ(mgr.GetText(LangTable::Message, texts::kMsgBackupConfirm, text), kLangOk);
    EXPECT_EQ(text, texts::kTextBackupConfirm);

    // Only the Japanese file, and English asked for with English as fallback: nothing.
    EXPECT_EQ(mgr.SelectLanguageFile(test::SourcePath("tests/fixtures/lang"), kLangEnglish, kLangEnglish),
              kLangNoFile);
    // The same folder succeeds once its only language is named as the fallback, so the refusal
    // above came from the languages asked for and not from the folder.
    EXPECT_EQ(mgr.SelectLanguageFile(test::SourcePath("tests/fixtures/lang"), kLangEnglish, 0x0411),
              kLangFallbackFound);
}

}  // namespace
}  // namespace qnu::lang
