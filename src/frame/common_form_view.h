// The base of the module's screens: a form view on dialog template 9 that knows
// its controller, fetches the host's services in its first update, selects and
// loads the language texts (with the English fallback policy), and offers the
// device routines the commands share: claiming the engine, reconnecting after a
// printer restart, waiting for the printer to be ready, and the worker runner.
//
// The virtual operations below are the view protocol the controller (and the
// host) use; they keep their documented order after the framework's. The
// device routines run on worker threads under the engine lock; every pause
// goes through the module's clock.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "frame/engine_comm_ctrl.h"
#include "frame/local_resource.h"
#include "host_interface/host_interface.h"
#include "lang/lang_res_mgr.h"
#include "lang/module_texts.h"
#include "platform/winui/dialog.h"

namespace qnu::frame {

class CFormViewCtrl;

inline constexpr int kViewTemplateId = 9;

// Built-in texts of the language policy (never taken from a language file).
inline constexpr char16_t kClosingNotice[] = u"Could not find the required files.\nClosing application.";
inline constexpr char16_t kEnglishNotice[] =
    u"Could not find the required files.\nDisplaying the screen in English.";
inline constexpr char16_t kCommunicationErrorText[] = u"Communication error.";
inline constexpr int kCommunicationErrorMessage = lang::texts::kMsgCommunicationError;

inline constexpr std::u16string_view kModuleSections = lang::texts::kPrefixModule;
inline constexpr std::u16string_view kCommonSections = lang::texts::kPrefixUtility;

struct CommTimeouts {
    std::int32_t m_firstTimeoutMs;
    std::int32_t m_count;
    std::int32_t m_intervalMs;
};

struct RebootWaitParameters {
    std::int32_t m_initialWaitMs;
    std::int32_t m_progressDivisor;
    std::int32_t m_reconnectIntervalMs;
};
inline constexpr RebootWaitParameters kDefaultRebootWait{15000, 30, 2000};

struct ReconnectPair {
    std::int32_t m_count;
    std::int32_t m_intervalMs;
};

class CCommonFormView : public winui::FormView, public ILocalResource {
public:
    CCommonFormView();
    ~CCommonFormView() override;

    // ILocalResource: nothing to do for a screen of this module.
    void LoadLocalResource() override {}
    void FreeLocalResource() override {}

    // The view protocol, in slot order.
    virtual bool SkipDestroyOnFinalize();
    virtual int ReadPrinterSettings();
    virtual int HasPendingChanges();
    virtual bool CanLeaveScreen();
    virtual int CheckMenuState();
    virtual int ReservedQuery();
    virtual int OnLeaveWithChanges();
    virtual int GetCommTimeouts(CommTimeouts* record);
    virtual int OnScreenShown();
    virtual int DataManagerRequest(std::uint32_t pluginId, void* buffer, std::uint32_t size);
    virtual int OwnDataManagerRequest(void* buffer, std::uint32_t size);
    virtual int DataManagerRead(std::uint32_t pluginId, void* buffer, std::uint32_t size);
    virtual int OwnDataManagerRead(void* buffer, std::uint32_t size);
    virtual void SetReconnectParameters(std::int32_t countA, std::int32_t intervalA, std::int32_t countB,
                                        std::int32_t intervalB);
    // The window's size handler (overrides the framework's).
    void OnSize(UINT type, int width, int height) override;
    virtual void CloseHost();
    virtual int GetRebootWaitParameters(RebootWaitParameters* record);

    // The first update (runs once per view).
    void OnInitialUpdate() override;

    // Device routines (worker threads).
    [[nodiscard]] int ConnectPrinter();
    [[nodiscard]] std::uint32_t ClaimEngine(int flag);
    // Reports to `callback` with this view's runner as user value.
    [[nodiscard]] int WaitForReboot(ProgressCallback callback);
    [[nodiscard]] int WaitForReady();

    // Language set-up.
    [[nodiscard]] int LoadExtraLanguage(lang::CLangResMgr* const* managers, const char16_t* const* prefixes);
    [[nodiscard]] int SetUpLanguage();

    // Controller side.
    void SetController(CFormViewCtrl* controller) noexcept { m_controller = controller; }
    CFormViewCtrl* GetController() const noexcept { return m_controller; }
    int GetTemplateId() const noexcept { return m_templateId; }
    bool CreateViewWindow(HWND parent, DWORD style, const RECT& rect, UINT controlId) noexcept;
    // Runs the first update unless it already ran.
    void RunInitialUpdate();
    // Destroys the window; the view frees itself with it.
    void DestroyViewWindow() noexcept;

    // What the first update obtained.
    host::IMessageBoxService* GetMessageBoxService() const noexcept { return m_messageBox; }
    host::IHostSettingsReader* GetSettingsReader() const noexcept { return m_settings; }
    host::ICapabilityReader* GetCapabilityReader() const noexcept { return m_capabilities; }
    host::ICommEngine* GetEngine() const noexcept { return m_engine; }
    host::PluginContext* GetContext() const noexcept;
    HWND GetHostWindow() const noexcept;
    bool IsFirstUpdateDone() const noexcept { return m_firstUpdateDone; }
    bool WasEnglishNoticeShown() const noexcept { return m_englishNoticeShown != 0; }
    lang::CLangResMgr& GetModuleTexts() noexcept { return m_moduleTexts; }
    lang::CLangResMgr& GetCommonTexts() noexcept { return m_commonTexts; }
    CEngineCommCtrl& GetRunner() noexcept { return m_runner; }

protected:
    void PostNcDestroy() override;
    // Shows a text through the host's message-box service: the button, 0 without the service.
    int ShowMessage(HWND owner, std::uint32_t kind, const std::u16string& text);

private:
    CEngineCommCtrl m_runner;
    lang::CLangResMgr m_moduleTexts;
    bool m_firstUpdateDone = false;
    host::IMessageBoxService* m_messageBox = nullptr;
    std::uint32_t m_spare = 0;
    host::IHostSettingsReader* m_settings = nullptr;
    host::ICapabilityReader* m_capabilities = nullptr;
    host::ICommEngine* m_engine = nullptr;
    CFormViewCtrl* m_controller = nullptr;
    lang::CLangResMgr m_commonTexts;
    std::int32_t m_templateId = kViewTemplateId;
    std::int32_t m_englishNoticeShown = 0;
    ReconnectPair m_pairA{0, 0};
    ReconnectPair m_pairB{0, 0};

    bool m_initialUpdateRan = false;
};

}  // namespace qnu::frame
