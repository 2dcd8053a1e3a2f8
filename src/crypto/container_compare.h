// Whether two password containers hold the same secret. The restore writes
// the administrator password into a new container (a new salt) every time,
// so two containers of one password differ as text; the comparison of a file
// with a printer opens them to tell a changed password from a new salt.
#pragma once

#include <optional>
#include <string_view>

namespace qnu::crypto {

// True when the texts are equal, or both are Base64 containers that open
// with `passPhrase` (the module pass phrase when none is given) to the same
// bytes. False when either does not open: a container that cannot be opened
// counts as changed.
[[nodiscard]] bool SameContainerContents(std::string_view a, std::string_view b,
                                         std::optional<std::string_view> passPhrase = std::nullopt) noexcept;

}  // namespace qnu::crypto
