/*
 * Simulates the host's document objects: settings held as a parsed JSON object that is read and
 * edited by slash-separated paths, and byte blocks framed as printer commands. A provider hands
 * out a document by kind, the printer-settings document hands out its current and work accessors,
 * and its MakeCommand frames the current accessor's text, the further settings or text from the
 * caller. Each object guards its state with its own mutex. Most host-facing calls are recorded for
 * a test to read back, and several results can be scripted beforehand. Callers ask for a size with
 * a null buffer and then fetch the bytes, but the methods differ in how they treat a short buffer
 * and a terminator.
 */
#include "sim_documents.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "device/json_parse.h"
#include "json_path.h"

namespace qnu::sim {

// The printer's own format holds no password: its settings image leaves the
// administrator's password members out ("" when there are none to leave out).
std::string WithoutPasswordMembers(std::string_view text) {
    // Text that does not parse, or that lacks Setting/NwDevInfo as nested objects, also gives "",
    // so a caller cannot tell it from text without passwords and should keep its own text in both
    // cases.
    picojson::value root;
    if (!device::ParseJsonValue(text, root) || !root.is<picojson::object>()) return {};
    auto setting = root.get<picojson::object>().find("Setting");
    if (setting == root.get<picojson::object>().end() || !setting->second.is<picojson::object>()) return {};
    auto device = setting->second.get<picojson::object>().find("NwDevInfo");
    if (device == setting->second.get<picojson::object>().end() || !device->second.is<picojson::object>()) return {};
    bool removed = false;
    // The erase stands before the || so that it runs for each name; with removed first, the loop
    // would stop erasing after the first hit.
    for (const char* name : kImagePasswordMembers) removed = device->second.get<picojson::object>().erase(name) > 0 || removed;
    return removed ? root.serialize() : std::string();
}
namespace {

// Turns the host's pointer and length into a view; a null pointer gives an empty view whatever the
// length says, so callers need no null check of their own.
std::string_view View(const char* text, std::uint32_t length) {
    return text ? std::string_view(text, length) : std::string_view();
}

// The names are views into path, so the text behind it must outlive them. "A/B" gives A and B; a
// leading or doubled slash gives an empty name, while a trailing slash gives none, because the
// loop ends once the rest is empty.
std::vector<std::string_view> SplitPath(std::string_view path) {
    std::vector<std::string_view> names;
    while (!path.empty()) {
        const auto slash = path.find('/');
        names.push_back(path.substr(0, slash));
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return names;
}

// Strings come out without quotes, objects and arrays as JSON, and numbers, booleans and null in
// their printed form.
std::string AsText(const picojson::value& v) {
    if (v.is<std::string>()) return v.get<std::string>();
    if (v.is<picojson::object>() || v.is<picojson::array>()) return v.serialize();
    return v.to_str();
}

// Adds `path` as a string, creating the objects on its way. False when it
// exists or something on the way is not an object.
bool Add(picojson::object& root, std::string_view path, std::string_view value) {
    const auto names = SplitPath(path);
    if (names.empty()) return false;
    picojson::object* current = &root;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // An empty name is refused, so "/A" adds nothing.
        if (names[i].empty()) return false;
        const std::string name(names[i]);
        auto it = current->find(name);
        // Only the last name receives the value; the names before it are steps to walk through.
        // For "A/B/C" the first two turns find or create A and B, and the third stores C in B.
        if (i + 1 == names.size()) {
            if (it != current->end()) return false;
            current->emplace(name, picojson::value(std::string(value)));
            return true;
        }
        if (it == current->end()) it = current->emplace(name, picojson::value(picojson::object())).first;
        if (!it->second.is<picojson::object>()) return false;
        current = &it->second.get<picojson::object>();
    }
    return false;
}

// Compact JSON of a document, written from it where it stands (a
// picojson::value around it would be a whole copy first).
std::string Compact(const picojson::object& object) {
    std::string out;
    auto oi = std::back_inserter(out);
    *oi++ = '{';
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (it != object.begin()) *oi++ = ',';
        picojson::serialize_str(it->first, oi);
        *oi++ = ':';
        it->second.serialize(oi);
    }
    *oi++ = '}';
    return out;
}

// out is assigned only after a successful parse to an object, so on failure it keeps what it held.
bool ParseObject(std::string_view json, picojson::object& out) {
    picojson::value v;
    if (!device::ParseJsonValue(json, v) || !v.is<picojson::object>()) return false;
    out = std::move(v.get<picojson::object>());
    return true;
}

// Low byte first: 0x0102 in two bytes is written as 02 01.
void PutLe(ByteString& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// The length field counts the function byte, the zero after it and the data, hence size + 2. Five
// data bytes give the length 07 00 and a frame of 12 bytes. The field is two bytes wide, so size
// may be at most 65533.
ByteString ShortFrame(std::uint8_t function, const std::uint8_t* data, std::size_t size) {
    ByteString frame{0x1D, 0x28, 0x49};
    PutLe(frame, static_cast<std::uint32_t>(size + 2), 2);
    frame.push_back(function);
    frame.push_back(0x00);
    frame.append(data, size);
    return frame;
}

// The two-call protocol of MakeCommand: the length first, then the bytes.
int HandOut(const ByteString& bytes, std::uint8_t* output, std::uint32_t* length) {
    if (!length) return kSimFailed;
    const auto size = static_cast<std::uint32_t>(bytes.size());
    if (!output) {
        *length = size;
        return 1;
    }
    // A short buffer gets no bytes at all, only the size it needs, so the caller can enlarge it
    // and call again.
    if (*length < size) {
        *length = size;
        return host::kDocBufferTooSmall;
    }
    if (size) std::memcpy(output, bytes.data(), size);
    *length = size;
    return 1;
}

}  // namespace

// ---------------------------------------------------------------------------

SimAccessor::SimAccessor(std::string_view json) {
    // Text that is not a JSON object leaves the document empty; the constructor does not report
    // it.
    ParseObject(json, m_json);
}

// Takes no lock itself: callers hold m_mutex, which keeps the order of the records the same as the
// order of the operations.
void SimAccessor::Record(std::string operation, std::string argument, std::uint32_t capacity,
                         bool withBuffer) {
    m_calls.push_back({std::move(operation), std::move(argument), capacity, withBuffer});
}

void SimAccessor::Clear() {
    std::lock_guard lock(m_mutex);
    Record("Clear", "", 0, false);
    m_json.clear();
}

int SimAccessor::Load(const char* text, std::uint32_t length) {
    std::lock_guard lock(m_mutex);
    // The text is held once, as the document it parses to; the record keeps
    // only its length.
    Record("Load", "", length, text != nullptr);
    // A failed load leaves the document empty, so the earlier one can go first.
    m_json.clear();
    return ParseObject(View(text, length), m_json) ? 1 : kSimFailed;
}

// The length is reported before any check, so it is set even when the buffer is missing or too
// small. It leaves out the terminator, which is written only when there is room: a 10-byte text in
// a 10-byte buffer ends without a NUL, in an 11-byte buffer with one.
int SimAccessor::GetText(char* buffer, std::uint32_t capacity, std::uint32_t* length) {
    std::lock_guard lock(m_mutex);
    Record("GetText", "", capacity, buffer != nullptr);
    const std::string text = Compact(m_json);
    const auto size = static_cast<std::uint32_t>(text.size());
    if (length) *length = size;
    if (!buffer) return m_textResult;
    if (capacity < size) return host::kDocBufferTooSmall;
    std::memcpy(buffer, text.data(), size);
    if (capacity > size) buffer[size] = '\0';
    return m_textResult;
}

// The scripted result takes the place of success only: the text and length are still delivered,
// and a buffer that is too small still gives kDocBufferTooSmall.
void SimAccessor::SetTextResult(int result) {
    std::lock_guard lock(m_mutex);
    m_textResult = result;
}

// Unlike GetText, the size here includes the terminating NUL, so the value "300" needs 4 bytes,
// and asking with a null buffer returns kDocBufferTooSmall rather than success. When the path is
// not found, needed stays untouched.
int SimAccessor::GetValue(const char* path, std::uint32_t pathLength, char* buffer, std::uint32_t capacity,
                          std::uint32_t* needed) {
    std::lock_guard lock(m_mutex);
    const std::string_view p = View(path, pathLength);
    Record("GetValue", std::string(p), capacity, buffer != nullptr);
    const picojson::value* v = FindJsonPath(m_json, p);
    if (!v) return kSimNotFound;
    const std::string text = AsText(*v);
    const auto size = static_cast<std::uint32_t>(text.size() + 1);
    if (needed) *needed = size;
    if (!buffer || capacity < size) return host::kDocBufferTooSmall;
    std::memcpy(buffer, text.c_str(), size);
    return 1;
}

// Changes only a value that exists, and the new one is stored as a string whatever type stood
// there: a number 5 set to 6 becomes "6".
int SimAccessor::SetValue(const char* path, std::uint32_t pathLength, const char* value,
                          std::uint32_t valueLength) {
    std::lock_guard lock(m_mutex);
    const std::string_view p = View(path, pathLength);
    Record("SetValue", std::string(p), valueLength, value != nullptr);
    picojson::value* v = FindJsonPath(m_json, p);
    if (!v) return kSimNotFound;
    *v = picojson::value(std::string(View(value, valueLength)));
    return 1;
}

// The counterpart of SetValue: it refuses a path that already exists. That case and a path blocked
// by a non-object both return kSimNotFound.
int SimAccessor::AddValue(const char* path, std::uint32_t pathLength, const char* value,
                          std::uint32_t valueLength) {
    std::lock_guard lock(m_mutex);
    const std::string_view p = View(path, pathLength);
    Record("AddValue", std::string(p), valueLength, value != nullptr);
    return Add(m_json, p, View(value, valueLength)) ? 1 : kSimNotFound;
}

std::string SimAccessor::Text() const {
    std::lock_guard lock(m_mutex);
    return Compact(m_json);
}

// Parses into a local object first, so text that fails to parse leaves the document as it was,
// where Load would have emptied it. Like the other helpers from Text to Erase, it leaves no entry
// in the call record.
bool SimAccessor::Replace(std::string_view json) {
    std::lock_guard lock(m_mutex);
    picojson::object parsed;
    if (!ParseObject(json, parsed)) return false;
    m_json = std::move(parsed);
    return true;
}

namespace {
// Objects present on both sides are merged member by member; anything else, arrays included, is
// replaced by the source. Merging {"a":{"y":2}} into {"a":{"x":1}} gives {"a":{"x":1,"y":2}},
// while {"a":3} would replace the whole object a.
void MergeInto(picojson::object& target, const picojson::object& source) {
    for (const auto& [name, value] : source) {
        auto it = target.find(name);
        if (it != target.end() && it->second.is<picojson::object>() && value.is<picojson::object>()) {
            MergeInto(it->second.get<picojson::object>(), value.get<picojson::object>());
        } else {
            target[name] = value;
        }
    }
}
}  // namespace

bool SimAccessor::Merge(std::string_view json) {
    std::lock_guard lock(m_mutex);
    picojson::object parsed;
    if (!ParseObject(json, parsed)) return false;
    MergeInto(m_json, parsed);
    return true;
}

bool SimAccessor::Has(std::string_view path) const {
    std::lock_guard lock(m_mutex);
    return FindJsonPath(m_json, path) != nullptr;
}

std::string SimAccessor::Value(std::string_view path) const {
    std::lock_guard lock(m_mutex);
    const picojson::value* v = FindJsonPath(m_json, path);
    return v ? AsText(*v) : std::string();
}

// Sets the value whether or not the path exists, creating missing objects on the way; the value is
// stored as a string in both cases.
void SimAccessor::Put(std::string_view path, std::string_view value) {
    std::lock_guard lock(m_mutex);
    if (picojson::value* v = FindJsonPath(m_json, path)) {
        *v = picojson::value(std::string(value));
    } else {
        Add(m_json, path, value);
    }
}

// Removal goes through the object that holds the member: "A/B/C" looks up A/B and erases C there,
// and a path without a slash erases from the root. Emptied parents stay.
bool SimAccessor::Erase(std::string_view path) {
    std::lock_guard lock(m_mutex);
    const auto slash = path.rfind('/');
    picojson::object* owner = &m_json;
    if (slash != std::string_view::npos) {
        picojson::value* parent = FindJsonPath(m_json, path.substr(0, slash));
        if (!parent || !parent->is<picojson::object>()) return false;
        owner = &parent->get<picojson::object>();
    }
    const std::string name(slash == std::string_view::npos ? path : path.substr(slash + 1));
    return owner->erase(name) > 0;
}

// Returns a copy made under the lock, so the caller can go through it while other calls are being
// recorded.
std::vector<DocumentCall> SimAccessor::Calls() const {
    std::lock_guard lock(m_mutex);
    return m_calls;
}

void SimAccessor::ClearCalls() {
    std::lock_guard lock(m_mutex);
    m_calls.clear();
}

// ---------------------------------------------------------------------------

SimPrinterSettingsDocument::SimPrinterSettingsDocument(const PrinterProfile& profile)
    : m_current(profile.settingsJson), m_work("{}"), m_further(profile.furtherSettings) {}

// The accessor handed out is a member of this document, so it is valid only as long as the
// document and must not be deleted by the caller. It is set to null before the checks, so a
// failure never leaves an old pointer behind.
int SimPrinterSettingsDocument::GetAccessor(int index, host::IDocumentAccessor** accessor) {
    std::lock_guard lock(m_mutex);
    m_calls.push_back({"GetAccessor", std::to_string(index), 0, false});
    if (!accessor) return kSimFailed;
    *accessor = nullptr;
    // This check also keeps the index within m_accessorResult, which is read next.
    if (index != host::kAccessorCurrent && index != host::kAccessorWork) return kSimFailed;
    if (m_accessorResult[index] != host::kDocOk) return m_accessorResult[index];
    *accessor = index == host::kAccessorCurrent ? &m_current : &m_work;
    return host::kDocOk;
}

// The bytes are framed anew on both the size call and the fetch. If the settings grow in between,
// say from 100 framed bytes to 110, the fetch returns kDocBufferTooSmall with the new size, and
// the caller has to ask again.
int SimPrinterSettingsDocument::MakeCommand(int code, int, const char* input, std::uint32_t inputLength,
                                            std::uint8_t* output, std::uint32_t* length) {
    ByteString bytes;
    {
        std::lock_guard lock(m_mutex);
        m_calls.push_back({"MakeCommand", std::to_string(code), length ? *length : 0, output != nullptr});
        switch (code) {
            case host::kMakeCurrentSettings:
                break;
            case host::kMakeFurtherSettings:
                bytes = FrameFurtherSettings(m_further);
                break;
            case host::kMakeJsonCommand:
                bytes = FrameJsonCommand(View(input, inputLength));
                break;
            default:
                if (length) *length = 0;
                return kSimFailed;
        }
    }
    // Done after the document's lock is released, because Text takes the accessor's own lock; the
    // two are therefore not held together here.
    if (code == host::kMakeCurrentSettings) bytes = FrameCurrentSettings(m_current.Text());
    return HandOut(bytes, output, length);
}

// The call is counted even when the scripted result is a failure, so the count tells attempts, not
// successes.
int SimPrinterSettingsDocument::PrepareExchange() {
    std::lock_guard lock(m_mutex);
    m_calls.push_back({"PrepareExchange", "", 0, false});
    ++m_prepareCount;
    return m_prepareResult;
}

void SimPrinterSettingsDocument::FinishExchange() {
    std::lock_guard lock(m_mutex);
    m_calls.push_back({"FinishExchange", "", 0, false});
    ++m_finishCount;
}

// This document has no supplementary blocks; the size is set to zero so that a caller reading it
// after the failure finds nothing to fetch.
int SimPrinterSettingsDocument::GetSupplementaryData(int, std::intptr_t, std::intptr_t, std::uint8_t*,
                                                     std::uint32_t* size) {
    if (size) *size = 0;
    return kSimFailed;
}

void SimPrinterSettingsDocument::SetFurtherSettings(ByteString bytes) {
    std::lock_guard lock(m_mutex);
    m_further = std::move(bytes);
}

void SimPrinterSettingsDocument::SetAccessorResult(int index, int result) {
    std::lock_guard lock(m_mutex);
    // Other indexes are ignored, as the array has a slot only for these two accessors.
    if (index == 0 || index == 1) m_accessorResult[index] = result;
}

void SimPrinterSettingsDocument::SetPrepareExchangeResult(int result) {
    std::lock_guard lock(m_mutex);
    m_prepareResult = result;
}

int SimPrinterSettingsDocument::PrepareExchangeCount() const {
    std::lock_guard lock(m_mutex);
    return m_prepareCount;
}

int SimPrinterSettingsDocument::FinishExchangeCount() const {
    std::lock_guard lock(m_mutex);
    return m_finishCount;
}

std::vector<DocumentCall> SimPrinterSettingsDocument::Calls() const {
    std::lock_guard lock(m_mutex);
    return m_calls;
}

ByteString SimPrinterSettingsDocument::FrameCurrentSettings(std::string_view text) {
    const std::string withoutPasswords = WithoutPasswordMembers(text);
    // json may point into withoutPasswords, so that string has to live until the frames are built.
    // An empty result means nothing was removed, and the text is then framed exactly as given.
    const std::string_view json = withoutPasswords.empty() ? text : std::string_view(withoutPasswords);
    ByteString out;
    const auto* data = reinterpret_cast<const std::uint8_t*>(json.data());
    // Each chunk becomes a frame of its own, since the length field of a short frame is small. A
    // text of two chunks and 10 bytes gives three frames, the last with 10 data bytes. Cuts fall
    // at byte positions, even inside a name or value, so a receiver must join the data before
    // parsing it. Empty text gives no frame.
    for (std::size_t at = 0; at < json.size(); at += kSettingsChunk) {
        out.append(ShortFrame(0x34, data + at, std::min(kSettingsChunk, json.size() - at)));
    }
    return out;
}

// One frame without chunking, so the bytes must fit the two-byte length; empty bytes still give a
// frame, with length 2.
ByteString SimPrinterSettingsDocument::FrameFurtherSettings(const ByteString& bytes) {
    return ShortFrame(0x35, bytes.data(), bytes.size());
}

// The length here takes four bytes, so the text goes out whole in one frame. For 300 bytes of text
// the length is 302, written as 2E 01 00 00.
ByteString SimPrinterSettingsDocument::FrameJsonCommand(std::string_view text) {
    ByteString frame{0x1D, 0x38, 0x49};
    PutLe(frame, static_cast<std::uint32_t>(text.size() + 2), 4);
    frame.push_back(0x32);
    frame.push_back(0x00);
    frame.append(text);
    return frame;
}

// ---------------------------------------------------------------------------

SimSupplementaryDocument::SimSupplementaryDocument(const PrinterProfile& profile)
    : m_blocks{profile.supplementary1, profile.supplementary2} {}

// There is no JSON behind this document, so no accessor exists; the null pointer and the failure
// say so together.
int SimSupplementaryDocument::GetAccessor(int, host::IDocumentAccessor** accessor) {
    if (accessor) *accessor = nullptr;
    return kSimFailed;
}

int SimSupplementaryDocument::MakeCommand(int, int, const char*, std::uint32_t, std::uint8_t*,
                                          std::uint32_t* length) {
    if (length) *length = 0;
    return kSimFailed;
}

// Blocks are numbered from 1, so which 1 and 2 map to slots 0 and 1. The call is recorded before
// the arguments are checked, so refused calls show up in Calls as well.
int SimSupplementaryDocument::GetSupplementaryData(int which, std::intptr_t, std::intptr_t,
                                                   std::uint8_t* buffer, std::uint32_t* size) {
    std::lock_guard lock(m_mutex);
    m_calls.push_back({"GetSupplementaryData", std::to_string(which), size ? *size : 0, buffer != nullptr});
    if (!size) return kSimFailed;
    if (which != 1 && which != 2) {
        *size = 0;
        return kSimFailed;
    }
    const ByteString& block = m_blocks[which - 1];
    const auto total = static_cast<std::uint32_t>(block.size());
    if (!buffer) {
        *size = total;
        return 1;
    }
    // A short buffer is not an error here, unlike in MakeCommand: a 100-byte block read with size
    // 40 copies the first 40 bytes, sets size to 40 and returns 1. Only the size call with a null
    // buffer tells the full length.
    const std::uint32_t count = std::min(*size, total);
    if (count) std::memcpy(buffer, block.data(), count);
    *size = count;
    return 1;
}

// Replaces what later reads return; numbers other than 1 and 2 are ignored.
void SimSupplementaryDocument::SetBlock(int which, ByteString bytes) {
    std::lock_guard lock(m_mutex);
    if (which == 1 || which == 2) m_blocks[which - 1] = std::move(bytes);
}

std::vector<DocumentCall> SimSupplementaryDocument::Calls() const {
    std::lock_guard lock(m_mutex);
    return m_calls;
}

// ---------------------------------------------------------------------------

SimDocumentProvider::SimDocumentProvider(host::IHostDocument* printerSettings,
                                         host::IHostDocument* supplementary)
    : m_documents{printerSettings, supplementary} {}

namespace {
// Maps a document kind to its index in the provider's arrays; -1 marks an unknown kind, and
// callers must test for it before indexing.
int Slot(int kind) {
    return kind == host::kDocumentPrinterSettings ? 0 : kind == host::kDocumentSupplementary ? 1 : -1;
}
}  // namespace

// Success is 0 here, while the data calls of the documents return 1. The provider keeps plain
// pointers, so the documents must outlive their use through it.
int SimDocumentProvider::GetDocument(int kind, host::IHostDocument** document) {
    std::lock_guard lock(m_mutex);
    if (!document) return kSimFailed;
    *document = nullptr;
    const int slot = Slot(kind);
    // The slot test comes first because the other two index with it. A document passed as null to
    // the constructor counts as unavailable.
    if (slot < 0 || !m_available[slot] || !m_documents[slot]) return kSimFailed;
    *document = m_documents[slot];
    return 0;
}

// Only counts: the document stays in place and can be fetched again, and a release without an
// earlier GetDocument is counted too.
void SimDocumentProvider::ReleaseDocument(int kind) {
    std::lock_guard lock(m_mutex);
    const int slot = Slot(kind);
    if (slot >= 0) ++m_released[slot];
}

// Hides the document from GetDocument but keeps its pointer, so setting it available again brings
// the same one back. Pointers already handed out are not affected.
void SimDocumentProvider::SetAvailable(int kind, bool available) {
    std::lock_guard lock(m_mutex);
    const int slot = Slot(kind);
    if (slot >= 0) m_available[slot] = available;
}

int SimDocumentProvider::ReleaseCount(int kind) const {
    std::lock_guard lock(m_mutex);
    const int slot = Slot(kind);
    return slot >= 0 ? m_released[slot] : 0;
}

}  // namespace qnu::sim
