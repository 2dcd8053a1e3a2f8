// One command at a time on the screen. The host keeps pumping messages, input
// included, while it waits for a worker inside message 1125, and the user
// keeps clicking: a second command that arrives while a command runs (its
// questions, its dialogs, its worker) does nothing, exactly one worker runs,
// and the screen reports the first command's own outcome. The module's
// dialogs are modal to the screen's top-level window, also when the worker
// thread shows one.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>

#include "platform/file.h"
#include "platform/text.h"
#include "screen_fixture.h"
#include "ui/resources/resource.h"

namespace qnu::ui::test {
namespace {

using BoxList = std::vector<std::pair<std::uint32_t, std::u16string>>;
using qnu::test::ClickButton;

constexpr char16_t kBackupConfirm[] = u"Back up the printer now?";
constexpr char16_t kBackupDone[] = u"The backup is complete.";
constexpr char16_t kRestoreQuestionStart[] = u"Restore the printer now?";
constexpr char16_t kRestoreQuestionNote[] =
    u"\n\nQN Setup Utility must find the printer on the network again.";
// This host's document does not follow the printer: it is the one of before
// the restore, so the check names the file's values it does not hold with both
// things that give an unchanged document.
std::u16string Unchanged(std::u16string_view density, int compared) {
    return u"\n\nChecked after the restart: 1 setting differs from the file:\n  Setting/Print/Density: \"" +
           std::u16string(density) +
           u"\" \u2192 3\nEither the printer kept these settings, or the utility has not read the printer again "
           u"since its restart.\nNetwork settings: " +
           Utf8ToWide(std::to_string(compared)) + u" compared.";
}

// The controls a user operates on the screen.
constexpr int kOperated[] = {IDC_STORED_LOGO,      IDC_LOGO_MODE,   IDC_PRINTER_SETTINGS, IDC_WEB_CONTENTS,
                             IDC_BACKUP,           IDC_BACKUP_JSON, IDC_BROWSE,           IDC_RESTORE,
                             IDC_SAVE_CERTIFICATE, IDC_CERTIFICATE, IDC_ADMIN_PASSWORD};

// How the second command reaches the screen.
enum class Delivery {
    Mouse,    // the user clicks the Backup button, then the printer-settings check box
    Message,  // command messages posted straight to the view, for every command and option
};

class OneCommandTest : public ScreenTest {
protected:
    using ScreenTest::ScreenTest;

    std::map<int, bool> EnabledStates() const {
        std::map<int, bool> states;
        for (int id : kOperated) states[id] = IsEnabled(id);
        return states;
    }

    // A mouse click on `id` as the window system delivers it: nowhere when
    // the control (or a window above it) is disabled. Posted while this thread
    // waits inside 1125, it is handled by the host's pumping.
    void MouseClick(int id) { ASSERT_TRUE(qnu::test::MouseClick(Control(id))) << id; }

