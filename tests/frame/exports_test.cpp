// The view-module exports and the controller behind them, driven in the
// host's order against the simulated host's real windows.
#include <gtest/gtest.h>

#include "frame/exports.h"
#include "frame/frame_codes.h"
#include "frame_fixture.h"
#include "support/host_bridge.h"

namespace qnu::frame::test {
namespace {

using Exports = FrameTest;

TEST_F(Exports, NotReadyWithoutTheApplicationObject) {
    // Ensures there is no application object, whatever ran before this test.
    CQNUBackupRestore::Stop();
    PluginInfo info{};
    // The null check comes before the readiness check, so a null record gets its own error even
    // here.
    EXPECT_EQ(FORMVIEWDLL_GetPluginInfo(nullptr), kErrNullRecord);
    EXPECT_EQ(FORMVIEWDLL_GetPluginInfo(&info), kErrNotReady);
    EXPECT_EQ(FORMVIEWDLL_Initialize(m_windows.MainWindow(), m_windows.ScreenParent(), m_sim.ContextRecord()),
              kErrNotReady);
    EXPECT_EQ(FORMVIEWDLL_InitializeEngine(0), kErrNotReady);
    EXPECT_EQ(FORMVIEWDLL_Finalize(), kOk);
    EXPECT_EQ(FORMVIEWDLL_GetActiveView(), nullptr);
    EXPECT_EQ(FORMVIEWDLL_ChangeMenuState(kMenuShow), kErrNotReady);
    EXPECT_EQ(FORMVIEWDLL_ReadPrinterSettings(), kErrNotReady);
    EXPECT_EQ(FORMVIEWDLL_SetDefaltDataToPluginDataMgr(0), kErrNotReady);
    // The 7 is a marker: a refused call must leave the caller's value alone.
    std::uint32_t value = 7;
    EXPECT_EQ(FORMVIEWDLL_GetDependPluginData(0, &value), kErrNotReady);
    EXPECT_EQ(value, 7u);
    EXPECT_EQ(FORMVIEWDLL_CallFunction(6, 0), 0);
    EXPECT_EQ(FORMVIEWDLL_CheckMenuState(), 0);
    // None of the refused exports may have sent the host a message.
    EXPECT_TRUE(m_sim.Messages().Recorded().empty());
}

// The state between Start and Initialize: the controller exists but has no views, so exports that
// need only the controller succeed.
TEST_F(Exports, AnswerAtOnceBeforeInitialize) {
    StartProbe();
    PluginInfo info{};
    EXPECT_EQ(FORMVIEWDLL_GetPluginInfo(&info), kOk);
    EXPECT_EQ(info.m_pluginId, 0x10009u);
    EXPECT_EQ(info.m_pluginVersion, 0x10000u);
    EXPECT_EQ(info.m_reserved, 0u);
    EXPECT_EQ(FORMVIEWDLL_GetPluginInfo(nullptr), kErrNullRecord);
    EXPECT_EQ(FORMVIEWDLL_InitializeEngine(1234), kOk);
    EXPECT_EQ(FORMVIEWDLL_SetDefaltDataToPluginDataMgr(99), kSuccess);
    // Here the marker is overwritten with 0, unlike in the case without an application object, and
    // a null output pointer is accepted.
    std::uint32_t value = 7;
    EXPECT_EQ(FORMVIEWDLL_GetDependPluginData(5, &value), kSuccess);
    EXPECT_EQ(value, 0u);
    EXPECT_EQ(FORMVIEWDLL_GetDependPluginData(5, nullptr), kSuccess);
    EXPECT_EQ(FORMVIEWDLL_CallFunction(6, 0), kSuccess);
    // These codes, two of them right beside 6, show that the success above belongs to 6 and is not
    // a general answer.
    for (int code : {0, 5, 7, 16, 21}) EXPECT_EQ(FORMVIEWDLL_CallFunction(code, 0), kErrNotSupported) << code;

    // The view exports need Initialize.
    EXPECT_EQ(FORMVIEWDLL_Finalize(), kErrNotInitialized);
    EXPECT_EQ(FORMVIEWDLL_GetActiveView(), nullptr);
    EXPECT_EQ(FORMVIEWDLL_ChangeMenuState(kMenuShow), kErrNotReady);
    EXPECT_EQ(FORMVIEWDLL_ReadPrinterSettings(), kSuccess);  // no views
    EXPECT_EQ(FORMVIEWDLL_CheckMenuState(), 0);
}

TEST_F(Exports, InitializeCreatesTheViewHiddenInTheParent) {
    ProbeController* controller = StartProbe();
    EXPECT_EQ(FORMVIEWDLL_Initialize(m_windows.MainWindow(), m_windows.ScreenParent(), m_sim.ContextRecord()),
              kOk);
    // A second Initialize is refused, and the first one's view stays in use for the checks below.
    EXPECT_EQ(FORMVIEWDLL_Initialize(m_windows.MainWindow(), m_windows.ScreenParent(), m_sim.ContextRecord()),
              kErrAlreadyInitialized);

    // The controller's service request comes first, then the view's first update.
    const auto services = m_sim.Messages().Recorded(host::kMsgGetService);
    // Only the first five requests and their order are pinned; further ones are allowed.
    ASSERT_GE(services.size(), 5u);
    EXPECT_EQ(services[0].wParam, host::kServiceSpare);
    EXPECT_EQ(services[1].wParam, host::kServiceMessageBox);
    EXPECT_EQ(services[2].wParam, host::kServiceSpare);
    EXPECT_EQ(services[3].wParam, host::kServiceSettings);
    EXPECT_EQ(services[4].wParam, host::kServiceCapabilities);

    auto* view = static_cast<ProbeView*>(FORMVIEWDLL_GetActiveView());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view, controller->View(0));
    const HWND window = view->Hwnd();
    ASSERT_TRUE(IsWindow(window));
    EXPECT_EQ(GetParent(window), m_windows.ScreenParent());
    EXPECT_EQ(GetDlgCtrlID(window), kViewTemplateId);
    // IsShown reads the window's own WS_VISIBLE bit. IsWindowVisible would also be false for a
    // hidden parent and so could not prove that the view itself is hidden.
    EXPECT_FALSE(IsShown(window));
    EXPECT_TRUE(view->IsFirstUpdateDone());
    EXPECT_EQ(view->GetEngine(), qnu::test::AsModule(&m_engine));
    const LONG style = GetWindowLongW(window, GWL_STYLE);
    EXPECT_EQ(style & (WS_CHILD | DS_CONTROL), WS_CHILD | DS_CONTROL);
    EXPECT_EQ(WindowText(GetDlgItem(window, 11010)), L"Backup");  // template 9

