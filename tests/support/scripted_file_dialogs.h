// A stand-in for the common open/save dialogs (Windows tests): installed for
// its lifetime, it records every request and answers from a script; with no
// answer left it answers Cancel.
//
//   qnu::test::ScriptedFileDialogs dialogs;
//   dialogs.Answer(qnu::winui::kFileDialogOk, L"C:\\data\\x.BAK");
//   ... code under test calls FileDialogs().ChooseOpen(...) ...
//   EXPECT_EQ(dialogs.calls[0].request.filter, L"Backup File(*.BAK)|*.BAK||");
#pragma once

#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "platform/winui/file_dialogs.h"

namespace qnu::test {

class ScriptedFileDialogs : public winui::IFileDialogs {
public:
    struct Call {
        bool open;
        winui::FileDialogRequest request;
    };

    void Answer(int result, std::wstring path = {}) { m_answers.push_back({result, std::move(path)}); }

    int ChooseOpen(const winui::FileDialogRequest& request, std::wstring& path) override {
        return Take(true, request, path);
    }
    int ChooseSave(const winui::FileDialogRequest& request, std::wstring& path) override {
        return Take(false, request, path);
    }

    std::vector<Call> calls;

private:
    int Take(bool open, const winui::FileDialogRequest& request, std::wstring& path) {
        calls.push_back({open, request});
        if (m_answers.empty()) return winui::kFileDialogCancel;
        auto [result, chosen] = std::move(m_answers.front());
        m_answers.pop_front();
        if (result == winui::kFileDialogOk) path = chosen;
        return result;
    }

    std::deque<std::pair<int, std::wstring>> m_answers;
    winui::ScopedFileDialogs m_installed{*this};
};

}  // namespace qnu::test
