// The common form view: its first update and language policy, the engine
// claim, the reconnect after a restart, the restart and ready waits (on the
// virtual clock), and the smaller protocol operations.
#include <gtest/gtest.h>

#include <vector>

#include "frame/frame_codes.h"
#include "frame_fixture.h"
#include "platform/clock.h"
#include "support/host_bridge.h"

namespace qnu::frame::test {
namespace {

// The progress callback is a plain function pointer and RecordReport ignores its second argument,
// so this global is the way to reach the running fixture's report list. It is null between tests,
// and RecordReport then drops the value.
std::vector<int>* g_reports = nullptr;
void QNU_STDCALL RecordReport(int percent, std::intptr_t) {
    if (g_reports) g_reports->push_back(percent);
}

// Shared fixture for the form view tests. The constructor routes progress reports into m_reports
// and the destructor clears the pointer again, so a late callback cannot write into a destroyed
// vector.
class CommonFormView : public FrameTest {
protected:
    CommonFormView() : m_scopedClock(m_clock) { g_reports = &m_reports; }
    ~CommonFormView() override { g_reports = nullptr; }

    // Sets the context language before the controller initializes, because the view picks its
    // language during its first update. A test that needs another language file or folder must
    // therefore arrange it before calling Start. The code is four hex digits, so 0x409 becomes
    // "0409". The helper returns a value, so it uses EXPECT and not ASSERT, which would need a
    // void function.
    ProbeView* Start(int preferredLanguage = 0x409) {
        m_sim.Context().SetLanguage(preferredLanguage, FormatWide(u"%04X", preferredLanguage));
        m_controller = StartProbe();
        EXPECT_EQ(InitializeProbe(*m_controller), kOk);
        return m_controller->View(0);
    }

    // Must stay declared above m_scopedClock: members are built in declaration order and destroyed
    // in reverse, so the clock exists before the scope takes it and outlives that scope.
    platform::VirtualClock m_clock;
    platform::ScopedClock m_scopedClock;
    std::vector<int> m_reports;
    ProbeController* m_controller = nullptr;
};

// The language code sits in a fixed buffer of 260 characters. Cutting at the first NUL keeps the
// unused tail out of the comparison.
std::u16string LanguageCode(const sim::host::PluginContext& context) {
    return std::u16string(UntilNul(std::u16string_view(context.m_languageCode, 260)));
}

// ---------------------------------------------------------------------------
// Language policy.

TEST_F(CommonFormView, PreferredLanguageLoadsWithoutNotice) {
    // Written before Start, since the view reads its texts while it initializes. With this file in
    // place the context stays at 0x411 and no message box appears.
    WriteLanguageFile(m_languages.Path(), 0x411,
                      u"[QNUSTGSAV_RST_DLL_MSG]\r\nMSG_TEST_1=Japanese module text\r\n");
    ProbeView* view = Start(0x411);
    EXPECT_TRUE(view->IsFirstUpdateDone());
    EXPECT_TRUE(m_sim.MessageBox().Shown().empty());
    EXPECT_EQ(m_sim.ContextRecord()->m_languageId, 0x411);
    std::u16string text;
    EXPECT_EQ(view->GetModuleTexts().GetText(lang::LangTable::Message, 1, text), lang::kLangOk);
    EXPECT_EQ(text, u"Japanese module text");
}

// No 0x411 file is written here, so the view falls back to English. It tells the user once, moves
// the context from 0x411 to 0x409 and still completes its first update. Both the module texts and
// the common texts must come from the English file.
TEST_F(CommonFormView, OnlyEnglishShowsTheNoticeOnceAndSwitchesTheContext) {
    ProbeView* view = Start(0x411);
    EXPECT_TRUE(view->IsFirstUpdateDone());
    auto shown = m_sim.MessageBox().Shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, u"Could not find the required files.\nDisplaying the screen in English.");
    EXPECT_EQ(shown[0].owner, view->Hwnd());
    EXPECT_EQ(m_sim.ContextRecord()->m_languageId, 0x409);
    EXPECT_EQ(LanguageCode(*m_sim.ContextRecord()), u"0409");
    std::u16string text;
    EXPECT_EQ(view->GetModuleTexts().GetText(lang::LangTable::Message, 1, text), lang::kLangOk);
    EXPECT_EQ(text, u"English module text");
    EXPECT_EQ(view->GetCommonTexts().GetText(lang::LangTable::Message, 1, text), lang::kLangOk);
    EXPECT_EQ(text, u"English host text");