    // The controller's texts are loaded from the context's folder.
    std::u16string block;
    // The block joins the two MSG_LEAVE lines of the fixture's language file, in order, each ended
    // by a line break.
    controller->GetTexts().GetMessageBlock(kLeaveQuestionBlock, block);
    EXPECT_EQ(block, u"Settings have not been applied.\r\nLeave this screen?\r\n");
}

// A nonzero result from PrepareInitialize becomes the result of Initialize, unchanged. It is asked
// before any view is created, so nothing is left to undo.
TEST_F(Exports, PrepareInitializeCanRefuse) {
    auto controller = std::make_unique<ProbeController>();
    controller->prepareResult = -77;
    // Ownership moves to the application object; the raw pointer stays good until the fixture's
    // destructor calls Stop.
    ProbeController* raw = StartProbe(std::move(controller));
    EXPECT_EQ(FORMVIEWDLL_Initialize(m_windows.MainWindow(), m_windows.ScreenParent(), m_sim.ContextRecord()),
              -77);
    EXPECT_TRUE(raw->GetViews().empty());
    EXPECT_FALSE(raw->IsInitialized());
    EXPECT_EQ(FORMVIEWDLL_Finalize(), kErrNotInitialized);
}

TEST_F(Exports, MenuStatesShowFocusAndHide) {
    ProbeController* controller = StartProbe();
    ASSERT_EQ(FORMVIEWDLL_Initialize(m_windows.MainWindow(), m_windows.ScreenParent(), m_sim.ContextRecord()),
              kOk);
    const HWND window = controller->View(0)->Hwnd();

    // Values outside the known menu states are refused, even though the view is ready.
    for (int type : {0, 4, -1}) EXPECT_EQ(FORMVIEWDLL_ChangeMenuState(type), kErrNotReady) << type;

    EXPECT_EQ(FORMVIEWDLL_ChangeMenuState(kMenuShow), 1);
    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_TRUE(IsWindowEnabled(window));
    EXPECT_EQ(controller->showViewCalls, 1);
    RECT parent{}, view{};
    // A client rectangle starts at 0,0, so its right and bottom are the width and height. The
    // window rectangle is in screen coordinates and needs the subtraction.
    GetClientRect(m_windows.ScreenParent(), &parent);
    GetWindowRect(window, &view);
    EXPECT_EQ(view.right - view.left, parent.right);
    EXPECT_EQ(view.bottom - view.top, parent.bottom);

    EXPECT_EQ(FORMVIEWDLL_ChangeMenuState(kMenuFocus), 1);
    // Focus may land on one of the dialog's controls instead of the dialog, and both count.
    EXPECT_EQ(GetFocus() == window || IsChild(window, GetFocus()), true);

    EXPECT_EQ(FORMVIEWDLL_ChangeMenuState(kMenuLeave), 0);
    EXPECT_FALSE(IsShown(window));
    EXPECT_FALSE(IsWindowEnabled(window));
    // The view has no pending changes, so leaving does not call OnLeaveWithChanges.
    EXPECT_EQ(controller->View(0)->leaveWithChangesCalls, 0);

    // Leaving only hid and disabled the window, so the same one can be shown again.
    EXPECT_EQ(FORMVIEWDLL_ChangeMenuState(kMenuShow), 1);
    EXPECT_EQ(controller->showViewCalls, 2);
    EXPECT_TRUE(IsWindowEnabled(window));
}

TEST_F(Exports, LeavingAskWhenAViewRefuses) {
    auto controllerOwned = std::make_unique<ProbeController>();
    // CreateViews reads this count during Initialize, so it has to be set before that.
    controllerOwned->views = 2;
    ProbeController* controller = StartProbe(std::move(controllerOwned));
    ASSERT_EQ(InitializeProbe(*controller), kOk);
    ProbeView* active = controller->View(0);
    ASSERT_EQ(controller->ChangeMenuState(kMenuShow), 1);

    active->canLeave = false;
    // The question is asked and answered inside the ChangeMenuState call, so the answer must be
    // queued beforehand.
    m_sim.MessageBox().QueueAnswer(host::kAnswerNo);
    EXPECT_EQ(FORMVIEWDLL_ChangeMenuState(kMenuLeave), kErrStayOnScreen);
    EXPECT_TRUE(IsWindowVisible(active->Hwnd()));
    EXPECT_TRUE(IsWindowEnabled(active->Hwnd()));
    EXPECT_EQ(controller->View(1)->canLeaveCalls, 0);  // the first refusal ends the round
    auto shown = m_sim.MessageBox().Shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].kind, host::kBoxQuestion);
    EXPECT_EQ(shown[0].owner, active->Hwnd());
    EXPECT_EQ(shown[0].text, u"Settings have not been applied.\r\nLeave this screen?\r\n");

    // The view still refuses, so the question comes up again; Yes overrides the refusal and the
    // screen is left.
    m_sim.MessageBox().QueueAnswer(host::kAnswerYes);
    EXPECT_EQ(FORMVIEWDLL_ChangeMenuState(kMenuLeave), 0);
    EXPECT_FALSE(IsShown(active->Hwnd()));
    EXPECT_FALSE(IsWindowEnabled(active->Hwnd()));
    EXPECT_EQ(active->leaveWithChangesCalls, 0);
}

