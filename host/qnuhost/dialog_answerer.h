// Answers the dialogs that a command of the screen opens while qnuhost runs
// it from a script: the real common file dialog (the file name is typed into
// its name box, then OK), the module's administrator-password dialog (the
// password from the options, or Cancel without one), the system's own
// questions (a file that exists already: the scripted answer) and, after a
// moment, Cancel for anything else. A thread of its own watches the
// process's top-level windows while the user-interface thread is inside the
// command; it only posts to the dialogs and sets their texts, so it never
// waits for a dialog.
#pragma once

#include <windows.h>

#include <atomic>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace qnu::qnuhost {

struct DialogAnswers {
    std::optional<std::wstring> file;      // for open and save dialogs
    std::optional<std::wstring> password;  // for the administrator-password dialog
    bool yes = true;                       // the system's Yes/No questions
    // Runs on the watching thread with a question's window once it is drawn,
    // before it is answered (the screenshots of the questions).
    std::function<void(HWND question)> beforeQuestion;
    // With it, the host's own message boxes (caption "qnuhost") that only
    // tell are photographed the same way and closed with OK.
    bool boxes = false;
};

class DialogAnswerer {
public:
    explicit DialogAnswerer(std::function<void(const std::string&)> out);
    ~DialogAnswerer();
    DialogAnswerer(const DialogAnswerer&) = delete;
    DialogAnswerer& operator=(const DialogAnswerer&) = delete;

    void Start(DialogAnswers answers);
    void Stop();
    // How many file dialogs were answered since Start.
    int FileDialogsAnswered() const { return m_fileDialogs.load(); }
    // The dialogs closed with Cancel since Start, each as "the … dialog
    // "caption" (why)"; read after Stop.
    const std::vector<std::string>& Cancelled() const { return m_cancelled; }

private:
    void Watch();
    void Answer(HWND dialog);
    bool IsHostBox(HWND dialog) const;

    std::function<void(const std::string&)> m_out;
    DialogAnswers m_answers;
    std::thread m_thread;
    std::atomic<bool> m_running{false};
    std::atomic<int> m_fileDialogs{0};
    std::set<HWND> m_answered;  // the watching thread's own
    std::vector<std::string> m_cancelled;  // the watching thread's until Stop
};

}  // namespace qnu::qnuhost
