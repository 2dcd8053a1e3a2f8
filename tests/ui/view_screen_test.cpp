// The screen as the printer shapes it: captions and combo items from the
// language file, the logo mode, the certificate and password options, and
// what showing the screen and clicking its options do.
#include <gtest/gtest.h>

#include <cstring>

#include "lang/lang_res_mgr.h"
#include "ui/resources/resource.h"
#include "view_fixture.h"

namespace qnu::ui::test {
namespace {

using ViewScreen = ViewTest;

// The test loads the language file a second time, apart from the view, and compares the controls
// with what it read. It holds no caption strings of its own, so a reworded language file needs no
// change here.
TEST_F(ViewScreen, CaptionsAndComboItemsComeFromTheLanguageFile) {
    ASSERT_NE(Initialize(), nullptr);
    lang::CLangResMgr texts;
    ASSERT_EQ(texts.SelectLanguageFile(m_languages.Path(), 0x409, 0x409), lang::kLangPreferredFound);
    ASSERT_EQ(texts.LoadSections(u"QNUSTGSAV_RST_DLL"), lang::kLangOk);
    ASSERT_FALSE(texts.Table(lang::LangTable::Caption).empty());
    for (const auto& [id, entry] : texts.Table(lang::LangTable::Caption)) {
        // The caption table may hold ids for which this screen has no control. They are skipped,
        // so only captions that have a control are compared.
        if (!Item(id)) continue;
        EXPECT_EQ(Text(id), std::wstring(entry.m_text.begin(), entry.m_text.end())) << id;
    }
    for (int combo : {IDC_LOGO_MODE, IDC_CERTIFICATE}) {
        // at() throws when the file has no items for the combo, so a missing list fails the test
        // instead of passing as an empty one.
        const auto& items = texts.ComboItems().at(combo);
        // The count is asserted before the items are compared by index, so a missing or extra item
        // stops the test here.
        ASSERT_EQ(SendMessageW(Item(combo), CB_GETCOUNT, 0, 0), static_cast<LRESULT>(items.size())) << combo;
        for (std::size_t i = 0; i < items.size(); ++i) {
            wchar_t text[128] = {};
            // CB_GETLBTEXT is given no buffer size, so an item's text has to fit in 127 characters
            // and the terminator.
            SendMessageW(Item(combo), CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
            EXPECT_EQ(std::wstring(text), std::wstring(items[i].m_text.begin(), items[i].m_text.end()));
            // The item data matters as much as the text: GetLogoMode returns the data of the
            // selected item, not its position.
            EXPECT_EQ(SendMessageW(Item(combo), CB_GETITEMDATA, i, 0), items[i].m_itemData);
        }
    }
    EXPECT_EQ(Text(IDC_JSON_LABEL), L"Printer settings");  // no caption entry: the template's text
}

struct ProfileCase {
    const char* model;
    // A position in the combo box. The mode that belongs to it is the item's data and is checked
    // separately.
    int logoItem;
    bool certificateOptions;
    // In the cases below, -1 goes with hidden certificate options, while 1 and 3 both go with
    // visible ones.
    std::int32_t certificateCapability;
    bool adminPassword;
    bool rebootCheck;
};

class ViewProfiles : public ViewTest, public testing::WithParamInterface<ProfileCase> {};

// MakeHost has to come before Initialize, because the screen takes its shape from the profile
// during Initialize. The expectations hold before Show is called.
TEST_P(ViewProfiles, ThePrinterShapesTheScreen) {
    const ProfileCase& c = GetParam();
    MakeHost(sim::MakeProfile(c.model));
    CBackupRestoreView* view = Initialize();
    ASSERT_NE(view, nullptr);

    EXPECT_EQ(Selection(IDC_LOGO_MODE), c.logoItem);
    EXPECT_EQ(view->GetLogoMode(), SelectedData(IDC_LOGO_MODE));
    EXPECT_TRUE(Checked(IDC_PRINTER_SETTINGS));
    EXPECT_FALSE(Visible(IDC_WEB_CONTENTS));
    EXPECT_FALSE(Checked(IDC_WEB_CONTENTS));
    EXPECT_EQ(Visible(IDC_SAVE_CERTIFICATE), c.certificateOptions);
    EXPECT_EQ(Visible(IDC_CERTIFICATE), c.certificateOptions);
    EXPECT_EQ(view->GetCertificateCapability(), c.certificateCapability);
    if (c.certificateOptions) {
        // The first certificate item is already selected while the combo is still disabled, so
        // checking the box later leaves a valid choice in place.
        EXPECT_EQ(Selection(IDC_CERTIFICATE), 0);
        EXPECT_FALSE(Enabled(IDC_CERTIFICATE));  // until its check box is checked
    }
    EXPECT_EQ(Visible(IDC_ADMIN_PASSWORD), c.adminPassword);
    // The password check is expected to agree with the option's visibility. The QN-r55III case has
    // certificate options without a password option, so neither may be derived from the other.
    EXPECT_EQ(view->GetPasswordCheck(), c.adminPassword);
    EXPECT_EQ(view->GetRebootCheck(), c.rebootCheck);
    EXPECT_FALSE(Visible(IDC_BACKUP_JSON));
    EXPECT_NE(view->GetPrinterSettings(), nullptr);
    EXPECT_NE(view->GetSupplementary(), nullptr);

    // Destroying the view gives the documents back.
    Stop();
    // The counts are read after Stop because the view holds both documents until it is destroyed.
    // Exactly one release each means that none is kept and none is given back twice.
    EXPECT_EQ(m_sim->Documents().ReleaseCount(host::kDocumentPrinterSettings), 1);
    EXPECT_EQ(m_sim->Documents().ReleaseCount(host::kDocumentSupplementary), 1);
}

// The three models cover both preselected logo items, screens with and without certificate
// options, and a password option that appears without certificates or is absent with them.
INSTANTIATE_TEST_SUITE_P(Profiles, ViewProfiles,
                         testing::Values(ProfileCase{"QN-P40VI", 1, true, 3, true, true},
                                         ProfileCase{"QN-J4100", 0, false, -1, true, false},
                                         ProfileCase{"QN-r55III", 1, true, 1, false, false}),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and underscores, so
                             // "QN-P40VI" becomes "QN_P40VI". Two models that differ only in
                             // punctuation would get the same name, which the test library
                             // rejects.
                             std::string name = info.param.model;
                             for (char& ch : name)
                                 ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             return name;
                         });

// The capability and the index in the settings document are two separate conditions. This profile
// keeps the first and loses the second, and the options must stay hidden.
TEST_F(ViewScreen, WithoutTheCertificateIndexTheOptionsStayHidden) {
    sim::PrinterProfile profile = sim::MakeProfile("QN-P40VI");
    const std::string key = "\"CertSts\":";
    const auto at = profile.settingsJson.find(key);
    // Without this assertion a profile that lacks the key would make replace() throw, since npos
    // lies past the end of the string.
    ASSERT_NE(at, std::string::npos);
    // Only the key's name changes. Its value and the rest of the JSON stay, so the document still
    // parses and just the lookup fails.
    profile.settingsJson.replace(at, key.size(), "\"CertStx\":");
    MakeHost(profile);
    CBackupRestoreView* view = Initialize();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetCertificateCapability(), 3);  // the printer could
    for (int id : {IDC_SAVE_CERTIFICATE, IDC_CERTIFICATE, IDC_ADMIN_PASSWORD}) {
        EXPECT_FALSE(Visible(id)) << id;
    }
    // Hiding is not enough: an option the user cannot see must not be left checked.
    EXPECT_FALSE(Checked(IDC_SAVE_CERTIFICATE));
    EXPECT_FALSE(Checked(IDC_ADMIN_PASSWORD));
    // Showing the screen updates its options again, and that must not bring the hidden ones back.
    Show();
    EXPECT_FALSE(Visible(IDC_SAVE_CERTIFICATE));
}

// The document is made unavailable before Initialize, which is when the view asks for it. The view
// must then hold null and leave the certificate options hidden.
TEST_F(ViewScreen, WithoutDocumentsTheScreenStillComesUp) {
    m_sim->Documents().SetAvailable(host::kDocumentPrinterSettings, false);
    CBackupRestoreView* view = Initialize();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetPrinterSettings(), nullptr);
    EXPECT_FALSE(Visible(IDC_SAVE_CERTIFICATE));
    Show();
    Stop();
    // A document that was never obtained must not be given back, so the count stays at 0 after the
    // view is gone.
    EXPECT_EQ(m_sim->Documents().ReleaseCount(host::kDocumentPrinterSettings), 0);
}

