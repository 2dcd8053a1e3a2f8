/*
 * Builds framed printer commands in m_command: a 3-byte prefix, a little-endian length, a function
 * byte, an optional parameter byte and the data. CDeviceInfoCommand::Build picks the frame form by
 * function byte and Compose appends the frame; GetCommand then copies the buffer out. Build does
 * not clear the buffer, so a second Build on the same object adds its frame after the first.
 */
#include "device/device_command.h"

#include "platform/bytes.h"

namespace qnu::device {
namespace {

constexpr std::uint8_t kShortPrefix[] = {0x1D, 0x28, 0x49};
constexpr std::uint8_t kLongPrefix[] = {0x1D, 0x38, 0x49};

}  // namespace

// The base class has no command of its own: it drops what was built and reports that.
int CBaseCommand::Build(const BuildRequest&) noexcept {
    m_command.clear();
    return kErrNotImplemented;
}

int CBaseCommand::GetCommand(ByteString& command) const noexcept {
    command.clear();
    if (m_command.empty()) return kErrNoCommand;
    if (!command.assign(m_command.data(), m_command.size())) return kErrNoCommand;
    return kCommandBuilt;
}

int CDeviceInfoCommand::Build(const BuildRequest& request) noexcept {
    const std::uint8_t f = request.functionByte;
    if (f < 0x31 || f > 0x36) return kErrCommandNotSupported;
    // 0x32 and 0x33 get the long prefix with a 4-byte length; 0x31 and 0x34 to 0x36 get the short
    // one with 2 bytes.
    const bool longForm = f == 0x32 || f == 0x33;
    return longForm ? Compose(kLongPrefix, sizeof kLongPrefix, 4, f, request)
                    : Compose(kShortPrefix, sizeof kShortPrefix, 2, f, request);
}

int CDeviceInfoCommand::Compose(const std::uint8_t* prefix, std::size_t prefixLength, std::size_t width,
                                std::uint8_t functionByte, const BuildRequest& request) noexcept {
    if (prefixLength == 0) return kErrNoPrefix;
    const bool hasParameter = request.parameterByte != kNoParameter;
    // The length counts the function byte, the parameter byte and the data. A
    // short-form body too long for its 2-byte field is refused rather than
    // framed with a wrong length.
    const std::uint64_t length =
        1 + (hasParameter ? 1 : 0) + std::uint64_t{request.data ? request.data->size() : 0};
    if (length > (width == 2 ? 0xFFFFu : 0xFFFFFFFFu)) return kErrCommandNotSupported;

    // Remembers where this frame begins, both for undoing a partial append and for finding the
    // length field behind earlier frames.
    const std::size_t start = m_command.size();
    const std::uint8_t placeholder[4] = {};
    // The length field is first filled with width zero bytes; the chain stops at the first append
    // that fails.
    const bool appended = m_command.append(prefix, prefixLength) && m_command.append(placeholder, width) &&
                          m_command.push_back(functionByte) &&
                          (!hasParameter || m_command.push_back(request.parameterByte)) &&
                          (!request.data || m_command.append(*request.data));
    if (!appended) {  // out of memory: leave the buffer as it was
        m_command.resize(start);
        return kErrCommandNotSupported;
    }
    // Taken only after the appends, since growing the buffer may move it. In a first frame the
    // field is at offset 3; a parameter byte and 3 data bytes give length 5, stored as 05 00 in
    // the short form.
    std::uint8_t* field = m_command.data() + start + prefixLength;
    if (width == 2)
        platform::StoreLe16(field, static_cast<std::uint16_t>(length));
    else
        platform::StoreLe32(field, static_cast<std::uint32_t>(length));
    return kCommandBuilt;
}

}  // namespace qnu::device