    void SecondCommand(Delivery delivery) {
        if (delivery == Delivery::Mouse) {
            MouseClick(IDC_BACKUP);
            MouseClick(IDC_PRINTER_SETTINGS);
            return;
        }
        for (int id : {IDC_BACKUP, IDC_RESTORE, IDC_BROWSE, IDC_BACKUP_JSON, IDC_STORED_LOGO,
                       IDC_PRINTER_SETTINGS, IDC_SAVE_CERTIFICATE}) {
            PostMessageW(View().Hwnd(), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                         reinterpret_cast<LPARAM>(Control(id)));
        }
        PostMessageW(View().Hwnd(), WM_COMMAND, MAKEWPARAM(IDC_LOGO_MODE, CBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(Control(IDC_LOGO_MODE)));
    }

    // Sends the second command once, from inside the first command's 1125,
    // and notes what the screen looked like then.
    void SecondCommandDuringTheWorker(Delivery delivery) {
        m_windows.SetOnRunWorker([this, delivery](const sim::host::WorkerRecord&) {
            if (m_secondSent++) return;
            m_duringWorker = EnabledStates();
            SecondCommand(delivery);
        });
    }

    // Every file dialog the second command could open gets an answer it would take.
    void AnswerEveryFileDialog(const std::u16string& backup, const std::u16string& restore) {
        for (const std::u16string* path : {&backup, &restore, &backup}) {
            m_files.Answer(winui::kFileDialogOk, std::wstring(path->begin(), path->end()));
        }
    }

    // Handles the queued input: the click, and all that the command it starts does.
    static void PumpInput() { sim::SimHostWindows::PumpPending(); }

    int m_secondSent = 0;
    std::map<int, bool> m_duringWorker;
};

class OneCommandCases : public OneCommandTest, public testing::WithParamInterface<Delivery> {};

TEST_P(OneCommandCases, ASecondCommandDuringABackupDoesNothing) {
    Open();
    SetChecked(IDC_STORED_LOGO, false);  // 11024 disabled: it must come back disabled
    const std::map<int, bool> before = EnabledStates();
    const std::u16string target = Path(u"first.BAK");
    AnswerEveryFileDialog(target, Path(u"none.BAK"));
    SecondCommandDuringTheWorker(GetParam());

    MouseClick(IDC_BACKUP);  // the first command: a click the window system delivers
    PumpInput();

    EXPECT_EQ(m_secondSent, 1);
    EXPECT_EQ(WorkerRuns(), 1);
    EXPECT_EQ(Boxes(), (BoxList{{host::kBoxQuestion, kBackupConfirm}, {host::kBoxInformation, kBackupDone}}));
    ASSERT_EQ(m_files.calls.size(), 1u);  // the first command's save dialog only
    EXPECT_TRUE(platform::FileExists(target));
    EXPECT_EQ(View().GetRestoreFileName(), target);
    EXPECT_EQ(SendMessageW(Control(IDC_PRINTER_SETTINGS), BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(View().GetLogoMode(), kLogoModeNone);
    // While the worker ran every control was disabled; afterwards each is as it was.
    for (const auto& [id, enabled] : m_duringWorker) EXPECT_FALSE(enabled) << id;
    EXPECT_EQ(EnabledStates(), before);
    EXPECT_EQ(GetFocus(), Control(IDC_BACKUP));
}

TEST_P(OneCommandCases, ASecondCommandDuringARestoreDoesNothing) {
    Open();
    const std::u16string file = Path(u"saved.BAK");
    WriteBak(file, "QN-P40VI", {{4, 2, JsonCommand(R"({"Setting":{"Print":{"Density":"6"}}})")}});
    m_files.Answer(winui::kFileDialogOk, std::wstring(file.begin(), file.end()));
    Click(IDC_BROWSE);
    ASSERT_EQ(View().GetRestoreFileName(), file);
    const std::map<int, bool> before = EnabledStates();
    ForgetRecords();
    m_files.calls.clear();
    AnswerEveryFileDialog(Path(u"second.BAK"), file);
    SecondCommandDuringTheWorker(GetParam());

    MouseClick(IDC_RESTORE);
    PumpInput();

    // The restore, then the check of the printer after it (the second
    // command went during the first of them).
    EXPECT_EQ(m_secondSent, 2);
    ASSERT_EQ(WorkerRuns(), 2);
    EXPECT_EQ(m_windows.WorkerRuns()[0].kind, host::kWorkerRestore);
    EXPECT_EQ(
        Boxes(),
        (BoxList{{host::kBoxQuestion, std::u16string(kRestoreQuestionStart) + u"\n\n" +
                                          NetworkSettingsPreview({u"Setting/Print/Density: 3 \u2192 \"6\""}) +
                                          kRestoreQuestionNote},
                 {host::kBoxInformation, u"The restore is complete.\n\nCheck the printer's settings.\n\n"
                                         u"QN Setup Utility must find the printer on the network again." +
                                             Unchanged(u"6", 1)}}));
    EXPECT_TRUE(m_files.calls.empty());
    EXPECT_FALSE(platform::FileExists(Path(u"second.BAK")));
    EXPECT_EQ(m_printer.SettingValue("Setting/Print/Density"), "6");
    EXPECT_EQ(m_windows.CloseRequests(), 0);
    for (const auto& [id, enabled] : m_duringWorker) EXPECT_FALSE(enabled) << id;
    EXPECT_EQ(EnabledStates(), before);
}

INSTANTIATE_TEST_SUITE_P(Deliveries, OneCommandCases, testing::Values(Delivery::Mouse, Delivery::Message),
                         [](const testing::TestParamInfo<Delivery>& info) {
                             return info.param == Delivery::Mouse ? "Click" : "CommandMessage";
                         });

TEST_F(OneCommandTest, TheScreenTakesCommandsAgainAfterACommand) {
    Open();
    m_sim.MessageBox().QueueAnswer(host::kAnswerNo);
    MouseClick(IDC_BACKUP);
    PumpInput();
    MouseClick(IDC_BACKUP);
    PumpInput();
    EXPECT_EQ(Boxes(), (BoxList{{host::kBoxQuestion, kBackupConfirm}, {host::kBoxQuestion, kBackupConfirm}}));
    EXPECT_EQ(WorkerRuns(), 0);  // the second one's save dialog was cancelled
}

// ---------------------------------------------------------------------------
// The module's dialogs: the screen's top-level window is their owner, is
// disabled while they are open, and has them centred over it; a command
// message reaching the screen meanwhile does nothing.

void ExpectModalToTheScreen(HWND dialog, HWND topLevel) {
    EXPECT_EQ(GetWindow(dialog, GW_OWNER), topLevel);
    EXPECT_FALSE(IsWindowEnabled(topLevel));
    RECT d{}, t{};
    GetWindowRect(dialog, &d);
    GetWindowRect(topLevel, &t);
    EXPECT_LE(std::abs((d.left + d.right) - (t.left + t.right)), 2) << d.left << " in " << t.left;
    EXPECT_LE(std::abs((d.top + d.bottom) - (t.top + t.bottom)), 2) << d.top << " in " << t.top;
}

class ModalDialogTest : public OneCommandTest {
protected:
    using OneCommandTest::OneCommandTest;

    // The dialog's check, then a Backup command posted to the screen, then `finish`.
    std::function<void(HWND)> Checked(std::function<void(HWND)> finish) {
        return [this, finish](HWND dialog) {
            ExpectModalToTheScreen(dialog, m_windows.MainWindow());
            PostMessageW(View().Hwnd(), WM_COMMAND, MAKEWPARAM(IDC_BACKUP, BN_CLICKED),
                         reinterpret_cast<LPARAM>(Control(IDC_BACKUP)));
            sim::SimHostWindows::PumpPending();
            ++m_checked;
            finish(dialog);
        };
    }
    int m_checked = 0;
};

TEST_F(ModalDialogTest, NewPasswordAndLogoDialogsAreModalToTheScreen) {
    SetStoredLogos(true);
    const std::u16string logo =
        WriteFile(Path(u"stored.zkf"), std::string_view("\x1D\x28\x4C\x01\x00\x30", 6));
    m_windows.SetStoredLogoPath(logo);
    Open();
    SelectLogoMode(kLogoModeUserFile);
    SetChecked(IDC_ADMIN_PASSWORD, true);
    m_files.Answer(winui::kFileDialogOk, [&] {
        const std::u16string p = Path(u"b.BAK");
        return std::wstring(p.begin(), p.end());
    }());
    m_dialogs.Then(Checked(qnu::test::PressOk())).Then(Checked(qnu::test::PressOk()));
    Click(IDC_BACKUP);
    EXPECT_EQ(m_checked, 2);
    EXPECT_EQ(Boxes(), (BoxList{{host::kBoxQuestion, kBackupConfirm}, {host::kBoxInformation, kBackupDone}}));
    EXPECT_TRUE(IsWindowEnabled(m_windows.MainWindow()));
}

class AuthenticationDialogTest : public ModalDialogTest {
protected:
    AuthenticationDialogTest() : ModalDialogTest(sim::MakeProfile("QN-J4100")) {
        sim::ConnectionSpec usb;
        usb.kind = u"USB";
        usb.port = u"QN-J4100 USB";
        m_sim.Context().SetConnection(usb);
    }
};

TEST_F(AuthenticationDialogTest, OnTheUserInterfaceThreadDuringABackup) {
    Open();
    const std::u16string p = Path(u"b.BAK");
    m_files.Answer(winui::kFileDialogOk, std::wstring(p.begin(), p.end()));
    m_dialogs.Then(Checked([](HWND dialog) {
        qnu::test::SetItemText(dialog, IDC_AUTH_PASSWORD, L"J41-admin-7");
        EXPECT_TRUE(ClickButton(dialog, IDOK));
    }));
    Click(IDC_BACKUP);
    EXPECT_EQ(m_checked, 1);
    EXPECT_EQ(Boxes(), (BoxList{{host::kBoxQuestion, kBackupConfirm}, {host::kBoxInformation, kBackupDone}}));
}

TEST_F(AuthenticationDialogTest, OnTheWorkerThreadDuringARestore) {
    Open();
    const std::u16string file = Path(u"a.BAK");
    WriteBak(file, "QN-J4100", {{4, 2, JsonCommand(R"({"Setting":{"Print":{"Density":"3"}}})")}});
    m_files.Answer(winui::kFileDialogOk, std::wstring(file.begin(), file.end()));
    Click(IDC_BROWSE);
    ForgetRecords();
    m_workerDialogs.Then(Checked([](HWND dialog) {
        qnu::test::SetItemText(dialog, IDC_AUTH_PASSWORD, L"J41-admin-7");
        EXPECT_TRUE(ClickButton(dialog, IDOK));
    }));
    Click(IDC_RESTORE);
    EXPECT_EQ(m_checked, 1);
    EXPECT_EQ(WorkerRuns(), 2);  // the restore and the check after it
    EXPECT_EQ(
        Boxes(),
        (BoxList{{host::kBoxQuestion, u"Restore the printer now?\n\n" +
                                          NetworkSettingsPreview({u"Setting/Print/Density: 3 \u2192 \"3\""})},
                 {host::kBoxInformation,
                  std::u16string(u"The restore is complete.\n\nCheck the printer's settings.") + Unchanged(u"3", 1)}}));
    EXPECT_EQ(m_printer.SettingValue("Setting/Print/Density"), "3");
}

}  // namespace
}  // namespace qnu::ui::test
