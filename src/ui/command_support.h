// Small pieces the three commands share: the administrator-password
// containers of the printer-settings document, the system code page, and
// reading one document value.
#pragma once

#include <string>
#include <string_view>

#include "frame/local_resource.h"
#include "host_interface/host_interface.h"

namespace qnu::ui {

// The Base64 form of the salted container of `text` made with the module pass
// phrase; empty when the container cannot be made.
std::string SealPassword(std::string_view text);
// The text inside such a Base64 container; empty when it does not open.
std::string OpenPassword(std::string_view base64);

// True when a kind-4 block of the BAK file at `path` holds an administrator
// password container (a NewPassword or OldPassword that is not empty): its
// restore needs the module pass phrase even without a password check.
bool HoldsPasswordContainers(std::u16string_view path);

// The system (ANSI) code page, as the host keeps typed passwords.
std::u16string SystemCodePageToWide(std::string_view text);
// At most `maxBytes` bytes, never a lead byte without its trail byte.
std::string WideToSystemCodePage(std::u16string_view text, std::size_t maxBytes);

// The value at `path` of the document's current settings; empty when missing.
std::string DocumentText(host::IHostDocument* document, std::string_view path);

// Runs the owner's ILocalResource operations around a dialog it shows.
class LocalResourceScope {
public:
    explicit LocalResourceScope(ILocalResource& owner) : m_owner(owner) { m_owner.LoadLocalResource(); }
    ~LocalResourceScope() { m_owner.FreeLocalResource(); }
    LocalResourceScope(const LocalResourceScope&) = delete;
    LocalResourceScope& operator=(const LocalResourceScope&) = delete;

private:
    ILocalResource& m_owner;
};

}  // namespace qnu::ui
