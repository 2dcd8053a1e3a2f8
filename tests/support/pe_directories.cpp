/*
 * Loads the whole file into memory and follows the PE headers to the export and import tables,
 * collecting the names. Addresses in those tables are relative to the loaded image, so each goes
 * through the section table to become a file offset. A read beyond the file or an address in no
 * section throws, and the single catch turns that into valid == false; names collected before the
 * failure stay in the sets.
 */
#include "support/pe_directories.h"

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

namespace qnu::test {

PeDirectories ReadPeDirectories(const std::wstring& path) {
    PeDirectories result;
    std::ifstream in(std::filesystem::path(path), std::ios::binary);
    const std::vector<char> image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    try {
        auto read = [&](std::size_t at, std::size_t n) {
            // Compares n with the bytes left instead of adding at + n, which could wrap: with a
            // 32-bit size_t, 0xFFFFFFFE + 4 is 2.
            if (at > image.size() || n > image.size() - at) throw std::out_of_range("outside the file");
            std::uint32_t v = 0;
            std::memcpy(&v, image.data() + at, n);
            return v;
        };
        auto u16 = [&](std::size_t at) { return static_cast<std::uint16_t>(read(at, 2)); };
        auto u32 = [&](std::size_t at) { return read(at, 4); };
        auto text = [&](std::size_t at) {
            std::string s;
            // Stops at the NUL or at the end of the image, so an unterminated last name comes out
            // as far as it goes.
            for (std::size_t i = at; i < image.size() && image[i]; ++i) s += image[i];
            return s;
        };
        const std::size_t pe = u32(0x3C);
        if (u32(pe) != 0x00004550u) return result;  // "PE\0\0"
        const std::size_t coff = pe + 4;
        const std::uint16_t sections = u16(coff + 2);
        const std::size_t optional = coff + 20;
        if (u16(optional) != 0x10B) return result;  // PE32
        const std::size_t sectionTable = optional + u16(coff + 16);
        auto offset = [&](std::uint32_t rva) -> std::size_t {
            for (std::uint16_t i = 0; i < sections; ++i) {
                const std::size_t s = sectionTable + 40u * i;
                const std::uint32_t size = u32(s + 8), address = u32(s + 12), raw = u32(s + 20);
                // The first test keeps the subtraction from wrapping. With address 0x1000, size
                // 0x200 and raw 0x400, rva 0x1010 gives offset 0x410.
                if (rva >= address && rva - address < size) return raw + (rva - address);
            }
            throw std::out_of_range("address outside the sections");
        };

        // Data directories 0 (exports) and 1 (imports).
        const std::uint32_t exportRva = u32(optional + 96);
        const std::uint32_t importRva = u32(optional + 104);
        if (exportRva) {
            const std::size_t directory = offset(exportRva);
            const std::uint32_t count = u32(directory + 24);
            const std::size_t names = offset(u32(directory + 32));
            // The name table holds one 4-byte address per name, so functions exported by ordinal
            // alone do not appear.
            for (std::uint32_t i = 0; i < count; ++i) result.exports.insert(text(offset(u32(names + 4 * i))));
        }
        if (importRva) {
            // Import descriptors are 20 bytes each, and one with a zero name address ends the
            // list.
            for (std::size_t d = offset(importRva);; d += 20) {
                const std::uint32_t nameRva = u32(d + 12);
                if (!nameRva) break;
                result.imports.insert(text(offset(nameRva)));
            }
        }
        result.valid = true;
    } catch (const std::exception&) {
        result.valid = false;
    }
    return result;
}

}  // namespace qnu::test
