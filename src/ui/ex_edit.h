// CExEdit: an edit control that can filter typed and pasted characters,
// limit its text length, keep a number inside a range and show a text of
// invalid length in red. Bound to a template's edit by its owner
// (Dialog::AttachItem); the settings are made after binding, if at all. With
// its defaults it behaves as a plain edit control.
//
// Its parent must reflect WM_CTLCOLOREDIT to it (every winui::Window does).
#pragma once

#include <windows.h>

#include <cstdint>
#include <string_view>

#include "platform/winui/controls.h"
#include "platform/winui/unique_handle.h"

namespace qnu {

class CExEdit : public winui::Edit {
public:
    // Bits of the input flags.
    static constexpr std::uint32_t kDigits = 0x00001;
    static constexpr std::uint32_t kUpperCase = 0x00002;
    static constexpr std::uint32_t kLowerCase = 0x00004;
    // A leading "-"; the value 8 alone also selects the signed range mode.
    static constexpr std::uint32_t kMinusSign = 0x00008;
    // Printable ASCII and nothing else (wins over the class bits).
    static constexpr std::uint32_t kPrintableAscii = 0x00010;
    // Digits and nothing else (wins over the class bits, after kPrintableAscii).
    static constexpr std::uint32_t kDigitsOnly = 0x00020;
    static constexpr std::uint32_t kComma = 0x00080;
    static constexpr std::uint32_t kSelectAllKey = 0x10000;
    static constexpr std::uint32_t kCopyKey = 0x20000;
    static constexpr std::uint32_t kCutKey = 0x40000;
    static constexpr std::uint32_t kPasteKey = 0x80000;
    // Exactly this value: no filtering at all.
    static constexpr std::uint32_t kNoFilter = 0xFFFF;
    static constexpr std::uint32_t kSignedMode = kMinusSign;

    CExEdit() = default;
    ~CExEdit() override;

    // -1 for either: no limit. A maximum also becomes the control's text limit.
    virtual void SetLengthLimits(std::int32_t minimumLength, std::int32_t maximumLength);
    // Equal bounds: no range. Bounds are cut to the 32-bit range of the mode.
    virtual void SetValueRange(std::int64_t minimum, std::int64_t maximum);
    // Brings the text's number into the range and writes it back ("%lld").
    virtual void ClampToRange();
    virtual void SetInputFlags(std::uint32_t flags);
    virtual bool IsLengthValid();
    virtual void OnKeyDown(UINT key, UINT repeatCount, UINT keyFlags);
    virtual void OnKeyUp(UINT key, UINT repeatCount, UINT keyFlags);
    virtual void OnChar(UINT character, UINT repeatCount, UINT keyFlags);
    virtual void OnKillFocus(HWND newFocus);
    virtual LRESULT OnPaste();
    // The reflected colour request: the white brush and black or red text for an
    // editable field; null (the parent's colours) when disabled or read-only.
    virtual HBRUSH CtlColor(HDC dc, UINT colorType);
    virtual bool IsCharRejected(UINT character, UINT repeatCount, UINT keyFlags);
    virtual bool RejectsAsDigitOrSign(UINT character);
    virtual bool RejectsAsUpper(UINT character);
    virtual bool RejectsAsLower(UINT character);
    virtual bool IsPasteAcceptable(std::string_view text);

    std::int64_t RangeMinimum() const noexcept { return m_rangeMinimum; }
    std::int64_t RangeMaximum() const noexcept { return m_rangeMaximum; }
    std::uint32_t InputFlags() const noexcept { return m_inputFlags; }

protected:
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    HBRUSH OnReflectedCtlColor(HDC dc, UINT colorType) override { return CtlColor(dc, colorType); }

private:
    bool IsSignedMode() const noexcept { return m_inputFlags == kSignedMode; }

    std::int64_t m_rangeMinimum = 0;
    std::int64_t m_rangeMaximum = 0;
    std::int32_t m_minimumLength = -1;
    std::int32_t m_maximumLength = -1;
    std::uint32_t m_inputFlags = kNoFilter;
    bool m_controlDown = false;
    winui::UniqueBrush m_background;
};

}  // namespace qnu
