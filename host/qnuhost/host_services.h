// qnuhost's own services where the simulated host's stand-ins record instead
// of acting: the message-box service that shows real message boxes (or, in
// scripted mode, prints the text and answers from the options), and the
// progress window with a real progress bar that messages 1124, 1125 and 1127
// drive.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "host_side.h"
#include "progress_story.h"

namespace qnu::qnuhost {

// qnuhost is the host: its objects are the host side of the interface.
namespace host = sim::host;

// Where the host's lines for the user go (standard output in qnuhost.exe).
using OutputSink = std::function<void(const std::string& line)>;

struct ShownBox {
    std::uint32_t kind = 0;
    std::u16string text;
    int answer = 0;
};

const char* BoxKindName(std::uint32_t kind) noexcept;

class HostMessageBoxes final : public host::IMessageBoxService {
public:
    // interactive: real message boxes; otherwise every text goes to `out` and
    // questions get `questionAnswer`, unless `realQuestions`: then questions
    // are real message boxes too, for the host's dialog answerer to answer;
    // with `realAll` every box is.
    HostMessageBoxes(bool interactive, int questionAnswer, OutputSink out, bool realQuestions = false,
                     bool realAll = false);
    // The title of every box: our host's, as its main window shows it.
    void SetTitle(std::wstring title) { m_title = std::move(title); }
    // Told true before a box is shown and false after it closed, on the
    // thread that shows it.
    void SetOnShowing(std::function<void(bool showing)> hook) { m_onShowing = std::move(hook); }

    void Reserved0() override {}
    int Show(host::WindowHandle owner, std::uint32_t kind, const char16_t* text,
             std::intptr_t reserved) override;

    std::vector<ShownBox> Shown() const;
    std::size_t Count() const;

private:
    bool m_interactive;
    int m_questionAnswer;
    bool m_realQuestions;
    bool m_realAll;
    std::wstring m_title = L"qnuhost";
    std::function<void(bool)> m_onShowing;
    OutputSink m_out;
    mutable std::mutex m_mutex;
    std::vector<ShownBox> m_shown;
};

// A popup over the host window with a caption, a progress bar (0 to 100,
// the highest report of the command so far) and a line that says what is
// happening where the reports tell it (sim::ProgressStory), refreshed every
// second. Created on the user-interface thread; the module's reports
// (message 1127) arrive at its window procedure from the worker thread.
class ProgressWindow {
public:
    ProgressWindow(HWND owner, OutputSink out);
    ~ProgressWindow();
    ProgressWindow(const ProgressWindow&) = delete;
    ProgressWindow& operator=(const ProgressWindow&) = delete;

    HWND Window() const { return m_window; }
    void Open(const std::wstring& caption);
    void SetCaption(const std::wstring& caption);
    // The command the worker runs: a restore, and the longest pause a logo of
    // its file is given (0 when unknown).
    void Begin(bool restore, std::uint64_t logoPauseMs);
    void Close();
    // The host window was shown again after it was minimized: an open
    // progress window comes back over it.
    void OwnerShown();
    // Every percent reported, in order.
    std::vector<int> Reports() const;
    // Runs on the user-interface thread at each report, after the bar moved.
    void SetOnReport(std::function<void(int percent)> hook);
    // A message box of the module opens (true) or closed (false); from any thread.
    void AnswerAwaited(bool awaited);

private:
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept;
    void OnReport(int percent);
    void RefreshWords();

    void ShowOverOwner(UINT flags);

    HWND m_owner;
    bool m_open = false;
    HWND m_window = nullptr;
    HWND m_bar = nullptr;
    HWND m_label = nullptr;
    HWND m_words = nullptr;
    sim::ProgressStory m_story;
    std::string m_toldWords;  // the kind of line last written to the output
    OutputSink m_out;
    mutable std::mutex m_mutex;
    std::vector<int> m_reports;
    std::function<void(int)> m_onReport;
};

}  // namespace qnu::qnuhost