    // Every later set-up switches the context again, without a second notice.
    m_sim.Context().SetLanguage(0x411, u"0411");
    // The return value still reports the fallback on a repeated call, so the single box counted
    // below shows that only the notice is limited to once, not the fallback itself.
    EXPECT_EQ(view->SetUpLanguage(), lang::kLangFallbackFound);
    EXPECT_EQ(m_sim.MessageBox().Shown().size(), 1u);
    EXPECT_EQ(m_sim.ContextRecord()->m_languageId, 0x409);
    EXPECT_EQ(LanguageCode(*m_sim.ContextRecord()), u"0409");
    EXPECT_EQ(m_windows.CloseRequests(), 0);
}

TEST_F(CommonFormView, NoLanguageFileClosesTheHost) {
    m_sim.Context().SetLanguageFolder(m_languages.File(u"missing"));
    // Start still expects kOk from the initialization: a missing language file does not fail the
    // controller. It shows up only as a first update that is not done, an error box and a close
    // request.
    ProbeView* view = Start(0x411);
    EXPECT_FALSE(view->IsFirstUpdateDone());
    auto shown = m_sim.MessageBox().Shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].kind, host::kBoxError);
    EXPECT_EQ(shown[0].owner, view->Hwnd());
    EXPECT_EQ(shown[0].text, u"Could not find the required files.\nClosing application.");
    // Unlike the English fallback, a failed load leaves the context language as it was.
    EXPECT_EQ(m_sim.ContextRecord()->m_languageId, 0x411);
    std::u16string text;
    EXPECT_NE(view->GetModuleTexts().GetText(lang::LangTable::Message, 1, text), lang::kLangOk);
    // WM_CLOSE is posted: it arrives once the host's queue is pumped.
    sim::SimHostWindows::PumpPending();
    EXPECT_EQ(m_windows.CloseRequests(), 1);
    EXPECT_EQ(m_sim.Messages().Recorded(WM_CLOSE).size(), 1u);
}

TEST_F(CommonFormView, ExtraLanguageManagersLoadWithTheirPrefixes) {
    ProbeView* view = Start();
    lang::CLangResMgr first, second;
    // Both arrays end with a null entry and are paired by index: the first manager takes the first
    // prefix, the second manager the second. A null array, or one whose first entry is already the
    // terminator, gives -1.
    lang::CLangResMgr* managers[] = {&first, &second, nullptr};
    const char16_t* prefixes[] = {u"QNUSTGSAV_RST_DLL", u"QN_UTILITY_APP", nullptr};
    EXPECT_EQ(view->LoadExtraLanguage(managers, prefixes), 0);
    std::u16string text;
    EXPECT_EQ(first.GetText(lang::LangTable::Message, 1, text), lang::kLangOk);
    EXPECT_EQ(text, u"English module text");
    EXPECT_EQ(second.GetText(lang::LangTable::Message, 1, text), lang::kLangOk);
    EXPECT_EQ(text, u"English host text");
    lang::CLangResMgr* none[] = {nullptr};
    EXPECT_EQ(view->LoadExtraLanguage(none, prefixes), -1);
    EXPECT_EQ(view->LoadExtraLanguage(nullptr, prefixes), -1);
}

// ---------------------------------------------------------------------------
// Engine claim and reconnect.

