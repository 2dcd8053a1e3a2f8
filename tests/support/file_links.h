// Symbolic links for tests, natively and under Wine (where a Windows program
// cannot make one itself: the link is made by the build machine's own "ln",
// and removed by its "rm" so that no Windows call follows it). Real Windows
// gets a symbolic link when the process may make one.
#pragma once

#include <string>
#include <string_view>

namespace qnu::test {

class ScopedLink {
public:
    // A link at `link` to `target` (a file or a folder); check Made().
    ScopedLink(std::u16string_view target, std::u16string_view link);
    ~ScopedLink();
    ScopedLink(const ScopedLink&) = delete;
    ScopedLink& operator=(const ScopedLink&) = delete;
    bool Made() const { return m_made; }

private:
    std::u16string m_link;
    bool m_made = false;
};

}  // namespace qnu::test
