/*
 * Puts the real screen on a simulated host and gives tests the hands and eyes to work it. The
 * fixture's constructor wires the language file, the engine and the host's answers. Open then
 * starts the module and keeps the view, which the control helpers need, so it comes before them.
 * Clicks and selections go in as window messages, after which the recorded messages and boxes are
 * read back as tokens and pairs. Dialogs on another thread are met by a timer on the test's
 * thread, and separate helpers seal texts, write BAK files and run the qnubak tool.
 */
#include "screen_fixture.h"

#include <cstdio>
#include <cstring>

#include "bakfile/bak_file_v2.h"
#include "crypto/crypto_functions.h"
#include "frame/form_view_ctrl.h"
#include "frame/qnu_backup_restore.h"
#include "platform/file.h"
#include "platform/text.h"
#include "platform/winui/wide.h"
#include "support/host_bridge.h"
#include "ui/backup_restore_view_ctrl.h"
#include "ui/resources/resource.h"

namespace qnu::ui::test {

// Tests compare shown texts word for word, so rewording an entry here breaks them: the round trip
// expects "The backup is complete." exactly.
const char16_t kLanguageFile[] =
    u"[QNUSTGSAV_RST_DLL_CAP]\r\n"
    u"CHK_ADMIN_PASSWORD_11030=&Administrator password\r\n"
    u"LBL_NEW_PASSWORD_11031=Password to store :\r\n"
    u"[QNUSTGSAV_RST_DLL_CMB]\r\n"
    u"CMB_LOGO_FILE_11024=Logo file||0\r\n"
    u"CMB_LOGO_HOST_11024=Logos of the utility||1\r\n"
    u"CMB_CERT_A_11029=Server certificate||2\r\n"
    u"CMB_CERT_B_11029=Client certificate||3\r\n"
    u"[QNUSTGSAV_RST_DLL_MSG]\r\n"
    u"MSG_BACKUP_0=Back up the printer now?\r\n"
    u"MSG_BACKUP_DONE_3=The backup is complete.\r\n"
    u"MSG_RESTORE_5=Restore the printer now?\r\n"
    u"MSG_RESTORE_DONE_7=The restore is complete.\r\n"
    u"MSG_NOT_BACK_9=%s lost the printer. Close %s and start it again.\r\n"
    u"MSG_NO_LOGO_13=The utility has no logo data.\r\n"
    u"MSG_DONE_NOTE_14=Check the printer's settings.\r\n"
    u"MSG_FAILED_NOTE_15=Check the connection and try again.\r\n"
    u"MSG_NETWORK_16=%s must find the printer on the network again.\r\n"
    u"MSG_AUTO_CERT_102=%s updates certificates by itself.\r\n"
    u"MSG_AUTO_CERT_103=%s will now close.\r\n"
    u"MSG_NOT_CONFIRMED_200=The printer did not confirm the settings.\r\n"
    u"MSG_NOT_CONFIRMED_201=Check them on the printer.\r\n"
    u"MSG_NOT_CONFIRMED_202=The utility will close.\r\n"
    u"[QNNETWORK_AUTHENTICATION_DLG_CAP]\r\n"
    u"LBL_PROMPT_8001=Type the printer's administrator password.\r\n"
    u"[QNNETWORK_AUTHENTICATION_DLG_STR]\r\n"
    u"STR_TITLE_1=Administrator password\r\n"
    u"[BACKUP_LOGOSELECT_DLG_CAP]\r\n"
    u"LBL_PROMPT_11000=Choose the logo file.\r\n";

std::string Seal(std::string_view text) {
    ByteString container;
    std::string base64;
    EXPECT_TRUE(crypto::EncryptText(text, container));
    EXPECT_TRUE(crypto::Base64Encode(container, base64));
    return base64;
}

// A text that does not decode or decrypt comes back as a marker, so the caller's comparison fails
// and prints it instead of the test stopping here.
std::string Unseal(std::string_view base64) {
    ByteString container;
    std::string text;
    if (!crypto::Base64Decode(base64, container) || !crypto::DecryptToText(container, text))
        return "<sealed?>";
    return text;
}

// Hands the path back so that a call can stand where the path is wanted; a failed write is
// recorded as a test failure, but the path is still returned.
std::u16string WriteFile(const std::u16string& path, std::string_view bytes) {
    EXPECT_TRUE(platform::WriteWholeFile(path, bytes));
    return path;
}

// The image is cleared, filled block by block in the order given, completed with the model, then
// saved, where 0 means success. A failed ASSERT leaves this function only; the calling test runs
// on unless it checks for fatal failures.
void WriteBak(const std::u16string& path, std::string_view model, const std::vector<BakBlock>& blocks) {
    CBakFileV2 file;
    file.ClearImage();
    for (const BakBlock& b : blocks) ASSERT_TRUE(file.AddBlock(b.kind, b.subId, b.bytes));
    ASSERT_TRUE(file.CompleteImage(model, std::string_view("1.00 TEST"), std::string_view("ANK")));
    ASSERT_EQ(file.Save(path), 0);
}

ToolRun RunQnubakExe(const std::vector<std::u16string>& arguments) {
    // The exit status starts at 0xFFFFFFFF and keeps that value on each early return, so a tool
    // that never ran cannot pass for one that ended with 0.
    ToolRun run;
    // Wine maps the build machine's root to drive Z:.
    std::wstring tool = L"Z:" + winui::ToWide(Utf8ToWide(QNU_BINARY_DIR)) + L"/tools/qnubak/qnubak.exe";
    for (wchar_t& c : tool)
        if (c == L'/') c = L'\\';
    if (GetFileAttributesW(tool.c_str()) == INVALID_FILE_ATTRIBUTES) {
        ADD_FAILURE() << "qnubak.exe is not built";
        return run;
    }
    // The pipe's handles must be inheritable for the child to write into it; the read end is taken
    // back out below, so the child receives just the write end.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) {
        ADD_FAILURE() << "no pipe";
        return run;
    }
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writeEnd;
    startup.hStdError = writeEnd;
    PROCESS_INFORMATION process{};
    // With no application name passed, Windows takes the program from the first quoted part of the
    // command line. The quotes also keep a path such as "round trip.BAK" one argument.
    std::wstring command = L"\"" + tool + L"\"";
    for (const std::u16string& a : arguments) command += L" \"" + winui::ToWide(a) + L"\"";
    // CreateProcessW may write into the command line, hence the mutable buffer. Handle inheritance
    // must be TRUE, or the child's output would not reach the pipe.
    const BOOL started = CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                                        nullptr, nullptr, &startup, &process);
    // This process must drop its own write end before reading: while it stays open the pipe never
    // reports its end, and the read loop would hang after the child exits.
    CloseHandle(writeEnd);
    if (!started) {
        CloseHandle(readEnd);
        ADD_FAILURE() << "qnubak.exe did not start";
        return run;
    }
    // Output is drained before the wait below. A child that writes more than the pipe holds blocks
    // until someone reads, so waiting first could deadlock.
    char chunk[4096];
    DWORD got = 0;
    while (ReadFile(readEnd, chunk, sizeof chunk, &got, nullptr) && got > 0) run.output.append(chunk, got);
    CloseHandle(readEnd);
    WaitForSingleObject(process.hProcess, INFINITE);
    // Asked after the wait, since a process still running would report STILL_ACTIVE instead of its
    // exit status.
    GetExitCodeProcess(process.hProcess, &run.exit);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return run;
}

