/*
 * Each call is stored with its calling thread and answered at once, without waiting for a user.
 * One mutex guards the boxes, the script and the default answer, and Boxes returns a copy, so a
 * test can read while other threads call Show.
 */
#include "message_box_service.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <pthread.h>
#endif

namespace qnu::sim {
namespace {
unsigned long CurrentThreadId() {
#if defined(_WIN32)
    return GetCurrentThreadId();
#else
    return static_cast<unsigned long>(pthread_self());
#endif
}
}  // namespace

int RecordingMessageBox::Show(host::WindowHandle owner, std::uint32_t kind, const char16_t* text, std::intptr_t) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Null text is stored as an empty string, so the record does not tell the two apart.
    m_boxes.push_back({owner, kind, text ? std::u16string(text) : std::u16string(), CurrentThreadId()});
    if (!m_script.empty()) {
        const int answer = m_script.front();
        m_script.pop_front();
        return answer;
    }
    return kind == host::kBoxQuestion ? m_defaultQuestionAnswer : 1;
}

void RecordingMessageBox::ScriptAnswers(std::vector<int> answers) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Replaces whatever is left of an earlier script.
    m_script.assign(answers.begin(), answers.end());
}

void RecordingMessageBox::SetDefaultQuestionAnswer(int answer) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_defaultQuestionAnswer = answer;
}

std::vector<RecordingMessageBox::Box> RecordingMessageBox::Boxes() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_boxes;
}

std::size_t RecordingMessageBox::Count() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_boxes.size();
}

void RecordingMessageBox::Clear() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_boxes.clear();
    // Unused answers go too, but the default question answer stays.
    m_script.clear();
}

}  // namespace qnu::sim