TEST_F(ViewScreen, ShowingTheScreenReadsStoredLogosAndTheLogoPath) {
    ByteString block;
    block.resize(0x100);
    const std::int32_t count = 2;
    // The number of stored logos is a 32-bit value at offset 0x2C of the block. It is copied in as
    // bytes, which needs no aligned pointer into the buffer.
    std::memcpy(block.data() + 0x2C, &count, sizeof count);
    m_sim->DataManager().SetBlock(0x10002, block);
    m_windows->SetStoredLogoPath(u"C:\\Logos\\store.zkf");
    CBackupRestoreView* view = Initialize();
    ASSERT_NE(view, nullptr);
    // Messages sent during Initialize are dropped here, so the counts of 1 below belong to Show
    // alone.
    m_sim->Messages().ClearRecorded();
    Show();

    EXPECT_TRUE(Checked(IDC_STORED_LOGO));
    EXPECT_TRUE(Enabled(IDC_LOGO_MODE));
    EXPECT_EQ(view->GetLogoMode(), SelectedData(IDC_LOGO_MODE));
    EXPECT_EQ(view->GetLogoFilePath(), u"C:\\Logos\\store.zkf");
    EXPECT_TRUE(Enabled(IDC_BACKUP));
    const auto calls = m_sim->Messages().Recorded(host::kMsgCallModule);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].wParam, host::kRequestStoredLogoPath);
    const auto shown = m_sim->Messages().Recorded(host::kMsgViewShown);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].wParam, 0u);

    // No stored logos (count 0, or no block): unchecked, mode "none".
    std::memset(block.data() + 0x2C, 0, 4);
    m_sim->DataManager().SetBlock(0x10002, block);
    // The menu is left and the screen shown again so that the view reads the changed block. The
    // count of 0 must undo the check mark set by the first Show.
    EXPECT_EQ(FORMVIEWDLL_ChangeMenuState(frame::kMenuLeave), 0);
    Show();
    EXPECT_FALSE(Checked(IDC_STORED_LOGO));
    EXPECT_FALSE(Enabled(IDC_LOGO_MODE));
    EXPECT_EQ(view->GetLogoMode(), kLogoModeNone);
}