ByteString JsonCommand(std::string_view json) {
    return sim::SimPrinterSettingsDocument::FrameJsonCommand(json);
}

// ---------------------------------------------------------------------------

namespace {
// A timer callback gets no pointer of the caller's, so Tick finds its driver here. That allows one
// driver at a time, which the constructor checks.
OtherThreadDialogDriver* g_otherThreadDriver = nullptr;

// "#32770" is the window class Windows gives its dialogs. One created but not yet visible is
// passed over and found by a later tick.
bool IsDialogWindow(HWND hwnd) {
    wchar_t name[16] = {};
    GetClassNameW(hwnd, name, 16);
    return std::wstring_view(name) == L"#32770" && IsWindowVisible(hwnd);
}
}  // namespace

OtherThreadDialogDriver::OtherThreadDialogDriver() {
    EXPECT_EQ(g_otherThreadDriver, nullptr);
    g_otherThreadDriver = this;
    // With no window the timer belongs to this thread, and Tick runs when this thread dispatches
    // messages. It goes by real time, not by the tests' virtual clock.
    m_timer = SetTimer(nullptr, 0, USER_TIMER_MINIMUM, &OtherThreadDialogDriver::Tick);
    EXPECT_NE(m_timer, 0u);
}

OtherThreadDialogDriver::~OtherThreadDialogDriver() {
    if (m_timer) KillTimer(nullptr, m_timer);
    g_otherThreadDriver = nullptr;
}

