// The frame tests' host: the simulated host with its real windows, a scripted
// engine, a language folder of the test's own and the module's application
// object, started with a controller of the test's choice. The module's texts
// come from small language files written here, so each test knows them.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>

#include "frame/common_form_view.h"
#include "frame/form_view_ctrl.h"
#include "frame/qnu_backup_restore.h"
#include "platform/text.h"
#include "scripted_engine.h"
#include "sim_host.h"
#include "sim_host_windows.h"
#include "support/temp_dir.h"
#include "support/utf16_text.h"
#include "support/host_bridge.h"

namespace qnu::frame::test {

// An English language file with the sections the frame reads.
inline constexpr char16_t kEnglishFile[] =
    u"[PLUGIN_COMMON_MSG]\r\n"
    u"MSG_LEAVE_100=Settings have not been applied.\r\n"
    u"MSG_LEAVE_101=Leave this screen?\r\n"
    u"[QNUSTGSAV_RST_DLL_MSG]\r\n"
    u"MSG_TEST_1=English module text\r\n"
    u"[QN_UTILITY_APP_MSG]\r\n"
    u"MSG_TEST_1=English host text\r\n"
    u"MSG_COMM_ERROR_5=Printer communication failed.\r\n";

using qnu::test::WriteLanguageFile;

// A view that records what the controller asks of it.
class ProbeView : public CCommonFormView {
public:
    bool canLeave = true;
    int pendingChanges = 0;
    bool skipDestroy = false;
    int leaveWithChangesCalls = 0;
    int canLeaveCalls = 0;
    int checkMenuState = 0;
    int readPrinterSettings = 1;
    bool* deleted = nullptr;

    ~ProbeView() override {
        if (deleted) *deleted = true;
    }
    bool SkipDestroyOnFinalize() override { return skipDestroy; }
    bool CanLeaveScreen() override {
        ++canLeaveCalls;
        return canLeave;
    }
    int HasPendingChanges() override { return pendingChanges; }
    int OnLeaveWithChanges() override { return ++leaveWithChangesCalls; }
    int CheckMenuState() override { return checkMenuState; }
    int ReadPrinterSettings() override { return readPrinterSettings; }
};

class ProbeController : public CFormViewCtrl {
public:
    int views = 1;
    int prepareResult = 0;
    int showViewCalls = 0;
    int PrepareInitialize() override { return prepareResult; }
    void OnShowView() override { ++showViewCalls; }
    void CreateViews() override {
        for (int i = 0; i < views; ++i) AddView(new ProbeView());
    }
    ProbeView* View(std::size_t i) const { return static_cast<ProbeView*>(GetViews().at(i)); }
};

class FrameTest : public testing::Test {
protected:
    FrameTest() : m_windows(m_sim) {
        m_sim.Context().SetEngine(&m_engine);
        m_sim.Context().SetLanguageFolder(m_languages.Path());
        WriteLanguageFile(m_languages.Path(), 0x409, kEnglishFile);
    }
    ~FrameTest() override { CQNUBackupRestore::Stop(); }

    // Starts the application object with a ProbeController (or `controller`).
    ProbeController* StartProbe(std::unique_ptr<ProbeController> controller = nullptr) {
        if (!controller) controller = std::make_unique<ProbeController>();
        ProbeController* raw = controller.get();
        EXPECT_TRUE(CQNUBackupRestore::Start(std::move(controller)));
        return raw;
    }
    int InitializeProbe(ProbeController& controller) {
        return controller.Initialize(m_windows.MainWindow(), m_windows.ScreenParent(), qnu::test::AsModule(m_sim.ContextRecord()));
    }

    sim::SimHost m_sim;
    sim::SimHostWindows m_windows;
    sim::ScriptedEngine m_engine;
    qnu::test::TempDir m_languages;
};

inline std::wstring WindowText(HWND window) {
    wchar_t text[512] = {};
    GetWindowTextW(window, text, 512);
    return text;
}

inline bool IsShown(HWND window) {
    return (GetWindowLongW(window, GWL_STYLE) & WS_VISIBLE) != 0;
}

}  // namespace qnu::frame::test