TEST_F(CommonFormView, ClaimTriesTenTimesWithoutPause) {
    ProbeView* view = Start();
    // Two refusals and then 0, which means claimed. The call order shows one 'R' ahead of the
    // three claims, so the step behind it is not repeated for each try.
    m_engine.ScriptClaims({5, 5, 0});
    EXPECT_EQ(view->ClaimEngine(1), 0u);
    EXPECT_EQ(m_engine.CallOrder(), (std::vector<char>{'R', 'C', 'C', 'C'}));
    m_engine.SetDefaultClaim(9);
    // Once the script is used up the default result applies. All ten tries then fail and the last
    // engine code, 9, is returned unchanged. Together with the three tries above that makes 13
    // claims.
    EXPECT_EQ(view->ClaimEngine(1), 9u);
    EXPECT_EQ(m_engine.GetCounts().claims, 3 + 10);
    EXPECT_EQ(m_clock.SleepCount(), 0u);
}

// Runs ConnectPrinter through its outcomes. Each failed claim costs a 500 ms pause: two failures
// sleep 1000 ms, and ten sleep 5000 ms, so the last failure is followed by a pause too. A failure
// before the claim returns at once, without sleeping and without a box.
TEST_F(CommonFormView, ConnectPrinterOutcomes) {
    struct Case {
        const char* name;
        bool entryPoints;
        int step1, step2, step3;
        int failedClaims;  // before a claim succeeds; 10 = never
        int expected;
        std::uint64_t sleptMs;
    } cases[] = {
        {"connected", true, 0, 0, 0, 0, kOk, 0},
        {"claimed on the third try", true, 0, 0, 0, 2, kOk, 1000},
        {"no entry points", false, 0, 0, 0, 0, kErrEngineEntryPoints, 0},
        {"step 1 fails", true, 3, 0, 0, 0, kErrEngineEntryPoints, 0},
        {"step 2 fails", true, 0, 3, 0, 0, kErrEngineEntryPoints, 0},
        {"step 3 fails", true, 0, 0, 3, 0, kErrEngineEntryPoints, 0},
        {"never claimed", true, 0, 0, 0, 10, kErrCommunication, 5000},
    };
    ProbeView* view = Start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_sim.MessageBox().ClearShown();
        m_engine.SetEntryPoints(c.entryPoints);
        m_engine.SetStepResults(c.step1, c.step2, c.step3);
        // Queues one refusal per failed claim. After them the engine answers with its default,
        // which lets the claim succeed, except in the last case, where the ten refusals use up
        // every try.
        m_engine.ScriptClaims(std::vector<std::uint32_t>(static_cast<std::size_t>(c.failedClaims), 1u));
        // The virtual clock keeps adding up over the cases, so each one is measured as a
        // difference.
        const std::uint64_t before = m_clock.SleptMs();
        EXPECT_EQ(view->ConnectPrinter(), c.expected);
        EXPECT_EQ(m_clock.SleptMs() - before, c.sleptMs);
        auto shown = m_sim.MessageBox().Shown();
        if (c.expected == kErrCommunication) {
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_EQ(shown[0].kind, host::kBoxError);
            // This box belongs to the screen's parent window, whereas the language notices belong
            // to the view's own window.
            EXPECT_EQ(shown[0].owner, m_windows.ScreenParent());
            EXPECT_EQ(shown[0].text, u"Printer communication failed.");  // common message 5
        } else {
            EXPECT_TRUE(shown.empty());
        }
    }
}

// The built-in text stands in only for a message the language file lacks.
struct CommunicationErrorCase {
    const char* name;
    // The full content of the English language file for the case; shown is the text the error box
    // must then carry.
    std::u16string_view file;
    std::u16string_view shown;
};

class ConnectPrinterText : public CommonFormView,
                           public ::testing::WithParamInterface<CommunicationErrorCase> {};

TEST_P(ConnectPrinterText, BuiltInOnlyWhenTheFileLacksTheMessage) {
    WriteLanguageFile(m_languages.Path(), 0x409, GetParam().file);
    ProbeView* view = Start();
    m_engine.SetDefaultClaim(1);
    EXPECT_EQ(view->ConnectPrinter(), kErrCommunication);
    auto shown = m_sim.MessageBox().Shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, GetParam().shown);
}