// The steps build on each other, because a click toggles a check box. The test starts with the
// printer settings checked and the stored logos and certificates unchecked, and a reordered click
// changes every expectation after it.
TEST_F(ViewScreen, OptionsFollowTheUsersClicks) {
    CBackupRestoreView* view = Initialize();
    ASSERT_NE(view, nullptr);
    Show();
    ASSERT_FALSE(Checked(IDC_STORED_LOGO));

    Click(IDC_STORED_LOGO);
    EXPECT_TRUE(Checked(IDC_STORED_LOGO));
    EXPECT_TRUE(Enabled(IDC_LOGO_MODE));
    Select(IDC_LOGO_MODE, 0);
    EXPECT_EQ(view->GetLogoMode(), SelectedData(IDC_LOGO_MODE));
    Select(IDC_LOGO_MODE, 1);
    EXPECT_EQ(view->GetLogoMode(), SelectedData(IDC_LOGO_MODE));

    // The web contents can only be chosen along with the printer settings, so their check box is
    // disabled when the settings go off.
    Click(IDC_PRINTER_SETTINGS);  // off
    EXPECT_FALSE(Enabled(IDC_WEB_CONTENTS));
    EXPECT_TRUE(Enabled(IDC_BACKUP));  // stored logos still checked
    Click(IDC_STORED_LOGO);            // off
    // The combo still has item 1 selected from above, but with the box unchecked the mode is
    // "none" whatever the combo shows.
    EXPECT_EQ(view->GetLogoMode(), kLogoModeNone);
    EXPECT_FALSE(Enabled(IDC_LOGO_MODE));
    EXPECT_FALSE(Enabled(IDC_BACKUP));  // nothing left to back up

    // With settings and logos both off, the certificates alone must enable the backup button, and
    // unchecking them must disable it again.
    Click(IDC_SAVE_CERTIFICATE);
    EXPECT_TRUE(Enabled(IDC_CERTIFICATE));
    EXPECT_TRUE(Enabled(IDC_BACKUP));
    Click(IDC_SAVE_CERTIFICATE);
    EXPECT_FALSE(Enabled(IDC_CERTIFICATE));
    EXPECT_FALSE(Enabled(IDC_BACKUP));

    Click(IDC_PRINTER_SETTINGS);  // on again
    EXPECT_TRUE(Enabled(IDC_WEB_CONTENTS));
    EXPECT_TRUE(Enabled(IDC_BACKUP));
}

