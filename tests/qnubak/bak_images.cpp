/*
 * Builds complete BAK images in memory, so that tests have bytes to compare with or to feed to the
 * tool. Both Build methods start from the same 120-byte header, add their version's table or
 * block, and end with the data area. The CRC covers the data area alone, so header and table can
 * be altered without touching it. Offsets, lengths and CRC are computed unless an optional field
 * overrides them.
 */
#include "bak_images.h"

namespace qnu::test {

namespace {

void Le16(std::string* out, std::size_t at, std::uint32_t v) {
    (*out)[at] = static_cast<char>(v & 0xFF);
    (*out)[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}

void Le32(std::string* out, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) (*out)[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

void AppendLe32(std::string* out, std::uint32_t v) {
    out->append(4, '\0');
    Le32(out, out->size() - 4, v);
}

// Each text replaces as many zeros as it has bytes, so the size stays 120 and the rest of a field
// stays zero. Callers must keep texts within their fields, as a longer one runs into the next.
std::string Header(std::uint16_t dataOffset, std::uint8_t version, const std::string& model,
                   const std::string& firmware, const std::string& date, const std::string& language) {
    std::string h(120, '\0');
    Le16(&h, 0, dataOffset);                   // data offset
    h[2] = static_cast<char>(version);         // format version
    h.replace(4, model.size(), model);         // model name, 30 bytes
    h.replace(36, firmware.size(), firmware);  // firmware, 30 bytes
    h.replace(68, date.size(), date);          // date, 20 bytes
    h.replace(88, language.size(), language);  // language, 30 bytes
    return h;
}

}  // namespace

std::uint32_t BzipCrc(std::string_view data) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char c : data) {
        crc ^= static_cast<std::uint32_t>(c) << 24;
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    return crc ^ 0xFFFFFFFFu;
}

std::string Big(std::size_t size) {
    std::string big(size, '\0');
    // The product alone repeats every 256 bytes; the quotient shifts the pattern, so byte 0 is 0
    // but byte 1024 is 1.
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 31 + i / 1000);
    return big;
}

std::string NestedObjects(std::size_t levels) {
    std::string text;
    text.reserve(levels * 6 + 1);
    for (std::size_t i = 0; i < levels; ++i) text += "{\"a\":";
    text += "1";
    text.append(levels, '}');
    return text;
}

std::string SettingsCommand(std::string_view json) {
    std::string c = "\x1D\x38\x49";
    // The length also counts the two bytes before the JSON: for "{}" it is 4.
    AppendLe32(&c, static_cast<std::uint32_t>(json.size() + 2));
    c += "\x32";
    c.push_back('\0');
    c += json;
    return c;
}

std::string V2File::Build() const {
    std::string data;
    for (const V2Block& b : blocks) data += b.bytes;
    // The table has one entry of 6 bytes per block and one for the end marker, then 4 bytes of
    // CRC. The six golden blocks give 120 + 42 + 4 = 166.
    const std::size_t tableEnd = 120 + 6 * (blocks.size() + 1) + 4;
    std::string image =
        Header(dataOffset.value_or(static_cast<std::uint16_t>(tableEnd)), 2, model, firmware, date, language);
    for (const V2Block& b : blocks) {
        image.push_back(static_cast<char>(b.kind));
        image.push_back(static_cast<char>(b.subId));
        AppendLe32(&image, b.storedLength.value_or(static_cast<std::uint32_t>(b.bytes.size())));
    }
    image.append(6, '\0');  // end marker
    // An empty data area is stored as all ones, whereas BzipCrc of nothing returns 0.
    AppendLe32(&image, crc.value_or(data.empty() ? 0xFFFFFFFFu : BzipCrc(data)));
    return image + data;
}

std::string V1File::Build() const {
    std::string data = logo + settings;
    // The data offset 256 is the header's 120 bytes plus the 136 of the block below.
    std::string image = Header(256, 1, model, firmware, date, language);
    std::string block(136, '\0');
    block[0] = static_cast<char>(logoPresent);
    block[1] = static_cast<char>(settingsPresent);
    Le32(&block, 4, static_cast<std::uint32_t>(logo.size()));
    Le32(&block, 8, static_cast<std::uint32_t>(settings.size()));
    Le32(&block, 16, crc.value_or(BzipCrc(data)));
    return image + block + data;
}

V2File GoldenV2() {
    V2File f;
    f.blocks = {
        {1, 1, std::string(kGoldenLogo), {}},
        {4, 2, SettingsCommand(kGoldenJson), {}},
        {5, 1, "CERT-ONE", {}},
        {5, 1, "CERT-TWO", {}},
        {5, 2, "WEB", {}},
        {6, 1, std::string("\x1D\x28\x49\x01\x00\x31", 6), {}},
    };
    return f;
}

}  // namespace qnu::test