OtherThreadDialogDriver& OtherThreadDialogDriver::Then(Step step) {
    m_steps.push_back(std::move(step));
    return *this;
}

void CALLBACK OtherThreadDialogDriver::Tick(HWND, UINT, UINT_PTR, DWORD) {
    // KillTimer does not remove a WM_TIMER already queued, so a tick can still arrive after the
    // driver is gone; it then does nothing.
    if (g_otherThreadDriver)
        EnumWindows(&OtherThreadDialogDriver::Visit, reinterpret_cast<LPARAM>(g_otherThreadDriver));
}

BOOL CALLBACK OtherThreadDialogDriver::Visit(HWND window, LPARAM self) {
    DWORD process = 0;
    const DWORD thread = GetWindowThreadProcessId(window, &process);
    // Dialogs of the test's own thread are left to m_dialogs; taking them here as well would use
    // up steps meant for the worker's.
    if (process == GetCurrentProcessId() && thread != GetCurrentThreadId() && IsDialogWindow(window)) {
        reinterpret_cast<OtherThreadDialogDriver*>(self)->Offer(window);
    }
    return TRUE;
}

void OtherThreadDialogDriver::Offer(HWND dialog) {
    // A dialog stays visible over many ticks; remembering its handle gives it one step rather than
    // one per tick.
    if (!m_seen.insert(dialog).second) return;
    if (m_steps.empty()) {
        ++m_unexpected;
        ADD_FAILURE() << "unexpected dialog on another thread, cancelled";
        // Posted, not sent, so this thread does not wait for the dialog's. The count keeps Done
        // false even though no steps are left.
        PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
        return;
    }
    // The step leaves the queue before it runs: if it pumps messages, Tick can come in again, and
    // a second dialog must then get the following step.
    Step step = std::move(m_steps.front());
    m_steps.pop_front();
    ++m_stepsRun;
    step(dialog);
}

// ---------------------------------------------------------------------------

ScreenTest::ScreenTest(sim::PrinterProfile profile) : m_sim(std::move(profile)) {
    const std::u16string languages = Path(u"lang");
    EXPECT_TRUE(platform::CreateDirectoryOne(languages));
    WriteLanguageFile(languages, 0x409, kLanguageFile);
    m_sim.Context().SetLanguageFolder(languages);
    m_sim.Context().SetLanguage(0x409, u"0409");
    m_sim.Context().SetEngine(&m_engine);
    m_sim.Settings().SetModuleSettingsFolder(m_dir.Path());
    m_sim.Settings().SetUtilityName(u"QN Printer Utility");
    // This differs from the utility name set just above, so a text that carries a name shows which
    // of the two it came from.
    m_sim.Settings().SetSetting(u"common", u"UtilityName", kUtilityName);
    // As a host does: the printer's stored logos as it holds them now, as a logo file.
    m_sim.ModuleCalls().SetRequest(host::kRequestHostLogoFile, [this](std::intptr_t lParam) -> std::intptr_t {
        std::string bytes;
        for (const ByteString& logo : m_printer.PeekStoredLogos()) bytes += logo.view();
        // A printer without logos is answered with "no more data", and no file is written.
        if (bytes.empty()) return host::kAnswerNoMoreData;
        const std::u16string file = Path(u"host stored logos.zkf");
        // The module hands a buffer of 260 characters.
        if (file.size() >= 260 || !platform::WriteWholeFile(file, bytes)) return host::kAnswerNotSupported;
        // The size check above leaves room for the terminator: at most 259 characters plus the
        // zero fill the 260. With a null buffer the file is still written and the answer is still
        // OK.
        if (auto* buffer = reinterpret_cast<char16_t*>(lParam)) {
            std::copy(file.begin(), file.end(), buffer);
            buffer[file.size()] = u'\0';
        }
        return host::kAnswerOk;
    });
}