// The four commands only count their calls, so the clicks run through the real view's message
// handling without starting a backup, a restore or a file dialog.
class CountingView : public CBackupRestoreView {
public:
    int backups = 0, jsonExports = 0, restores = 0, browses = 0;
    void OnBackup() override { ++backups; }
    void OnBackupJson() override { ++jsonExports; }
    void OnRestore() override { ++restores; }
    void OnBrowse() override { ++browses; }
};

class CountingController : public frame::CFormViewCtrl {
public:
    void CreateViews() override { AddView(new CountingView()); }
};

TEST_F(ViewScreen, ButtonsRunTheirCommands) {
    // The cast is valid only because CountingController adds a CountingView and no other view.
    // With the default controller it would be undefined behaviour.
    auto* view = static_cast<CountingView*>(Initialize(std::make_unique<CountingController>()));
    ASSERT_NE(view, nullptr);
    Show();
    Click(IDC_BACKUP);
    Click(IDC_RESTORE);
    Click(IDC_BROWSE);
    // The second click shows that the command runs once per click, and gives this counter a value
    // that the others do not have.
    Click(IDC_BROWSE);
    ShowWindow(Item(IDC_BACKUP_JSON), SW_SHOW);  // hidden in the delivered screen
    Click(IDC_BACKUP_JSON);
    EXPECT_EQ(view->backups, 1);
    EXPECT_EQ(view->restores, 1);
    EXPECT_EQ(view->browses, 2);
    EXPECT_EQ(view->jsonExports, 1);
}

// In these cases the first wait is 10000 ms, or 20000 ms for interface types 1, 4 and 5. A printer
// with the reboot check gets 5000 ms on either interface tried. The divisor depends on the
// interface alone: type 4 keeps 40 while its wait drops from 20000 to 5000.
TEST_F(ViewScreen, RebootWaitParameters) {
    struct Case {
        std::int32_t interfaceType;
        bool rebootCheckPrinter;
        frame::RebootWaitParameters expected;
    } cases[] = {
        {1, false, {20000, 35, 500}}, {4, false, {20000, 40, 500}}, {5, false, {20000, 35, 500}},
        {0, false, {10000, 30, 500}}, {6, false, {10000, 30, 500}}, {4, true, {5000, 40, 500}},
        {0, true, {5000, 30, 500}},
    };
    for (const Case& c : cases) {
        sim::PrinterProfile profile = sim::MakeProfile("QN-J4100");
        // QN-J4100 has no reboot check of its own, as its profile case above shows, so this entry
        // alone makes the difference.
        if (c.rebootCheckPrinter) profile.capabilities["Support/RebootCheck"] = "1";
        MakeHost(profile);
        sim::ConnectionSpec connection;
        connection.interfaceType = c.interfaceType;
        m_sim->Context().SetConnection(connection);
        CBackupRestoreView* view = Initialize();
        ASSERT_NE(view, nullptr);
        // The record starts zeroed, so a field the view does not fill fails the comparisons below.
        frame::RebootWaitParameters record{};
        EXPECT_EQ(view->GetRebootWaitParameters(&record), 1);
        EXPECT_EQ(record.m_initialWaitMs, c.expected.m_initialWaitMs) << c.interfaceType;
        EXPECT_EQ(record.m_progressDivisor, c.expected.m_progressDivisor) << c.interfaceType;
        EXPECT_EQ(record.m_reconnectIntervalMs, c.expected.m_reconnectIntervalMs);
        // A null record is answered with 0, where a filled one gives 1.
        EXPECT_EQ(view->GetRebootWaitParameters(nullptr), 0);
    }
}

}  // namespace
}  // namespace qnu::ui::test