// "Lacked" has no common message section at all, so the built-in text appears. "HeldEmpty" has the
// key for message 5 with nothing after the equals sign. That counts as present, so the box stays
// empty and the built-in text is not used.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConnectPrinterText,
    ::testing::Values(
        CommunicationErrorCase{"Lacked", u"[QNUSTGSAV_RST_DLL_MSG]\r\nMSG_TEST_1=x\r\n",
                               u"Communication error."},
        CommunicationErrorCase{
            "HeldEmpty",
            u"[QNUSTGSAV_RST_DLL_MSG]\r\nMSG_TEST_1=x\r\n[QN_UTILITY_APP_MSG]\r\nMSG_COMM_ERROR_5=\r\n",
            u""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CommonFormView, DeviceRoutinesNeedAController) {
    ProbeView* view = Start();
    // Without a controller the two routines fail with different codes, and neither may be merged
    // into the other. The controller is put back at the end so that the fixture tears down a view
    // in its normal state.
    view->SetController(nullptr);
    EXPECT_EQ(view->ConnectPrinter(), kErrWorkerThread);
    EXPECT_EQ(view->WaitForReboot(&RecordReport), kErrNoWindow);
    view->SetController(m_controller);
}

// ---------------------------------------------------------------------------
// Restart and ready waits.

TEST_F(CommonFormView, RebootWaitWithTheDefaults) {
    ProbeView* view = Start();
    m_engine.SetDefaultProbe(1);  // the printer never answers
    EXPECT_EQ(view->WaitForReboot(&RecordReport), kErrNoAnswerAfterRestart);
    // The first phase reports 60 to 74, one value per 500 ms sleep, which is 7500 ms. Three failed
    // probes follow, each with a 2000 ms sleep, and report 75, 75 and 76. The whole wait sleeps
    // 13500 ms.
    std::vector<int> expected;
    for (int i = 0; i < 15; ++i) expected.push_back(60 + i);
    expected.insert(expected.end(), {75, 75, 76});
    EXPECT_EQ(m_reports, expected);
    EXPECT_EQ(m_engine.GetCounts().probes, 3);
    EXPECT_EQ(m_clock.SleptMs(), 15u * 500 + 3u * 2000);
}

TEST_F(CommonFormView, RebootWaitEndsInTheReadyWait) {
    ProbeView* view = Start();
    // A probe result of 0 means the printer answers; any other value scripted here counts as no
    // answer. The second probe succeeds and adds no report, hence 16 reports and not 17.
    m_engine.ScriptProbes({1, 0});
    m_sim.SetPrinterReady(true);
    EXPECT_EQ(view->WaitForReboot(&RecordReport), kSuccess);
    EXPECT_EQ(m_reports.size(), 16u);  // 15 first-phase reports, one failed probe
    // One step 3 call shows that the reconnect ran once, and the single ready check below shows
    // that the ready wait followed and was answered on its first question.
    EXPECT_EQ(m_engine.GetCounts().step3, 1);
    EXPECT_EQ(m_sim.Messages().Recorded(host::kMsgReadyCheck).size(), 1u);

    // A reconnect that cannot claim ends with its own message, not the ready wait.
    m_reports.clear();
    m_engine.ScriptProbes({0});
    m_engine.SetDefaultClaim(1);
    // A null callback is accepted, and the wait then runs without reporting. The ready check count
    // stays at 1 because kErrCommunication ends the routine before the ready wait.
    EXPECT_EQ(view->WaitForReboot(nullptr), kErrCommunication);
    EXPECT_EQ(m_sim.Messages().Recorded(host::kMsgReadyCheck).size(), 1u);

    // Any other reconnect failure still waits for the printer.
    m_engine.SetDefaultClaim(0);
    // Step 1 now fails, so the reconnect ends with kErrEngineEntryPoints. WaitForReboot drops that
    // code and returns the result of the ready wait, which is kSuccess here.
    m_engine.SetStepResults(3, 0, 0);
    m_engine.ScriptProbes({0});
    EXPECT_EQ(view->WaitForReboot(nullptr), kSuccess);
    EXPECT_EQ(m_sim.Messages().Recorded(host::kMsgReadyCheck).size(), 2u);
}

// A view whose wait values a test can change between calls. It follows the base contract: 0 for a
// null record, otherwise fill it and return 1.
class ShortWaitView : public ProbeView {
public:
    // In order: first wait in milliseconds, progress divisor, and pause between probes in
    // milliseconds.
    frame::RebootWaitParameters parameters{800, 30, 100};
    int GetRebootWaitParameters(frame::RebootWaitParameters* record) override {
        if (!record) return 0;
        *record = parameters;
        return 1;
    }
};

class ShortWaitController : public ProbeController {
public:
    void CreateViews() override { AddView(new ShortWaitView()); }
};

TEST_F(CommonFormView, RebootWaitWithReconnectPairs) {
    m_controller = StartProbe(std::make_unique<ShortWaitController>());
    ASSERT_EQ(InitializeProbe(*m_controller), kOk);
    // The cast is valid only because ShortWaitController adds a ShortWaitView as its first view.
    // Start is not used, since it would create the ordinary probe controller.
    auto* view = static_cast<ShortWaitView*>(m_controller->View(0));
    m_engine.SetDefaultProbe(1);

    // Below one second: no first phase; three probes at the record's interval.
    EXPECT_EQ(view->WaitForReboot(&RecordReport), kErrNoAnswerAfterRestart);
    EXPECT_EQ(m_reports, (std::vector<int>{75, 75, 76}));
    EXPECT_EQ(m_clock.SleptMs(), 300u);

    // Pair A for variant 0, pair B for variant 1; a value of 0 keeps the record's.
    view->SetReconnectParameters(5, 0, 2, 40);
    m_reports.clear();
    const std::uint64_t before = m_clock.SleptMs();
    EXPECT_EQ(view->WaitForReboot(&RecordReport), kErrNoAnswerAfterRestart);
    EXPECT_EQ(m_reports.size(), 5u);
    EXPECT_EQ(m_clock.SleptMs() - before, 500u);

    sim::ConnectionSpec connection;
    connection.variant = 1;
    connection.interfaceName = u"RF-K7";
    m_sim.Context().SetConnection(connection);
    m_reports.clear();
    const std::uint64_t before2 = m_clock.SleptMs();
    EXPECT_EQ(view->WaitForReboot(&RecordReport), kErrNoAnswerAfterRestart);
    EXPECT_EQ(m_reports.size(), 2u);
    EXPECT_EQ(m_clock.SleptMs() - before2, 80u);
    EXPECT_EQ(m_engine.LastProbedInterface(), u"RF-K7");  // a copy of the context's device block

    // A divisor of 0 is taken as the default.
    view->parameters = {0, 0, 10};
    view->SetReconnectParameters(0, 0, 0, 0);
    m_reports.clear();
    EXPECT_EQ(view->WaitForReboot(&RecordReport), kErrNoAnswerAfterRestart);
    EXPECT_EQ(m_reports, (std::vector<int>{75, 75, 76}));
}

// The printer is asked every 200 ms, so 300 questions fill the 60000 ms limit. The upper bound
// leaves room for less than one more interval, and it also counts any time that passed on this
// clock during Start.
TEST_F(CommonFormView, ReadyWaitGivesUpAfterSixtySeconds) {
    ProbeView* view = Start();
    m_sim.SetPrinterReady(false);
    EXPECT_EQ(view->WaitForReady(), kErrNotReadyInTime);
    EXPECT_GE(m_clock.ElapsedMs(), 60000u);
    EXPECT_LT(m_clock.ElapsedMs(), 60200u);
    EXPECT_EQ(m_sim.Messages().Recorded(host::kMsgReadyCheck).size(), 300u);

    m_sim.SetPrinterReady(true);
    EXPECT_EQ(view->WaitForReady(), kSuccess);

    // While the engine reports no connection the wait sends no ready check at all, which the
    // unchanged count proves, and it ends with the same code as a printer that never becomes
    // ready.
    m_engine.SetStatus(host::kEngineNoConnection);
    const auto checks = m_sim.Messages().Recorded(host::kMsgReadyCheck).size();
    EXPECT_EQ(view->WaitForReady(), kErrNotReadyInTime);
    EXPECT_EQ(m_sim.Messages().Recorded(host::kMsgReadyCheck).size(), checks);
}

TEST_F(CommonFormView, ReadyWaitAsksWithZeroedValues) {
    ProbeView* view = Start();
    // Both start at 1 so that the zeros expected below can only come from the values the view
    // passed in.
    std::uint32_t question = 1;
    std::uint8_t ready = 1;
    // The message carries two pointers: wParam to a 32-bit value and lParam to a one-byte ready
    // flag. Both are copied before the handler sets the flag to 1, which ends the wait.
    m_sim.Messages().SetHandler(host::kMsgReadyCheck, [&](const sim::RecordedMessage& m) -> std::intptr_t {
        question = *reinterpret_cast<std::uint32_t*>(m.wParam);
        ready = *reinterpret_cast<std::uint8_t*>(m.lParam);
        *reinterpret_cast<std::uint8_t*>(m.lParam) = 1;
        return 1;
    });
    EXPECT_EQ(view->WaitForReady(), kSuccess);
    EXPECT_EQ(question, 0u);
    EXPECT_EQ(ready, 0u);
}

// ---------------------------------------------------------------------------
// Smaller operations.

TEST_F(CommonFormView, CommunicationTimeouts) {
    // The long first timeout of 15000 ms needs both interface type 4 and a name holding "RF-K" or
    // "Wi-Fi". "QN Wi-Fi" shows that the match need not be at the start, and "wi-fi" that case
    // counts. Count and interval are the same for every case.
    struct Case {
        std::int32_t type;
        const char16_t* interfaceName;
        std::int32_t first;
    } cases[] = {
        {4, u"RF-K200", 15000}, {4, u"QN Wi-Fi", 15000}, {4, u"Ethernet", 1000},
        {1, u"Wi-Fi", 1000},    {3, u"RF-K", 1000},      {4, u"wi-fi", 1000},
    };
    ProbeView* view = Start();
    for (const Case& c : cases) {
        sim::ConnectionSpec connection;
        connection.interfaceType = c.type;
        connection.interfaceName = c.interfaceName;
        m_sim.Context().SetConnection(connection);
        CommTimeouts record{};
        EXPECT_EQ(view->GetCommTimeouts(&record), 1);
        EXPECT_EQ(record.m_firstTimeoutMs, c.first);
        EXPECT_EQ(record.m_count, 30);
        EXPECT_EQ(record.m_intervalMs, 1000);
    }
    EXPECT_EQ(view->GetCommTimeouts(nullptr), 0);
    // These are the values behind RebootWaitWithTheDefaults: a change here shifts the reports and
    // sleep times expected there.
    RebootWaitParameters reboot{};
    EXPECT_EQ(view->GetRebootWaitParameters(&reboot), 1);
    EXPECT_EQ(reboot.m_initialWaitMs, 15000);
    EXPECT_EQ(reboot.m_progressDivisor, 30);
    EXPECT_EQ(reboot.m_reconnectIntervalMs, 2000);
    EXPECT_EQ(view->GetRebootWaitParameters(nullptr), 0);
}

TEST_F(CommonFormView, ProtocolDefaults) {
    ProbeView* view = Start();
    CCommonFormView* base = view;
    // The qualified name calls the base version directly and bypasses virtual dispatch, so an
    // override in ProbeView cannot hide a changed default.
    EXPECT_FALSE(base->CCommonFormView::SkipDestroyOnFinalize());
    EXPECT_EQ(base->CCommonFormView::ReadPrinterSettings(), 1);
    EXPECT_EQ(base->CCommonFormView::HasPendingChanges(), 0);
    EXPECT_TRUE(base->CCommonFormView::CanLeaveScreen());
    EXPECT_EQ(base->CCommonFormView::CheckMenuState(), 0);
    EXPECT_EQ(base->ReservedQuery(), 1);
    EXPECT_EQ(base->CCommonFormView::OnLeaveWithChanges(), 1);

    EXPECT_EQ(base->OnScreenShown(), 1);
    auto shown = m_sim.Messages().Recorded(host::kMsgViewShown);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].wParam, 1u);
    EXPECT_EQ(shown[0].lParam, 0);

    base->CloseHost();
    sim::SimHostWindows::PumpPending();
    EXPECT_EQ(m_windows.CloseRequests(), 1);
}

