/*
 * Filters, limits and colours the input of an edit control. WndProc hands key, character, focus
 * and paste messages to handlers, which call the default handling themselves where it is wanted.
 * Typed and pasted text pass the same test, IsCharRejected, driven by the input flags. The flags
 * also select the signed mode that SetValueRange reads, so they must be set before the range. The
 * range is enforced when focus leaves, whereas the length is only shown as valid or not by the
 * text colour.
 */
#include "ui/ex_edit.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

namespace qnu {
namespace {

constexpr std::int64_t kSignedCap = 0x7FFFFFFF;
constexpr std::int64_t kUnsignedCap = 0xFFFFFFFF;
constexpr UINT kBackspace = 8;
constexpr UINT kCharacter17 = 17;
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);

bool IsDigit(UINT c) {
    return c >= L'0' && c <= L'9';
}

// Length of a bound written in decimal, as the mode reads numbers.
std::size_t DecimalLength(std::int64_t bound, bool signedMode) {
    // Only the low 32 bits count. A bound of -100 has length 4 in signed mode, but reads as
    // 4294967196, length 10, in unsigned mode.
    auto low = static_cast<std::uint32_t>(static_cast<std::uint64_t>(bound));
    return signedMode ? std::to_wstring(static_cast<std::int32_t>(low)).size() : std::to_wstring(low).size();
}

}  // namespace

CExEdit::~CExEdit() = default;

void CExEdit::SetLengthLimits(std::int32_t minimumLength, std::int32_t maximumLength) {
    m_minimumLength = minimumLength;
    m_maximumLength = maximumLength;
    if (maximumLength != -1) SetLimitText(static_cast<UINT>(maximumLength));
}

void CExEdit::SetValueRange(std::int64_t minimum, std::int64_t maximum) {
    const bool signedMode = IsSignedMode();
    const std::int64_t cap = signedMode ? kSignedCap : kUnsignedCap;
    if (minimum > cap) minimum = cap;
    if (maximum > cap) maximum = cap;
    m_rangeMinimum = minimum;
    m_rangeMaximum = maximum;
    // Equal bounds switch the range off and leave the text limit as it was.
    if (minimum == maximum) return;
    // The limit must fit the longer bound, which can be the minimum: -100 to 50 needs 4
    // characters, not 2.
    std::size_t longer = std::max(DecimalLength(minimum, signedMode), DecimalLength(maximum, signedMode));
    SetLimitText(static_cast<UINT>(longer));
}

void CExEdit::ClampToRange() {
    if (m_rangeMinimum == m_rangeMaximum) return;
    const std::wstring text = GetText();
    // The 32-bit readings of the C library (long is 32 bits on Windows): out of
    // range reads as the limit; wcstoul takes "-5" as 4294967291.
    std::int64_t value =
        m_rangeMinimum < 0
            ? static_cast<std::int64_t>(static_cast<std::int32_t>(std::wcstol(text.c_str(), nullptr, 10)))
            : static_cast<std::int64_t>(static_cast<std::uint32_t>(std::wcstoul(text.c_str(), nullptr, 10)));
    // Text without a number reads as 0 and is clamped too: with a range of 1 to 50, an empty field
    // becomes "1" and "75" becomes "50".
    if (value < m_rangeMinimum) value = m_rangeMinimum;
    if (value > m_rangeMaximum) value = m_rangeMaximum;
    SetText(std::to_wstring(static_cast<long long>(value)));
}

void CExEdit::SetInputFlags(std::uint32_t flags) {
    m_inputFlags = flags;
}

bool CExEdit::IsLengthValid() {
    const int length = GetWindowTextLengthW(Hwnd());
    if (length == 0 && m_minimumLength != -1 && m_minimumLength != 0) return false;
    return (m_minimumLength == -1 || length >= m_minimumLength) &&
           (m_maximumLength == -1 || length <= m_maximumLength);
}

void CExEdit::OnKeyDown(UINT, UINT, UINT) {
    // The high bit means the key is down. The state is kept because OnKeyUp acts on it at release.
    m_controlDown = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
    Default();
}

void CExEdit::OnKeyUp(UINT key, UINT, UINT) {
    // While a filter is active, the control characters of Ctrl+A, C, V and X are rejected in
    // OnChar, so these flags decide which shortcuts work. Clearing m_controlDown below gives one
    // action per release; the next key press reads the state again.
    if (m_controlDown) {
        if (key == 'A' && (m_inputFlags & kSelectAllKey)) {
            SetSel(0, -1);
            Send(EM_SCROLLCARET);
        } else if (key == 'C' && (m_inputFlags & kCopyKey)) {
            Send(WM_COPY);
        } else if (key == 'V' && (m_inputFlags & kPasteKey)) {
            Send(WM_PASTE);
        } else if (key == 'X' && (m_inputFlags & kCutKey)) {
            Send(WM_CUT);
        }
        m_controlDown = false;
    }
    Default();
}

