// The model compatibility rule: whether a backup made on one printer model
// (the file model) suits the connected printer (the printer model), from the
// two names alone. A backup of an older generation of a "QN-" model may go onto
// a newer generation of the same model but not the other way round (unless
// either name is a "Series"); the maker's other families (KS-, WR-, KS/WR) form
// one group. Pure functions; no windows.
#pragma once

#include <cstdint>
#include <string_view>

namespace qnu::ui {

[[nodiscard]] bool ModelsCompatible(std::u16string_view fileModel, std::u16string_view printerModel) noexcept;

// A generation in Roman numerals at the start of `text`: only I, V and X
// count (either case); any other character ends it. An empty numeral is 0.
struct RomanReading {
    std::int64_t value = 0;
    std::u16string_view rest;  // the text after the numeral
};
[[nodiscard]] RomanReading ReadRomanNumeral(std::u16string_view text) noexcept;

}  // namespace qnu::ui