// Catches what a test body cannot see for itself: scripted steps whose dialog never came, and
// dialogs nobody scripted. A derived fixture that overrides this has to call it to keep both
// checks.
void ScreenTest::TearDown() {
    EXPECT_TRUE(m_dialogs.Done()) << m_dialogs.Unexpected() << " unexpected dialogs";
    EXPECT_TRUE(m_workerDialogs.Done()) << "worker-thread dialogs left or unexpected";
}

// The module is stopped and its pending messages pumped while the simulated host and windows still
// exist; members are destroyed only after this body ends.
ScreenTest::~ScreenTest() {
    frame::CQNUBackupRestore::Stop();
    sim::SimHostWindows::PumpPending();
}

// Follows the host's sequence: start, initialize with the windows and the context record (0 is
// success), then show the menu (1 is success). What the screen reads while being shown, such as
// the stored logos, must be set before this call.
CBackupRestoreView& ScreenTest::Open() {
    EXPECT_TRUE(frame::CQNUBackupRestore::Start(std::make_unique<ui::CBackupRestoreViewCtrl>()));
    frame::CFormViewCtrl* controller = frame::CQNUBackupRestore::GetApp()->GetController();
    EXPECT_EQ(controller->Initialize(m_windows.MainWindow(), m_windows.ScreenParent(), qnu::test::AsModule(m_sim.ContextRecord())),
              0);
    EXPECT_EQ(controller->ChangeMenuState(frame::kMenuShow), 1);
    m_view = dynamic_cast<CBackupRestoreView*>(controller->GetActiveView());
    EXPECT_NE(m_view, nullptr);
    // Messages posted during the start are handled first and the records cleared after, so a trace
    // begins with the test's own actions.
    sim::SimHostWindows::PumpPending();
    ForgetRecords();
    return *m_view;
}

void ScreenTest::Click(int id) {
    HWND button = Control(id);
    ASSERT_NE(button, nullptr) << id;
    ASSERT_TRUE(IsWindowEnabled(button)) << id;
    // Reads the button's own style bit, because IsWindowVisible would also require its parent
    // windows to be visible.
    ASSERT_TRUE(GetWindowLongPtrW(button, GWL_STYLE) & WS_VISIBLE) << id;
    // BM_CLICK is sent, so the command's handler, with any modal dialog it opens, runs before this
    // returns; dialog steps must be scripted beforehand. Messages it posted are pumped next.
    SendMessageW(button, BM_CLICK, 0, 0);
    sim::SimHostWindows::PumpPending();
}

void ScreenTest::SetChecked(int id, bool checked) {
    HWND button = Control(id);
    ASSERT_NE(button, nullptr) << id;
    // Clicks only when the state differs, so that the screen's handler runs as for a user; setting
    // the check mark by message would not notify it. The state is read again afterwards in case
    // the click did not take.
    if ((SendMessageW(button, BM_GETCHECK, 0, 0) == BST_CHECKED) != checked) Click(id);
    ASSERT_EQ(SendMessageW(button, BM_GETCHECK, 0, 0) == BST_CHECKED, checked) << id;
}

