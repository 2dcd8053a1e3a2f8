#include "core_access.h"

// TODO(qnubak): stand-ins until the encryption and the model rule land.

namespace qnu::qnubak {

bool EncryptWith(std::string_view, const ByteString&, ByteString*) { return false; }
bool DecryptWith(std::string_view, const ByteString&, ByteString*) { return false; }
bool ToBase64(const ByteString&, std::string*) { return false; }
bool FromBase64(std::string_view, ByteString*) { return false; }
bool ModelSuits(std::u16string_view fileModel, std::u16string_view printerModel) {
    return printerModel.substr(0, fileModel.size()) == fileModel;
}

}  // namespace qnu::qnubak
