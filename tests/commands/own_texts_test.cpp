// The screen's own texts as an installation's language file meets them: the
// installation's module message section may hold the same ids with texts of
// its own, which never show in their place; the own section, where a file has
// it, gives them.
#include <gtest/gtest.h>

#include "frame/qnu_backup_restore.h"
#include "platform/text.h"
#include "screen_fixture.h"
#include "ui/resources/resource.h"

namespace qnu::ui::test {
namespace {

class OwnTextsTest : public ScreenTest {
protected:
    // The fixture's language file, its module message section given `installation`
    // lines, and `own` appended.
    void WriteTexts(std::u16string_view installation, std::u16string_view own) {
        std::u16string file(kLanguageFile);
        const std::u16string header = u"[QNUSTGSAV_RST_DLL_MSG]\r\n";
        const std::size_t at = file.find(header);
        ASSERT_NE(at, std::u16string::npos);
        file.insert(at + header.size(), installation);
        file += own;
        WriteLanguageFile(Path(u"lang"), 0x409, file);
    }
};

TEST_F(OwnTextsTest, TheInstallationsSectionNeverGivesThem) {
    constexpr std::u16string_view kInstallation =
        u"IDM_OTHER_301=Installation text 301\r\nIDM_OTHER_560=Installation text 560 %s\r\n"
        u"IDM_OTHER_561=Installation text 561\r\n";
    struct Case {
        const char* name;
        std::u16string_view own;
        std::u16string_view reason;  // as the box gives it after the file's name
    };
    const Case cases[] = {
        {"no own section", u"",
         u"The restore takes only files whose name ends in \".BAK\". Choose a file whose name ends in "
         u"\".BAK\"."},
        {"an own section", u"[QNUBACKUPRESTORE_OWN_MSG]\r\nIDM_REFUSED_NAME_301=Own text 301\r\n",
         u"Own text 301 Choose a file whose name ends in \".BAK\"."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteTexts(kInstallation, c.own);
        Open();
        ForgetRecords();
        const std::u16string path = Path(u"settings.txt");
        WriteBak(path, "QN-P40VI", {{4, 2, JsonCommand(R"({"Setting":{"Print":{"Density":"4"}}})")}});
        m_files.Answer(winui::kFileDialogOk, std::wstring(path.begin(), path.end()));
        Click(IDC_BROWSE);
        ASSERT_EQ(Boxes().size(), 1u);
        const std::u16string said = Boxes()[0].second;
        EXPECT_EQ(said.find(u"Installation"), std::u16string::npos) << WideToUtf8(said);
        EXPECT_TRUE(said.ends_with(u"File: settings.txt\n" + std::u16string(c.reason))) << WideToUtf8(said);
        frame::CQNUBackupRestore::Stop();  // the next case loads its texts afresh
        sim::SimHostWindows::PumpPending();
    }
}

}  // namespace
}  // namespace qnu::ui::test