TEST_F(CommonFormView, DataManagerRequests) {
    ProbeView* view = Start();
    // 0x10009 is the block the Own calls address by themselves; the other calls name their block.
    // 0x10002 is set as well, to prove that the given number is used.
    m_sim.DataManager().SetBlock(0x10009, ByteString("own", 3));
    m_sim.DataManager().SetBlock(0x10002, ByteString("logo", 4));
    char buffer[8] = {};
    EXPECT_EQ(view->OwnDataManagerRead(buffer, sizeof buffer), 0);
    EXPECT_EQ(std::string(buffer), "own");
    EXPECT_EQ(view->DataManagerRead(0x10002, buffer, sizeof buffer), 0);
    // Compared with an explicit length, while the read of "own" above relies on the zeroed buffer
    // to end the string.
    EXPECT_EQ(std::string(buffer, 4), "logo");
    EXPECT_EQ(view->OwnDataManagerRequest(buffer, sizeof buffer), 0);
    // No block is set for 0x10005, so the call gives -1. The request still reaches the data
    // manager and appears last in the list below.
    EXPECT_EQ(view->DataManagerRequest(0x10005, buffer, sizeof buffer), -1);
    EXPECT_EQ(m_sim.DataManager().Requests(),
              (std::vector<std::uint32_t>{0x10009, 0x10002, 0x10009, 0x10005}));
}