// The change is pending in view 1, but the call goes to view 0, the active one. Both views agree
// to leave, so no question is shown.
TEST_F(Exports, LeavingWithPendingChangesTellsTheActiveView) {
    auto controllerOwned = std::make_unique<ProbeController>();
    controllerOwned->views = 2;
    ProbeController* controller = StartProbe(std::move(controllerOwned));
    ASSERT_EQ(InitializeProbe(*controller), kOk);
    ASSERT_EQ(controller->ChangeMenuState(kMenuShow), 1);
    controller->View(1)->pendingChanges = 1;
    EXPECT_EQ(FORMVIEWDLL_ChangeMenuState(kMenuLeave), 0);
    EXPECT_EQ(controller->View(0)->leaveWithChangesCalls, 1);
    EXPECT_EQ(controller->View(1)->leaveWithChangesCalls, 0);
    EXPECT_TRUE(m_sim.MessageBox().Shown().empty());
    EXPECT_FALSE(IsShown(controller->View(0)->Hwnd()));
}

TEST_F(Exports, LastViewAnswersReadPrinterSettingsAndCheckMenuState) {
    auto controllerOwned = std::make_unique<ProbeController>();
    controllerOwned->views = 2;
    ProbeController* controller = StartProbe(std::move(controllerOwned));
    ASSERT_EQ(InitializeProbe(*controller), kOk);
    // The answers differ, 5 and 9, so the 9 expected below shows that the second view's result is
    // the one returned. View 0 likewise keeps its default 0 for the menu state against 3.
    controller->View(0)->readPrinterSettings = 5;
    controller->View(1)->readPrinterSettings = 9;
    controller->View(1)->checkMenuState = 3;
    EXPECT_EQ(FORMVIEWDLL_ReadPrinterSettings(), 9);
    EXPECT_EQ(FORMVIEWDLL_CheckMenuState(), 3);
}

