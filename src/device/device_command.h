// The builder of the printer's device-information commands: prefix 0x1D 0x28
// 0x49 (short form, 2-byte length) or 0x1D 0x38 0x49 (long form, 4-byte
// length), the length of what follows it, a function byte, an optional
// parameter byte and data. Pure computation; the commands become backup
// blocks or are sent by the restore.
//
//   CDeviceInfoCommand command;
//   if (command.Build({0x32, 0x00, &json}) == kCommandBuilt) command.GetCommand(bytes);
#pragma once

#include <cstdint>

#include "qnu/byte_string.h"

namespace qnu::device {

inline constexpr int kCommandBuilt = 1;
// A function byte outside 0x31..0x36, or a body longer than its length field holds.
inline constexpr int kErrCommandNotSupported = -9995;
inline constexpr int kErrNotImplemented = -9999;
inline constexpr int kErrNoCommand = -6000;  // nothing built
inline constexpr int kErrNoPrefix = -5000;

inline constexpr std::uint8_t kNoParameter = 0xFF;  // parameter byte value that writes none

struct BuildRequest {
    std::uint8_t functionByte = 0;
    std::uint8_t parameterByte = kNoParameter;
    const ByteString* data = nullptr;  // none appends nothing
};

class ICommander {
public:
    virtual ~ICommander() = default;
    [[nodiscard]] virtual int Build(const BuildRequest& request) noexcept = 0;
    // Clears `command`; kErrNoCommand when nothing was built, else a copy of the
    // command buffer and kCommandBuilt.
    [[nodiscard]] virtual int GetCommand(ByteString& command) const noexcept = 0;
};

class CBaseCommand : public ICommander {
public:
    // Empties the command buffer: a plain command builds nothing.
    [[nodiscard]] int Build(const BuildRequest& request) noexcept override;
    [[nodiscard]] int GetCommand(ByteString& command) const noexcept override;

protected:
    ByteString m_command;
};

class CDeviceInfoCommand : public CBaseCommand {
public:
    // Appends the framed command: kCommandBuilt, or kErrCommandNotSupported with
    // the buffer unchanged. The length is written into the frame just appended,
    // so a second Build adds a second whole command.
    [[nodiscard]] int Build(const BuildRequest& request) noexcept override;

private:
    int Compose(const std::uint8_t* prefix, std::size_t prefixLength, std::size_t width,
                std::uint8_t functionByte, const BuildRequest& request) noexcept;
};

}  // namespace qnu::device