TEST_F(CommonFormView, SizingFollowsTheParent) {
    ProbeView* view = Start();
    // The view has to be shown first, because the sizing rule applies only to a visible view.
    ASSERT_EQ(m_controller->ChangeMenuState(kMenuShow), 1);
    MoveWindow(view->Hwnd(), 0, 0, 100, 80, FALSE);  // smaller than the parent: grows back
    RECT parent{}, own{};
    GetClientRect(m_windows.ScreenParent(), &parent);
    GetWindowRect(view->Hwnd(), &own);
    // A client rectangle starts at 0,0, so its right and bottom are the width and height. The
    // window rectangle is in screen coordinates and needs the subtraction.
    EXPECT_EQ(own.right - own.left, parent.right);
    EXPECT_EQ(own.bottom - own.top, parent.bottom);

    // Larger than the parent: stays as it is, at the origin.
    MoveWindow(view->Hwnd(), 10, 10, parent.right + 50, parent.bottom + 40, FALSE);
    GetWindowRect(view->Hwnd(), &own);
    // Converts the rectangle from screen to parent coordinates, treating it as two points. Without
    // this the origin checks would depend on where the parent lies on the screen.
    MapWindowPoints(nullptr, m_windows.ScreenParent(), reinterpret_cast<POINT*>(&own), 2);
    EXPECT_EQ(own.left, 0);
    EXPECT_EQ(own.top, 0);
    EXPECT_EQ(own.right - own.left, parent.right + 50);

    // Hidden: left alone.
    ASSERT_EQ(m_controller->ChangeMenuState(kMenuLeave), 0);
    // The same size as in the first step, which grew back to the parent's size while shown;
    // hidden, it keeps its width of 100.
    MoveWindow(view->Hwnd(), 5, 5, 100, 80, FALSE);
    GetWindowRect(view->Hwnd(), &own);
    EXPECT_EQ(own.right - own.left, 100);
}

}  // namespace
}  // namespace qnu::frame::test