void CExEdit::OnChar(UINT character, UINT repeatCount, UINT keyFlags) {
    // Set again for each typed character, so a maximum length wins over the limit that
    // SetValueRange derived from its bounds.
    if (m_maximumLength != -1) SetLimitText(static_cast<UINT>(m_maximumLength));
    // A rejected character is dropped without a sound.
    if (!IsCharRejected(character, repeatCount, keyFlags)) Default();
}

void CExEdit::OnKillFocus(HWND) {
    // Clamping waits until focus leaves, because a number may be out of range while typed: "2" on
    // the way to "25" in a range of 10 to 50.
    ClampToRange();
    Default();
}

LRESULT CExEdit::OnPaste() {
    // Handled here and never passed on: only ANSI text, by way of the ANSI code page.
    if (!IsClipboardFormatAvailable(CF_TEXT)) return 0;
    winui::ClipboardScope clipboard(Hwnd());
    if (!clipboard.IsOpen()) return 0;
    HANDLE data = GetClipboardData(CF_TEXT);
    if (!data) return 0;
    winui::GlobalLockScope lock(data);
    if (!lock.Data()) return 0;
    // Bounded by the block's size: clipboard data need not end in a NUL.
    const auto* bytes = static_cast<const char*>(lock.Data());
    const std::string text(bytes, strnlen(bytes, lock.Size()));
    // A paste is taken whole or not at all: "12a" in a digits-only field inserts nothing.
    if (!IsPasteAcceptable(text)) return 0;
    std::wstring wide;
    if (!text.empty()) {
        int count = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
        if (count <= 0) return 0;
        wide.resize(static_cast<std::size_t>(count));
        MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(), count);
    }
    ReplaceSel(wide, false);
    return 0;
}

HBRUSH CExEdit::CtlColor(HDC dc, UINT colorType) {
    if (!IsEnabled()) return nullptr;
    // Created once and kept in the member, since the system paints with the brush after this call
    // returns.
    if (!m_background) m_background.Reset(CreateSolidBrush(kWhite));
    if (colorType != CTLCOLOR_EDIT) return nullptr;
    SetTextColor(dc, IsLengthValid() ? kBlack : kRed);
    return m_background.Get();
}

bool CExEdit::IsCharRejected(UINT character, UINT, UINT) {
    if (m_inputFlags == kNoFilter) return false;
    if (character == kBackspace || character == kCharacter17) return false;
    if (character > 255) return true;
    if (m_inputFlags & kPrintableAscii) return !(character >= 0x20 && character <= 0x7E);
    if (m_inputFlags & kDigitsOnly) return !IsDigit(character);
    // Each helper answers true for characters outside its class, so one false is enough to accept.
    // With kDigits and kUpperCase set, "7" passes here, "B" passes at the next test and "b" fails
    // them all.
    if (!RejectsAsDigitOrSign(character)) return false;
    if (!RejectsAsUpper(character)) return false;
    if (!RejectsAsLower(character)) return false;
    if ((m_inputFlags & kComma) && character == L',') return false;
    return true;
}

bool CExEdit::RejectsAsDigitOrSign(UINT character) {
    if (IsDigit(character)) return !(m_inputFlags & kDigits);
    if (character == L'-' && (m_inputFlags & kMinusSign)) {
        int start = 0;
        int end = 0;
        GetSel(start, end);
        // A minus sign is accepted only at the very start and only if the text has none yet.
        return !(GetText().find(L'-') == std::wstring::npos && start == 0);
    }
    return true;
}

bool CExEdit::RejectsAsUpper(UINT character) {
    if (character >= L'A' && character <= L'Z') return !(m_inputFlags & kUpperCase);
    return true;
}

bool CExEdit::RejectsAsLower(UINT character) {
    if (character >= L'a' && character <= L'z') return !(m_inputFlags & kLowerCase);
    return true;
}

bool CExEdit::IsPasteAcceptable(std::string_view text) {
    // The cast below keeps bytes above 127 in the range 128 to 255; a negative char would become a
    // huge UINT.
    for (char c : text)
        if (IsCharRejected(static_cast<unsigned char>(c), 1, 0)) return false;
    return true;
}

LRESULT CExEdit::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // The handlers have already run the default handling or dropped the message on purpose, so
    // these cases must not pass it to the base class again.
    switch (message) {
        case WM_KEYDOWN:
            OnKeyDown(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam));
            return 0;
        case WM_KEYUP:
            OnKeyUp(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam));
            return 0;
        case WM_CHAR:
            OnChar(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam));
            return 0;
        case WM_KILLFOCUS:
            OnKillFocus(reinterpret_cast<HWND>(wParam));
            return 0;
        case WM_PASTE:
            return OnPaste();
        default:
            return Edit::WndProc(message, wParam, lParam);
    }
}

}  // namespace qnu
