/*
 * Simulates a printer at the far end of a byte transport: written bytes are gathered into blocks,
 * sorted by content, answered and applied to settings, logos or stored data. BeginBlock opens a
 * framed block, Take adds to it and Ask closes it with an answer; without Ask, the next BeginBlock
 * or a flushing reader closes it unanswered. Every block ends in CompleteLocked, where a scripted
 * rule or the default judgement decides the reply, ApplyLocked makes the change, and an applied
 * block may start a planned restart. Shared state is guarded by m_mutex, which methods ending in
 * Locked expect to be held.
 */
#include "printer_model.h"

#include <algorithm>
#include <cstring>

#include <picojson.h>

#include "device/device_bytes.h"
#include "device/json_parse.h"
#include "json_path.h"
#include "platform/bytes.h"
#include "platform/clock.h"

namespace qnu::sim {
namespace {

constexpr std::uint8_t kFramePrefix[] = {0x1D, 0x38, 0x49};
constexpr std::uint8_t kJsonFunction = 0x32;
constexpr std::uint8_t kParamJson = 0x00;
// Three prefix bytes, a four-byte length, the function and the parameter.
constexpr std::size_t kFrameHeader = 9;
constexpr std::uint8_t kShortPrefix[] = {0x1D, 0x28, 0x49};
constexpr std::uint8_t kImageFunction = 0x34;
// The same layout with a two-byte length.
constexpr std::size_t kShortHeader = 7;

// Compares millisecond times that wrap at 32 bits: for a = 5 and b = 0xFFFFFFFB the difference is
// 10, so a is later. This holds while the two lie less than 2^31 ms apart; equal times are not
// later.
bool Later(std::uint32_t a, std::uint32_t b) {
    return static_cast<std::int32_t>(a - b) > 0;
}

bool Equals(const ByteString& b, const ByteString& fixed) {
    return b == fixed;
}

// The 9-byte long-form header with function 0x32 and a length that matches.
bool IsJsonCommand(const ByteString& b) {
    if (b.size() < kFrameHeader || std::memcmp(b.data(), kFramePrefix, 3) != 0) return false;
    const std::uint32_t length = platform::LoadLe32(b.data() + 3);
    // The length counts function, parameter and text but not the first 7 bytes: 10 bytes of text
    // make a 19-byte command with length 12.
    return length == b.size() - 7 && b[7] == kJsonFunction && b[8] == kParamJson;
}

// The pieces of a settings image, joined; nullopt when `b` is not one (every
// byte must belong to a short frame with function 0x34 and parameter 0x00).
std::optional<std::string> ImageText(const ByteString& b) {
    std::string text;
    std::size_t at = 0;
    while (at < b.size()) {
        if (b.size() - at < kShortHeader || std::memcmp(b.data() + at, kShortPrefix, 3) != 0)
            return std::nullopt;
        const std::size_t length = platform::LoadLe16(b.data() + at + 3);
        // Testing for a length below 2 first keeps length - 2 from wrapping. Length 12 means 10
        // bytes of text, so the next frame starts 17 bytes further on.
        if (length < 2 || b[at + 5] != kImageFunction || b[at + 6] != 0x00 ||
            length - 2 > b.size() - at - kShortHeader) {
            return std::nullopt;
        }
        text.append(reinterpret_cast<const char*>(b.data()) + at + kShortHeader, length - 2);
        at += kShortHeader + length - 2;
    }
    if (text.empty()) return std::nullopt;
    return text;
}

// A settings command or image with faulty framing is not rejected here but falls through to
// Opaque. Whether the JSON inside parses is judged later, in DefaultAnswerLocked.
BlockClass Classify(const ByteString& b) {
    if (Equals(b, device::ErrorLogPreamble())) return BlockClass::ErrorLogPreamble;
    if (Equals(b, device::ErrorLogRequest())) return BlockClass::ErrorLogRequest;
    if (Equals(b, device::AcknowledgeByte())) return BlockClass::Acknowledge;
    if (IsJsonCommand(b)) return BlockClass::JsonSettings;
    if (ImageText(b)) return BlockClass::SettingsImage;
    if (b.size() >= 3 && b[0] == 0x1D && (b[1] == 0x28 || b[1] == 0x38) && b[2] == 0x4C)
        return BlockClass::LogoData;
    if (b.size() >= 2 && b[0] == 0x1C && b[1] == 0x71) return BlockClass::LogoData;
    return BlockClass::Opaque;
}

// Folds every failure into nullopt: text that does not parse, a root that is not an object, and
// exceptions.
std::optional<picojson::object> ParseObject(std::string_view text) {
    try {
        picojson::value v;
        if (!device::ParseJsonValue(text, v) || !v.is<picojson::object>()) return std::nullopt;
        return v.get<picojson::object>();
    } catch (...) {
        return std::nullopt;
    }
}

std::string Serialize(const picojson::object& o) {
    return picojson::value(o).serialize();
}

// Needs a frame that IsJsonCommand accepted, since a shorter one would make the size wrap. The
// view points into the frame and must not outlive it.
std::string_view JsonText(const ByteString& frame) {
    return std::string_view(reinterpret_cast<const char*>(frame.data()) + kFrameHeader,
                            frame.size() - kFrameHeader);
}

// The object that holds the last name of `path`, when it is there.
picojson::object* ParentOf(picojson::object& root, const std::string& path, std::string* last) {
    picojson::object* current = &root;
    std::size_t from = 0;
    for (;;) {
        const std::size_t slash = path.find('/', from);
        if (slash == std::string::npos) {
            *last = path.substr(from);
            // The last name itself need not exist: a/b/c gives the object at a/b and sets last to
            // c.
            return last->empty() ? nullptr : current;
        }
        const std::string name = path.substr(from, slash - from);
        if (name.empty()) return nullptr;
        auto it = current->find(name);
        if (it == current->end() || !it->second.is<picojson::object>()) return nullptr;
        current = &it->second.get<picojson::object>();
        from = slash + 1;
    }
}

// A value given on the command line: JSON when it parses, else a string.
picojson::value ValueOf(const std::string& text) {
    // Text that parses keeps its JSON type, so digits alone become a number, which SettingValue
    // does not return; quotes inside the text force a string.
    picojson::value v;
    if (!text.empty() && device::ParseJsonValue(text, v)) return v;
    return picojson::value(text);
}

}  // namespace

ByteString ReplyAccepted() {
    return {0x37, 0x5C, 0x30, 0x00};
}
ByteString ReplyAcceptedShort() {
    return {0x37, 0x20, 0x00};
}
ByteString ReplyBusy() {
    return {0x37, 0x5C, 0x31, 0x00};
}
ByteString ReplyRefused() {
    return {0x37, 0x5C, 0x32, 0x00};
}

const char* BlockClassName(BlockClass c) noexcept {
    switch (c) {
        case BlockClass::JsonSettings:
            return "json-settings";
        case BlockClass::SettingsImage:
            return "settings-image";
        case BlockClass::LogoData:
            return "logo";
        case BlockClass::ErrorLogPreamble:
            return "error-log-preamble";
        case BlockClass::ErrorLogRequest:
            return "error-log-request";
        case BlockClass::Acknowledge:
            return "acknowledge";
        case BlockClass::Opaque:
            return "opaque";
    }
    return "?";
}

// Fits reply rules and restart plans alike, since a block is classified before CompleteLocked
// consults either.
std::function<bool(const ReceivedBlock&)> OfClass(BlockClass c) {
    return [c](const ReceivedBlock& b) { return b.cls == c; };
}
std::function<bool(const ReceivedBlock&)> NotOfClass(BlockClass c) {
    return [c](const ReceivedBlock& b) { return b.cls != c; };
}

namespace {

// An image carries no password (sim_documents.h): the printer keeps its own.
void KeepPasswordMembers(const picojson::value& was, picojson::value& image) {
    if (!was.is<picojson::object>() || !image.is<picojson::object>()) return;
    const auto& old = was.get<picojson::object>();
    const auto device = old.find("NwDevInfo");
    if (device == old.end() || !device->second.is<picojson::object>()) return;
    // Indexing adds a null member when the image has no NwDevInfo; the next line turns it into an
    // object so that the kept members have a place.
    picojson::value& target = image.get<picojson::object>()["NwDevInfo"];
    if (target.is<picojson::null>()) target = picojson::value(picojson::object());
    if (!target.is<picojson::object>()) return;
    for (const char* name : kImagePasswordMembers) {
        const auto member = device->second.get<picojson::object>().find(name);
        // Copies only what the image lacks; a member it does carry wins over the old one.
        if (member != device->second.get<picojson::object>().end() && !target.get<picojson::object>().count(name))
            target.get<picojson::object>()[name] = member->second;
    }
}

}  // namespace

std::string DefaultSettingsJson() {
    return R"({"PrinterSpec":{"Product":{"ProductName":"QN-T20VI","TypeName":"QN-T20VI","PrinterFirmVersion":"1.04","SerialNo":"X7QN004512"},"Spec":{"Language":"ANK"}},)"
           R"("Setting":{"Product":{"ModelName":"QN-T20VI"},"NwDevInfo":{"AdminId":"","PasswordAuth":"Disable","OldPassword":"","NewPassword":""},)"
           R"("NwTcpip":{"IpAddress":"192.168.192.168","SubnetMask":"255.255.255.0"},"CertCfg":{"AutoCertUpdate":{"Validity_Select":"Disable"}},)"
           R"("Print":{"Density":"100","Speed":"Level13"}}})";
}

std::string DefaultErrorLog() {
    return R"({"ErrorLog":[{"Code":"0x0105","Item":"Setting/NwTcpip/IpAddress","Message":"invalid value"}]})";
}

PrinterModel::PrinterModel() : m_ownSettings(DefaultSettingsJson()), m_errorLog(DefaultErrorLog()) {}

// Keeps a plain pointer, so the accessor must outlive its use here. A block still open now is
// applied to the new accessor when it completes.
void PrinterModel::UseSettingsOf(SimAccessor& current) {
    std::lock_guard lock(m_mutex);
    m_settings = &current;
}

// --- state -----------------------------------------------------------------

std::string PrinterModel::SettingsJson() const {
    std::lock_guard lock(m_mutex);
    // Reading finishes an open block first, so its changes are included. That also ends the block:
    // later bytes count as a bare write and a later Ask does nothing.
    const_cast<PrinterModel*>(this)->FlushLocked();
    return m_settings->Text();
}

// Does not finish an open block, so that block is applied on top of the new settings later.
bool PrinterModel::SetSettingsJson(const std::string& json) {
    auto parsed = ParseObject(json);
    if (!parsed) return false;
    std::lock_guard lock(m_mutex);
    return m_settings->Replace(json);
}

// SettingsJson does its own locking, so no lock is taken here. A missing path and a value that is
// not a string both give nullopt.
std::optional<std::string> PrinterModel::SettingValue(const std::string& path) const {
    const std::string json = SettingsJson();
    auto root = ParseObject(json);
    if (!root) return std::nullopt;
    const picojson::value* v = FindJsonPath(*root, path);
    if (!v || !v->is<std::string>()) return std::nullopt;
    return v->get<std::string>();
}

bool PrinterModel::SetSettingValue(const std::string& path, const std::string& value) {
    std::lock_guard lock(m_mutex);
    // The open block goes first, so the value set here is not overwritten by bytes sent before it.
    FlushLocked();
    if (path.empty() || path.front() == '/' || path.back() == '/' || path.find("//") != std::string::npos)
        return false;
    m_settings->Put(path, value);
    return true;
}

ByteString PrinterModel::SettingsImage() const {
    return SimPrinterSettingsDocument::FrameCurrentSettings(SettingsJson());
}

void PrinterModel::SetErrorLog(std::string log) {
    std::lock_guard lock(m_mutex);
    m_errorLog = std::move(log);
}

// Passing nullopt switches the check off. With m_takesNewPasswords set, a settings command can
// replace this password later.
void PrinterModel::RequireAdminPassword(std::optional<std::string> password) {
    std::lock_guard lock(m_mutex);
    m_adminPassword = std::move(password);
}

void PrinterModel::IgnoreSetting(std::string path) {
    std::lock_guard lock(m_mutex);
    m_ignored.push_back(std::move(path));
}

// Clamps are applied after ignored paths and in the order added, so the last one for a path wins.
void PrinterModel::ClampSetting(std::string path, std::string value) {
    std::lock_guard lock(m_mutex);
    m_clamped.emplace_back(std::move(path), std::move(value));
}

void PrinterModel::TakeNewPasswords(bool take) {
    std::lock_guard lock(m_mutex);
    m_takesNewPasswords = take;
}

std::vector<ByteString> PrinterModel::StoredLogos() const {
    std::lock_guard lock(m_mutex);
    const_cast<PrinterModel*>(this)->FlushLocked();
    return m_logos;
}

std::vector<ByteString> PrinterModel::StoredBlocks() const {
    std::lock_guard lock(m_mutex);
    const_cast<PrinterModel*>(this)->FlushLocked();
    return m_stored;
}

// The Peek methods leave an open block open, so they can be called in the middle of a transfer
// without cutting it short; its changes are not visible yet.
std::string PrinterModel::PeekSettingsJson() const {
    std::lock_guard lock(m_mutex);
    return m_settings->Text();
}

std::vector<ByteString> PrinterModel::PeekStoredLogos() const {
    std::lock_guard lock(m_mutex);
    return m_logos;
}

std::vector<ByteString> PrinterModel::PeekStoredBlocks() const {
    std::lock_guard lock(m_mutex);
    return m_stored;
}

// --- script ------------------------------------------------------------------

void PrinterModel::AddReplyRule(ReplyRule rule) {
    std::lock_guard lock(m_mutex);
    // Order matters: the first matching rule answers, and a rule without a match function fits
    // every block.
    m_rules.push_back(std::move(rule));
}

// A positive count is used up answer by answer: with times 2 the third matching block goes to the
// next rule or the default answer. Zero or less keeps the rule until it is cleared.
void PrinterModel::ReplyTo(BlockClass c, ReplyKind reply, int times, std::uint32_t delayMs) {
    ReplyRule rule;
    rule.match = OfClass(c);
    rule.times = times;
    rule.reply = reply;
    rule.delayMs = delayMs;
    AddReplyRule(std::move(rule));
}

void PrinterModel::ClearReplyRules() {
    std::lock_guard lock(m_mutex);
    m_rules.clear();
}

// There is a single down window, so a new restart replaces the previous one. Restarts are counted
// when scheduled, not when they begin.
void PrinterModel::ScheduleRestart(std::uint32_t atMs, std::uint32_t durationMs) {
    std::lock_guard lock(m_mutex);
    m_downScheduled = true;
    m_downFromMs = atMs;
    m_downForMs = durationMs;
    ++m_restarts;
}

void PrinterModel::RestartNow(std::uint32_t durationMs) {
    ScheduleRestart(platform::NowMs(), durationMs);
}

// Each plan serves once, and only a block that was really applied can trigger it.
void PrinterModel::RestartAfterBlock(std::function<bool(const ReceivedBlock&)> match, std::uint32_t delayMs,
                                     std::uint32_t durationMs) {
    std::lock_guard lock(m_mutex);
    m_restartPlans.push_back({std::move(match), delayMs, durationMs});
}

// Only reports the state; BeginBlock, Take and Ask do not consult it.
bool PrinterModel::IsUpLocked() const {
    if (!m_downScheduled) return true;
    const std::uint32_t now = platform::NowMs();
    if (Later(m_downFromMs, now)) return true;  // not yet begun
    // The window excludes its end: from 1000 for 500 ms means down from 1000 to 1499 and up again
    // at 1500.
    return now - m_downFromMs >= m_downForMs;
}

bool PrinterModel::IsUp() const {
    std::lock_guard lock(m_mutex);
    return IsUpLocked();
}

std::size_t PrinterModel::Restarts() const {
    std::lock_guard lock(m_mutex);
    return m_restarts;
}

// --- record --------------------------------------------------------------------

std::vector<ReceivedBlock> PrinterModel::Received() const {
    std::lock_guard lock(m_mutex);
    return m_record;
}

std::vector<ByteString> PrinterModel::SentBlocks() const {
    std::lock_guard lock(m_mutex);
    std::vector<ByteString> out;
    for (const auto& b : m_record) {
        // Leaves out bare writes. A block that is still open is included with the bytes it has so
        // far.
        if (b.framed) out.push_back(b.bytes);
    }
    return out;
}

void PrinterModel::Flush() {
    std::lock_guard lock(m_mutex);
    FlushLocked();
}

void PrinterModel::ClearRecord() {
    std::lock_guard lock(m_mutex);
    // An open block is the last entry of m_record, and Take and Ask reach it through back(); it
    // must be closed before the record is emptied. Block indexes then start at 0 again.
    FlushLocked();
    m_record.clear();
}

// --- transport -------------------------------------------------------------------

void PrinterModel::BeginBlock() {
    std::lock_guard lock(m_mutex);
    FlushLocked();
    // Drops an answer nobody fetched, which would otherwise be read as the answer to the new
    // block.
    m_answer.clear();
    ReceivedBlock block;
    block.index = m_record.size();
    block.framed = true;
    block.lastByteMs = platform::NowMs();
    m_record.push_back(std::move(block));
    m_open = true;
}

void PrinterModel::Take(const void* data, std::size_t count) {
    std::lock_guard lock(m_mutex);
    // Inside an open block the bytes only pile up; they are classified when it closes, so one
    // command may arrive in several writes.
    if (m_open) {
        (void)m_record.back().bytes.append(data, count);
        m_record.back().lastByteMs = platform::NowMs();
        return;
    }
    ReceivedBlock block;
    block.index = m_record.size();
    block.lastByteMs = platform::NowMs();
    (void)block.bytes.append(data, count);
    m_record.push_back(std::move(block));
    // A bare write is a command of its own; the error-log request is answered at once.
    ReceivedBlock& stored = m_record.back();
    stored.cls = Classify(stored.bytes);
    // Other bare writes complete unasked, which leaves m_answer alone: an acknowledge byte does
    // not discard an answer still being read.
    CompleteLocked(stored, stored.cls == BlockClass::ErrorLogRequest);
}

void PrinterModel::Ask() {
    std::lock_guard lock(m_mutex);
    // Without an open block there is nothing to answer, so a second Ask neither repeats the reply
    // nor uses up a rule.
    if (!m_open) return;
    m_open = false;
    ReceivedBlock& block = m_record.back();
    block.cls = Classify(block.bytes);
    CompleteLocked(block, true);
}

std::size_t PrinterModel::AnswerPending(std::uint32_t* readyAtMs) const {
    std::lock_guard lock(m_mutex);
    // The size is reported even before the answer is due, so the caller has to compare this time
    // with the clock. It means nothing when the size is 0.
    if (readyAtMs) *readyAtMs = m_answerReadyMs;
    return m_answer.size();
}

std::size_t PrinterModel::TakeAnswer(void* buffer, std::size_t capacity) {
    std::lock_guard lock(m_mutex);
    // Zero stands both for no answer and for one whose delay has not run out.
    if (m_answer.empty() || Later(m_answerReadyMs, platform::NowMs())) return 0;
    const std::size_t n = std::min(capacity, m_answer.size());
    std::memcpy(buffer, m_answer.data(), n);
    // The unread tail is copied out before m_answer is replaced, so a 4-byte reply read with
    // capacity 3 gives 3 bytes and then 1.
    ByteString rest(m_answer.data() + n, m_answer.size() - n);
    m_answer = std::move(rest);
    return n;
}

// --- processing ---------------------------------------------------------------------

void PrinterModel::FlushLocked() {
    if (!m_open) return;
    m_open = false;
    ReceivedBlock& block = m_record.back();
    block.cls = Classify(block.bytes);
    CompleteLocked(block, false);
}

// Expects a classified block that stays in m_record. Decides the reply and whether to apply, then
// applies, then looks at restart plans, which depend on the result.
void PrinterModel::CompleteLocked(ReceivedBlock& block, bool asked) {
    block.complete = true;
    block.completedMs = platform::NowMs();
    // An empty block therefore uses up no rule either.
    if (block.bytes.empty()) asked = false;  // nothing came: nothing to answer
    bool apply = true;
    ByteString answer;
    std::uint32_t delayMs = 0;
    if (asked) {
        block.answered = true;
        // Match functions run with m_mutex held, so they should look at the block only and not
        // call back into the model.
        auto rule = std::find_if(m_rules.begin(), m_rules.end(),
                                 [&](const ReplyRule& r) { return !r.match || r.match(block); });
        if (rule != m_rules.end()) {
            switch (rule->reply) {
                case ReplyKind::Accept:
                    answer = ReplyAccepted();
                    break;
                case ReplyKind::AcceptShort:
                    answer = ReplyAcceptedShort();
                    break;
                case ReplyKind::Busy:
                    answer = ReplyBusy();
                    break;
                case ReplyKind::Refuse:
                    answer = ReplyRefused();
                    break;
                // The answer stays empty, yet the block counts as answered and the rule is used up
                // as usual.
                case ReplyKind::Silent:
                    break;
                case ReplyKind::Custom:
                    answer = rule->bytes;
                    break;
            }
            const bool accepting = rule->reply == ReplyKind::Accept || rule->reply == ReplyKind::AcceptShort;
            // An explicit apply in the rule wins, so a Busy reply can still change the settings.
            // The default judgement, with its password check, is not run for a block that a rule
            // answers.
            apply = rule->apply.value_or(accepting);
            // A scripted acceptance of a block the printer cannot use still changes nothing.
            delayMs = rule->delayMs;
            // Erasing invalidates the rule, so its reply, apply and delay must be read before
            // this.
            if (rule->times > 0 && --rule->times == 0) m_rules.erase(rule);
        } else {
            answer = DefaultAnswerLocked(block, &apply);
        }
        block.reply = answer;
        m_answer = answer;
        // The delay runs from the last byte, not from Ask: last byte at 1000 and delay 200 make
        // the answer due at 1200, even when asked at 1150.
        m_answerReadyMs = block.lastByteMs + delayMs;
    } else {
        // Only the verdict is used and the reply is dropped. An unasked command with a wrong
        // password still changes nothing, and scripted rules are neither consulted nor used up.
        bool usable = true;
        (void)DefaultAnswerLocked(block, &usable);
        apply = usable;
    }
    if (apply) block.applied = ApplyLocked(block);

    for (auto plan = m_restartPlans.begin(); plan != m_restartPlans.end(); ++plan) {
        // Error-log requests and acknowledges are never applied, so they cannot trigger a plan. At
        // most one plan fires per block, and the loop must stop after erasing it.
        if (block.applied && (!plan->match || plan->match(block))) {
            m_downScheduled = true;
            m_downFromMs = block.completedMs + plan->delayMs;
            m_downForMs = plan->durationMs;
            ++m_restarts;
            m_restartPlans.erase(plan);
            break;
        }
    }
}

// Edits the incoming settings before they are stored, touching only paths that were actually sent.
void PrinterModel::HoldBackLocked(picojson::object& incoming, const picojson::object& current) const {
    std::string last;
    for (const std::string& path : m_ignored) {
        if (!FindJsonPath(incoming, path)) continue;
        picojson::object* parent = ParentOf(incoming, path, &last);
        if (!parent) continue;
        // Puts the present value back in place of the sent one. Where the printer has none, the
        // member is removed so that storing does not add it.
        if (const picojson::value* was = FindJsonPath(current, path))
            (*parent)[last] = *was;
        else
            parent->erase(last);
    }
    for (const auto& [path, value] : m_clamped) {
        if (picojson::value* sent = FindJsonPath(incoming, path)) *sent = ValueOf(value);
    }
}

// Judges a block without changing the model, for asked and unasked blocks alike; apply tells the
// caller whether ApplyLocked should run.
ByteString PrinterModel::DefaultAnswerLocked(const ReceivedBlock& block, bool* apply) const {
    *apply = true;
    switch (block.cls) {
        case BlockClass::ErrorLogRequest:
            *apply = false;
            return ByteString(std::string_view(m_errorLog));
        case BlockClass::ErrorLogPreamble:
        case BlockClass::Acknowledge:
            *apply = false;
            return {};
        case BlockClass::JsonSettings: {
            auto json = ParseObject(JsonText(block.bytes));
            bool ok = json.has_value();
            // With a password set, a command that lacks it, or gives it as something other than a
            // string, is refused like one with the wrong password.
            if (ok && m_adminPassword) {
                const picojson::value* given = FindJsonPath(*json, "Setting/NwCSAuth/Password");
                ok = given && given->is<std::string>() && given->get<std::string>() == *m_adminPassword;
            }
            *apply = ok;
            return ok ? ReplyAccepted() : ReplyRefused();
        }
        case BlockClass::SettingsImage: {
            // No password is looked for here; parsing as a JSON object is enough.
            const auto text = ImageText(block.bytes);
            const bool ok = text && ParseObject(*text).has_value();
            *apply = ok;
            return ok ? ReplyAccepted() : ReplyRefused();
        }
        case BlockClass::LogoData:
        case BlockClass::Opaque:
            return ReplyAccepted();
    }
    return ReplyAccepted();
}

// Returns whether the block took effect, which CompleteLocked records and uses for restart plans.
// It parses again and can still fail after a scripted acceptance.
bool PrinterModel::ApplyLocked(const ReceivedBlock& block) {
    switch (block.cls) {
        case BlockClass::JsonSettings: {
            auto incoming = ParseObject(JsonText(block.bytes));
            if (!incoming) return false;
            auto setting = incoming->find("Setting");
            if (setting != incoming->end() && setting->second.is<picojson::object>()) {
                // Left in, the password would be merged into the stored settings.
                setting->second.get<picojson::object>().erase(
                    "NwCSAuth");  // an authentication, not a setting
            }
            if (!m_ignored.empty() || !m_clamped.empty()) {
                if (auto current = ParseObject(m_settings->Text())) HoldBackLocked(*incoming, *current);
            }
            // A new administrator password it took is the one it asks for from now on.
            if (const picojson::value* next = FindJsonPath(*incoming, "Setting/NwDevInfo/NewPassword");
                m_takesNewPasswords && next && next->is<std::string>() && !next->get<std::string>().empty()) {
                m_adminPassword = next->get<std::string>();
            }
            return m_settings->Merge(Serialize(*incoming));
        }
        case BlockClass::SettingsImage: {
            const auto text = ImageText(block.bytes);
            auto incoming = text ? ParseObject(*text) : std::nullopt;
            auto current = ParseObject(m_settings->Text());
            if (!incoming || !current) return false;
            HoldBackLocked(*incoming, *current);
            auto it = incoming->find("Setting");
            if (it == incoming->end()) return false;
            picojson::value setting = it->second;
            // Must run before the old Setting is overwritten, because the passwords come from
            // there. Other members missing from the image are lost, as Setting is replaced whole
            // and not merged.
            KeepPasswordMembers((*current)["Setting"], setting);
            (*current)["Setting"] = std::move(setting);  // the printer's identity (PrinterSpec) stays its own
            return m_settings->Replace(Serialize(*current));
        }
        case BlockClass::LogoData: {
            const ByteString clear = device::LogoClearCommand();
            // Bytes after the clear command become the only logo: the command plus 20 bytes leaves
            // one logo of 20 bytes, the command alone leaves none. Logo data without it is added
            // to the list.
            if (block.bytes.size() >= clear.size() &&
                std::memcmp(block.bytes.data(), clear.data(), clear.size()) == 0) {
                m_logos.clear();
                if (block.bytes.size() > clear.size()) {
                    m_logos.emplace_back(block.bytes.data() + clear.size(),
                                         block.bytes.size() - clear.size());
                }
            } else {
                m_logos.push_back(block.bytes);
            }
            return true;
        }
        case BlockClass::Opaque:
            // Reporting an empty block as not applied also keeps it from triggering a restart
            // plan.
            if (block.bytes.empty()) return false;
            m_stored.push_back(block.bytes);
            return true;
        case BlockClass::ErrorLogPreamble:
        case BlockClass::ErrorLogRequest:
        case BlockClass::Acknowledge:
            return false;
    }
    return false;
}

}  // namespace qnu::sim
