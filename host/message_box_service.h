// The simulated host's message-box service (service code 3): shows nothing,
// records every box (owner, kind, text, calling thread) and answers from a
// script, so tests can say Yes or No to the module's questions. Boxes may come
// from the user-interface thread and from worker threads alike.
#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "frame/host_interface.h"

namespace qnu::sim {

class RecordingMessageBox final : public host::IMessageBoxService {
public:
    struct Box {
        host::WindowHandle owner = nullptr;
        std::uint32_t kind = 0;
        std::u16string text;
        unsigned long threadId = 0;
    };

    void Reserved0() override {}
    int Show(host::WindowHandle owner, std::uint32_t kind, const char16_t* text, std::intptr_t reserved) override;

    // Answers given in order; once used up, questions get the default
    // question answer and every other kind 1 (OK).
    void ScriptAnswers(std::vector<int> answers);
    void SetDefaultQuestionAnswer(int answer);

    std::vector<Box> Boxes() const;
    std::size_t Count() const;
    void Clear();

private:
    mutable std::mutex m_mutex;
    std::vector<Box> m_boxes;
    std::deque<int> m_script;
    int m_defaultQuestionAnswer = host::kAnswerYes;
};

}  // namespace qnu::sim