TEST_F(Exports, FinalizeDestroysTheViews) {
    auto controllerOwned = std::make_unique<ProbeController>();
    controllerOwned->views = 2;
    ProbeController* controller = StartProbe(std::move(controllerOwned));
    ASSERT_EQ(InitializeProbe(*controller), kOk);
    // The view destructors write through pointers to these flags, so the flags must outlive both
    // views.
    bool deleted0 = false, deleted1 = false;
    controller->View(0)->deleted = &deleted0;
    ProbeView* kept = controller->View(1);
    kept->deleted = &deleted1;
    kept->skipDestroy = true;
    // Taken now, because the view object is gone after Finalize and could not be asked for its
    // handle.
    const HWND first = controller->View(0)->Hwnd();

    EXPECT_EQ(FORMVIEWDLL_Finalize(), kOk);
    EXPECT_TRUE(deleted0);
    EXPECT_FALSE(IsWindow(first));
    EXPECT_FALSE(deleted1);  // it asked to stay
    // The list is emptied even of the view that asked to stay, so the controller no longer reaches
    // it.
    EXPECT_TRUE(controller->GetViews().empty());
    EXPECT_EQ(FORMVIEWDLL_GetActiveView(), nullptr);
    EXPECT_EQ(FORMVIEWDLL_ChangeMenuState(kMenuShow), kErrNotReady);
    // The test has to end the kept view itself. Destroying the window also deletes the object, so
    // the pointer must not be used afterwards.
    kept->DestroyViewWindow();
    EXPECT_TRUE(deleted1);
}

TEST_F(Exports, AViewDestroyedWithItsParentLeavesTheList) {
    ProbeController* controller = StartProbe();
    ASSERT_EQ(InitializeProbe(*controller), kOk);
    bool deleted = false;
    controller->View(0)->deleted = &deleted;
    // Destroys the window directly, past the controller. The view object must delete itself and
    // drop out of the controller's list, or the calls below would reach a dead view.
    DestroyWindow(controller->View(0)->Hwnd());
    EXPECT_TRUE(deleted);
    EXPECT_EQ(FORMVIEWDLL_GetActiveView(), nullptr);
    EXPECT_EQ(FORMVIEWDLL_ChangeMenuState(kMenuShow), kErrNotReady);
    // The controller still counts as initialized with its list empty, so this is kOk and not
    // kErrNotInitialized.
    EXPECT_EQ(FORMVIEWDLL_Finalize(), kOk);
}

TEST_F(Exports, InfoRecords) {
    ProbeController* controller = StartProbe();
    InfoRecord record{};
    // Filled with a nonzero pattern, so the checks for zero prove that the call wrote those bytes.
    std::memset(&record, 0xAA, sizeof record);
    controller->GetInfoRecord(&record);
    // The tag includes a zero byte, so both strings are built with an explicit length of 4;
    // otherwise they would stop after three characters.
    EXPECT_EQ(std::string(record.m_tag, 4), std::string("PND\0", 4));
    EXPECT_EQ(record.m_values[0], 0x10009u);
    EXPECT_EQ(record.m_values[1], 0x10000u);
    EXPECT_EQ(record.m_values[2], 0u);
    for (auto b : record.m_zero) EXPECT_EQ(b, 0);
    controller->InitInfoRecord(&record, 1, 2, 3);
    EXPECT_EQ(record.m_values[2], 3u);
    // A null record must be tolerated; there is no result to check, only that the call returns.
    controller->GetInfoRecord(nullptr);
}

}  // namespace
}  // namespace qnu::frame::test
