/*
 * Parses the whole file up front and hands the result over as a section reader.
 */
#include <memory>

#include "lang/profile_file.h"
#include "lang/section_reader.h"

namespace qnu::lang {

std::unique_ptr<ISectionReader> OpenPlatformSectionReader(std::u16string_view path) {
    return std::make_unique<ProfileFile>(ProfileFile::Load(path));
}

}  // namespace qnu::lang