void ScreenTest::SelectLogoMode(std::int32_t mode) {
    HWND combo = Control(IDC_LOGO_MODE);
    const int count = static_cast<int>(SendMessageW(combo, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        if (SendMessageW(combo, CB_GETITEMDATA, i, 0) == mode) {
            SendMessageW(combo, CB_SETCURSEL, i, 0);
            // CB_SETCURSEL sends no notification, so the change a user's choice would cause is
            // sent to the view by hand. Without it the view would not learn of the new mode.
            SendMessageW(m_view->Hwnd(), WM_COMMAND, MAKEWPARAM(IDC_LOGO_MODE, CBN_SELCHANGE),
                         reinterpret_cast<LPARAM>(combo));
            ASSERT_EQ(m_view->GetLogoMode(), mode);
            return;
        }
    }
    FAIL() << "no logo mode " << mode;
}

void ScreenTest::SetStoredLogos(bool present) {
    ByteString block;
    ASSERT_TRUE(block.resize(kStoredLogoBlockSize));
    // The count is written as four bytes at its offset in the block: 2 for logos present, 0 for
    // none.
    const std::int32_t count = present ? 2 : 0;
    std::memcpy(block.data() + kStoredLogoCountOffset, &count, sizeof count);
    m_sim.DataManager().SetBlock(kStoredLogoPluginId, block);
}

namespace {

// Decides what counts as a command's request. An identifier not listed here shows up as "sources"
// in Trace and is missing from Requests.
bool IsCommandRequest(std::uintptr_t wParam) {
    switch (wParam) {
        case host::kRequestAuthCheck:
        case host::kRequestPasswordOption:
        case host::kRequestHostLogoFile:
        case host::kRequestStoredLogoPath:
        case host::kRequestPasswordRestored:
            return true;
        default:
            return false;
    }
}

std::string RequestToken(const sim::RecordedMessage& m) {
    char text[32];
    // These two carry a plain number worth comparing: 0xC81C with lParam 1 gives "C81C:1". The
    // others go without lParam, which for the host logo file is a buffer address that may vary
    // between runs.
    if (m.wParam == host::kRequestPasswordOption || m.wParam == host::kRequestPasswordRestored) {
        std::snprintf(text, sizeof text, "%04X:%d", static_cast<unsigned>(m.wParam),
                      static_cast<int>(m.lParam));
    } else {
        std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(m.wParam));
    }
    return text;
}

}  // namespace

std::vector<std::string> ScreenTest::Trace() {
    std::vector<std::string> tokens;
    for (const sim::RecordedMessage& m : m_sim.Messages().Recorded()) {
        std::string token;
        switch (m.message) {
            case host::kMsgCallModule:
                token = IsCommandRequest(m.wParam) ? RequestToken(m) : "sources";
                // Neighbouring source calls fold into one token: source, source, command, source
                // gives "sources", the command's token, "sources". Progress messages add no token,
                // so one in between does not split a run.
                if (token == "sources" && !tokens.empty() && tokens.back() == "sources") continue;
                break;
            case host::kMsgProgress:
                continue;  // to the progress window: ProgressReports()
            case host::kMsgViewShown:
                token = "3028:" + std::to_string(m.wParam);
                break;
            case host::kMsgGetService:
                token = "svc:" + std::to_string(m.wParam);
                break;
            case host::kMsgClose:
                token = "close";
                break;
            default:
                token = std::to_string(m.message);
                break;
        }
        tokens.push_back(token);
    }
    return tokens;
}

std::vector<std::string> ScreenTest::Requests() {
    std::vector<std::string> tokens;
    for (const sim::RecordedMessage& m : m_sim.Messages().Recorded(host::kMsgCallModule)) {
        if (IsCommandRequest(m.wParam)) tokens.push_back(RequestToken(m));
    }
    return tokens;
}

std::vector<std::pair<std::uint32_t, std::u16string>> ScreenTest::Boxes() {
    std::vector<std::pair<std::uint32_t, std::u16string>> boxes;
    for (const sim::ShownMessage& m : m_sim.MessageBox().Shown()) boxes.emplace_back(m.kind, m.text);
    return boxes;
}

// Clears what was recorded, not what is scripted: dialog steps still waiting stay. The round trip
// calls this between backup and restore, so its two boxes are the restore's alone.
void ScreenTest::ForgetRecords() {
    m_sim.Messages().ClearRecorded();
    m_sim.MessageBox().ClearShown();
    m_windows.ClearRecords();
}

// Must match the module's text to the character. Two changes with `compared` 5 give "2 values will
// change (values compared: 5):", while one change with `compared` 0 gives "1 value" and compares
// 1. Changes are indented by two spaces; `others` is not.
std::u16string NetworkSettingsPreview(const std::vector<std::u16string>& changes, std::size_t compared,
                                      std::u16string_view others) {
    std::u16string out = u"What will change:\n";
    const std::u16string count = Utf8ToWide(std::to_string(changes.size()));
    out += u"JSON settings (network and others): " + count + (changes.size() == 1 ? u" value" : u" values") +
           u" will change (values compared: " + Utf8ToWide(std::to_string(compared ? compared : changes.size())) +
           u"):";
    for (const std::u16string& c : changes) out += u"\n  " + c;
    if (!others.empty()) out += u"\n" + std::u16string(others);
    return out + u"\nNetwork settings change: the printer restarts and may take a new address.";
}

}  // namespace qnu::ui::test
