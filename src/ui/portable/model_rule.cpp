#include "ui/portable/model_rule.h"

namespace qnu::ui {
namespace {

constexpr std::u16string_view kMainFamily = u"QN-";

bool Contains(std::u16string_view text, std::u16string_view part) noexcept {
    return text.find(part) != std::u16string_view::npos;
}

bool IsOtherFamily(std::u16string_view model) noexcept {
    return Contains(model, u"KS-") || Contains(model, u"WR-") || Contains(model, u"KS/WR");
}

int LetterValue(char16_t c) noexcept {
    switch (c) {
        case u'I':
        case u'i':
            return 1;
        case u'V':
        case u'v':
            return 5;
        case u'X':
        case u'x':
            return 10;
        default:
            return 0;
    }
}

// The parts of a main-family name after "QN-": series letter, model number,
// suffix, generation and the rest.
struct ModelName {
    std::u16string_view series;  // the first character, or empty
    std::int64_t number = 0;
    std::u16string_view suffix;
    RomanReading generation;
};

ModelName Parse(std::u16string_view text) noexcept {
    ModelName m;
    std::size_t i = 0;
    if (!text.empty()) {
        m.series = text.substr(0, 1);
        i = 1;
    }
    constexpr std::int64_t kNumberCap = 1'000'000'000'000;  // a longer number is read as this
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i)
        if (m.number < kNumberCap) m.number = m.number * 10 + (text[i] - u'0');
    const std::size_t suffixStart = i;
    while (i < text.size() && text[i] != u' ' && text[i] != u'I' && text[i] != u'V' && text[i] != u'X') ++i;
    m.suffix = text.substr(suffixStart, i - suffixStart);
    m.generation = ReadRomanNumeral(text.substr(i));
    return m;
}

bool StartsWithDash(std::u16string_view text) noexcept {
    return !text.empty() && text.front() == u'-';
}

}  // namespace

RomanReading ReadRomanNumeral(std::u16string_view text) noexcept {
    std::int64_t total = 0;
    std::int64_t previousRun = 5000;
    std::int64_t previousLetter = 5000;
    std::size_t i = 0;
    while (i < text.size()) {
        const int letter = LetterValue(text[i]);
        if (letter == 0) break;
        std::size_t end = i + 1;
        while (end < text.size() && LetterValue(text[end]) == letter) ++end;
        const std::int64_t run = letter * static_cast<std::int64_t>(end - i);
        // A larger run after a repeated letter (IIV) ends the numeral; the rest
        // begins at the run's last letter.
        if (run > previousRun && previousLetter < previousRun) {
            i = end - 1;
            break;
        }
        total += run > previousRun ? run - 2 * previousRun : run;  // IV, IX
        previousRun = run;
        previousLetter = letter;
        i = end;
    }
    return {total, text.substr(i)};
}

bool ModelsCompatible(std::u16string_view fileModel, std::u16string_view printerModel) noexcept {
    const std::size_t fileAt = fileModel.find(kMainFamily);
    if (fileAt == std::u16string_view::npos) return IsOtherFamily(fileModel) && IsOtherFamily(printerModel);
    const std::size_t printerAt = printerModel.find(kMainFamily);
    if (printerAt == std::u16string_view::npos) return false;

    const ModelName a = Parse(fileModel.substr(fileAt + kMainFamily.size()));
    const ModelName b = Parse(printerModel.substr(printerAt + kMainFamily.size()));
    if (a.series != b.series) return false;
    // In series J, model numbers 100 apart suit each other.
    if (a.series == u"J" && (a.number - b.number == 100 || b.number - a.number == 100)) return true;
    if (a.number != b.number || a.suffix != b.suffix) return false;
    // A backup of a newer generation goes onto an older one only as a series.
    if (a.generation.value > b.generation.value)
        return Contains(a.generation.rest, u"Series") || Contains(b.generation.rest, u"Series");
    return StartsWithDash(a.generation.rest) == StartsWithDash(b.generation.rest);
}

}  // namespace qnu::ui
