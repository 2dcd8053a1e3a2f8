// The view controller: what stands behind the host's view-module exports. It
// keeps the host's windows and plug-in context, creates its views (hidden)
// when the host initializes the module, shows, focuses and hides the active
// view when the host changes screens, and destroys the views at finalization.
//
// The virtual operations keep their documented order; a module's controller
// derives from this class and overrides OnShowView and CreateViews.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "host_interface/host_interface.h"
#include "lang/lang_res_mgr.h"

namespace qnu::frame {

class CCommonFormView;

inline constexpr std::uint32_t kPluginId = 0x10009;
inline constexpr std::uint32_t kPluginVersion = 0x10000;
inline constexpr int kLeaveQuestionBlock = 100;  // message block of the leave question (PLUGIN_COMMON_MSG)

// Menu states of FORMVIEWDLL_ChangeMenuState.
inline constexpr int kMenuLeave = 1;
inline constexpr int kMenuShow = 2;
inline constexpr int kMenuFocus = 3;

// The 12-byte record of FORMVIEWDLL_GetPluginInfo.
struct PluginInfo {
    std::uint32_t m_pluginId;
    std::uint32_t m_pluginVersion;
    std::uint32_t m_reserved;
};
static_assert(sizeof(PluginInfo) == 12);

// The 32-byte info record: "PND", a NUL, the three values, zeros.
struct InfoRecord {
    char m_tag[4];
    std::uint32_t m_values[3];
    std::uint8_t m_zero[16];
};
static_assert(sizeof(InfoRecord) == 32);

class CFormViewCtrl {
public:
    CFormViewCtrl();
    virtual ~CFormViewCtrl();  // 1
    CFormViewCtrl(const CFormViewCtrl&) = delete;
    CFormViewCtrl& operator=(const CFormViewCtrl&) = delete;

    virtual int SetDefaultData(std::intptr_t value);                                                     // 2
    virtual int GetDependPluginData(std::intptr_t value, std::uint32_t* out);                            // 3
    virtual int CallFunction(int code, std::intptr_t argument);                                          // 4
    virtual int CheckMenuState();                                                                        // 5
    virtual int PrepareInitialize();                                                                     // 6
    virtual void OnShowView();                                                                           // 7
    virtual void OnBeforeCreateViews();                                                                  // 8
    virtual void CreateViews();                                                                          // 9
    virtual void GetInfoRecord(InfoRecord* record);                                                      // 10
    virtual void InitInfoRecord(InfoRecord* record, std::uint32_t a, std::uint32_t b, std::uint32_t c);  // 11

    // The export protocol.
    int Initialize(HWND hostWindow, HWND parentWindow, host::PluginContext* context);
    int Finalize();
    CCommonFormView* GetActiveView() const;
    int ChangeMenuState(int type);
    int ReadPrinterSettings();
    void GetPluginInfo(PluginInfo& info) const;

    // Creates each view's window (hidden) in the parent and runs its first update.
    void CreateViewWindows();

    HWND GetHostWindow() const noexcept { return m_hostWindow; }
    HWND GetParentWindow() const noexcept { return m_parentWindow; }
    host::PluginContext* GetContext() const noexcept { return m_context; }
    std::uint32_t GetPluginId() const noexcept { return m_pluginId; }
    const std::vector<CCommonFormView*>& GetViews() const noexcept { return m_views; }
    bool IsInitialized() const noexcept { return m_initialized != 0; }
    lang::CLangResMgr& GetTexts() noexcept { return m_texts; }

    // A view whose window is gone (the host destroyed its parent first) leaves
    // the list: its entry becomes null.
    void ForgetView(CCommonFormView* view) noexcept;

protected:
    // Takes ownership of a view created by CreateViews.
    void AddView(CCommonFormView* view);

private:
    void DestroyView(CCommonFormView* view);

    HWND m_parentWindow = nullptr;
    HWND m_hostWindow = nullptr;
    std::vector<CCommonFormView*> m_views;
    host::PluginContext* m_context = nullptr;
    std::uint32_t m_pluginId = kPluginId;
    std::uint32_t m_pluginVersion = kPluginVersion;
    std::uint32_t m_reserved = 0;
    std::int32_t m_activeIndex = -1;
    std::int32_t m_initialized = 0;
    std::int32_t m_viewsCreated = 0;
    lang::CLangResMgr m_texts;
};

}  // namespace qnu::frame
