/*
 * Serves one simulated printer over loopback TCP with a single loop that works the printer model,
 * the host connections and a maintenance port. Start loads the stored state into the model and
 * opens the listeners; Run must follow, and it polls, reads, answers and handles restarts until
 * told to stop. Packets from a connection become blocks in the model, completed blocks are logged,
 * and the model's answers go back to the connection that last worked with it. A closed connection
 * keeps its place with fd -1 until the round ends, so references held during the round stay good.
 */
#include "printer_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <picojson.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "crypto/crypto_functions.h"
#include "device/device_bytes.h"
#include "device/json_parse.h"
#include "json_path.h"
#include "platform/clock.h"
#include "tcp_engine_identity.h"
#include "tcp_engine_socket.h"

namespace qnu::printer {
namespace {

// The longest wait of one round, so delayed answers, restarts and the time limit are noticed even
// without traffic.
constexpr int kPollMs = 10;
constexpr double kControlLimitSeconds = 5.0;
constexpr std::size_t kControlLineLimit = 64 * 1024;
constexpr std::uint32_t kAnswerSendLimitMs = 5000;
constexpr std::size_t kReceiveChunk = 256 * 1024;
constexpr std::size_t kHeadBytes = 16;

// The difference is taken as signed so that a clock that wraps still compares rightly: a = 5 and b
// = 0xFFFFFFFB differ by 10, so a is later. This holds while the two are less than 2^31 apart.
bool Later(std::uint32_t a, std::uint32_t b) {
    return static_cast<std::int32_t>(a - b) > 0;
}

std::string Sha256Hex(const ByteString& bytes) {
    ByteString digest;
    if (!crypto::Sha256Bytes(bytes, digest)) return {};
    return sim::wire::ToHex(digest);
}

std::string ReplyName(const ByteString& reply) {
    if (reply.empty()) return "no answer";
    if (reply == sim::ReplyAccepted()) return "accepted";
    if (reply == sim::ReplyAcceptedShort()) return "accepted (short form)";
    if (reply == sim::ReplyBusy()) return "busy / refused";
    if (reply == sim::ReplyRefused()) return "refused";
    return std::to_string(reply.size()) + " bytes";
}

std::optional<picojson::object> ParseObject(const std::string& text) {
    picojson::value v;
    if (!device::ParseJsonValue(text, v) || !v.is<picojson::object>()) return std::nullopt;
    return v.get<picojson::object>();
}

// An empty result means a bad path, since a good one has at least one part: Setting/Print/Speed
// gives three, while an empty path, a leading slash or a//b gives none.
std::vector<std::string> PathParts(const std::string& path) {
    std::vector<std::string> parts;
    std::size_t from = 0;
    for (;;) {
        const std::size_t slash = path.find('/', from);
        parts.push_back(path.substr(from, slash == std::string::npos ? std::string::npos : slash - from));
        if (slash == std::string::npos) break;
        from = slash + 1;
    }
    for (const auto& p : parts)
        if (p.empty()) return {};
    return parts;
}

// Sets a string at `path`, creating the objects on the way (a non-object in
// the way is an error).
bool SetPath(picojson::object& root, const std::string& path, const std::string& value) {
    const auto parts = PathParts(path);
    if (parts.empty()) return false;
    picojson::object* at = &root;
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        picojson::value& next = (*at)[parts[i]];
        if (next.is<picojson::null>()) next = picojson::value(picojson::object());
        if (!next.is<picojson::object>()) return false;
        at = &next.get<picojson::object>();
    }
    (*at)[parts.back()] = picojson::value(value);
    return true;
}

// Accept and AcceptControl loop until accept finds no further caller; on a blocking listener that
// last call would hang the whole server.
void SetNonBlocking(int fd) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}

}  // namespace

// m_state is built from m_options because options has been moved from by then; this relies on
// m_options being declared before m_state.
PrinterServer::PrinterServer(ServerOptions options)
    : m_options(std::move(options)), m_state(m_options.stateFolder) {}

PrinterServer::~PrinterServer() {
    for (auto& c : m_connections)
        if (c->fd >= 0) close(c->fd);
    for (auto& c : m_controls)
        if (c->fd >= 0) close(c->fd);
    if (m_listener >= 0) close(m_listener);
    if (m_controlListener >= 0) close(m_controlListener);
}

double PrinterServer::Seconds() const {
    return static_cast<double>(sim::net::SteadyMs() - m_startMs) / 1000.0;
}

void PrinterServer::Say(const std::string& line) {
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "[%8.3f s] ", Seconds());
    const std::string text = stamp + line;
    m_state.Log(text);
    if (m_options.echo) {
        std::fprintf(stdout, "qnuprinter %s\n", text.c_str());
        std::fflush(stdout);
    }
}

// On success fd is listening and non-blocking, and bound holds the real port, which matters when
// port is 0 and the system picks one. On failure fd is -1 and the reason goes to error, which must
// not be null.
bool PrinterServer::Listen(const std::string& on, std::uint16_t port, int* fd, std::uint16_t* bound,
                           std::string* error) {
    *fd = -1;
    const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) {
        *error = std::string("socket: ") + std::strerror(errno);
        return false;
    }
    const int one = 1;
    // Lets ComeUp bind the same port again while old connections linger in TIME_WAIT.
    setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    const std::string host = on == "localhost" ? "127.0.0.1" : on;
    if (inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1 ||
        bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || listen(s, 16) != 0) {
        *error = "cannot listen on " + host + ":" + std::to_string(port) + ": " + std::strerror(errno);
        // Closed only after the message is built, because close may change errno.
        close(s);
        return false;
    }
    socklen_t length = sizeof address;
    getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
    *bound = ntohs(address.sin_port);
    SetNonBlocking(s);
    *fd = s;
    return true;
}

bool PrinterServer::Start(std::string* error) {
    if (!sim::net::IsLoopbackHost(m_options.host)) {
        *error = "the printer listens on loopback addresses only, not " + m_options.host;
        return false;
    }
    if (m_options.stateFolder.empty()) {
        *error = "no state folder";
        return false;
    }
    if (!m_state.Prepare(error)) return false;
    m_startMs = sim::net::SteadyMs();
    // Start time in milliseconds and the process id, so that block records of different runs in
    // the same folder can be told apart.
    m_run = std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(
                               std::chrono::system_clock::now().time_since_epoch())
                               .count()) +
            "-" + std::to_string(getpid());
    // Before the listeners open, so the first host meets a loaded model.
    Boot();
    // The maintenance port stays on 127.0.0.1, where the control commands look, whatever address the printer has.
    if (!Listen("127.0.0.1", m_options.controlPort, &m_controlListener, &m_controlPort, error)) return false;
    if (!Listen(m_options.host, m_options.port, &m_listener, &m_port, error)) return false;
    if (m_options.downAtStartMs > 0) {
        // The port is bound first even though the printer starts down: GoDown closes the listener,
        // but m_port stays set and ComeUp opens the same port later.
        m_model.RestartNow(m_options.downAtStartMs);
        Say("down for " + std::to_string(m_options.downAtStartMs) + " ms at start: connections are refused");
        GoDown();
    }
    m_state.WriteRunFiles(m_port, m_controlPort, static_cast<long>(getpid()));
    Say("listening on " + m_options.host + ":" + std::to_string(m_port) + " (maintenance port " +
        std::to_string(m_controlPort) + "), model " + m_options.profile.identity.model + ", state " +
        m_state.Folder());
    return true;
}

// Fills the model from the state folder, or from the profile when nothing is stored, by playing
// saved logos and blocks through it as if a host had sent them. The record of this replay is then
// dropped, so LogBlocks neither logs nor counts it.
void PrinterServer::Boot() {
    const std::optional<StoredState> stored = m_state.Load();
    const StoredState state =
        stored ? *stored
               : StoredState{m_options.profile.identity.settingsJson, m_options.profile.identity.logos, {}};
    (void)m_model.SetSettingsJson(state.settingsJson);
    // Logos and kept blocks go back into the model the way they first came.
    const ByteString clear = device::LogoClearCommand();
    for (std::size_t i = 0; i < state.logos.size(); ++i) {
        // Only the first logo is preceded by the clear command; a clear before each would take
        // away the ones replayed before it.
        ByteString block = i == 0 ? clear : ByteString();
        (void)block.append(state.logos[i]);
        m_model.BeginBlock();
        m_model.Take(block.data(), block.size());
    }
    for (const ByteString& block : state.blocks) {
        m_model.BeginBlock();
        m_model.Take(block.data(), block.size());
    }
    m_model.ClearRecord();
    if (!m_options.profile.errorLog.empty()) m_model.SetErrorLog(m_options.profile.errorLog);
    // The scripts only now, so that the replay above consumes none of them.
    for (const sim::ReplyRule& rule : m_options.replyRules) m_model.AddReplyRule(rule);
    for (const RestartSpec& r : m_options.restarts) m_model.RestartAfterBlock(r.match, r.delayMs, r.downMs);
    for (const std::string& path : m_options.ignored) m_model.IgnoreSetting(path);
    for (const auto& [path, value] : m_options.clamped) m_model.ClampSetting(path, value);
    Say(stored ? "state read from the state folder"
               : "state folder empty: profile " + m_options.profile.identity.model);
    // Once this is saved, the next start reads the folder, and settings and logos in the profile
    // no longer count.
    if (!stored) SaveState();
}

void PrinterServer::SaveState() {
    StoredState state{m_model.PeekSettingsJson(), m_model.PeekStoredLogos(), m_model.PeekStoredBlocks()};
    if (!m_state.Save(state)) Say("cannot save the state in " + m_state.Folder());
}

PrinterServer::Connection* PrinterServer::FindConnection(std::uint64_t id) {
    for (auto& c : m_connections)
        if (c->id == id && c->fd >= 0) return c.get();
    return nullptr;
}

// A second call does nothing. The entry is only marked, not erased, because callers still hold the
// reference or are walking the list.
void PrinterServer::CloseConnection(Connection& c, const std::string& why) {
    if (c.fd < 0) return;
    close(c.fd);
    c.fd = -1;
    if (m_modelOpen == c.id) {
        // The host is gone in the middle of a block: the printer completes what it got.
        m_model.Flush();
        m_modelOpen = 0;
        LogBlocks();
    }
    if (c.engine) Say("connection " + std::to_string(c.id) + " closed: " + why);
}

// The open block is completed first and m_modelOpen reset, so closing the connections does not
// flush it again. The state has to be saved here because ComeUp reads the settings back from the
// folder.
void PrinterServer::GoDown() {
    m_up = false;
    if (m_modelOpen) {
        m_model.Flush();
        m_modelOpen = 0;
        LogBlocks();
    }
    for (auto& c : m_connections) CloseConnection(*c, "the printer restarts");
    if (m_listener >= 0) close(m_listener);
    m_listener = -1;
    SaveState();
    Say("restarting: the printer refuses connections until it is up again");
}

void PrinterServer::ComeUp() {
    std::string error;
    // m_port still holds the port of the first start, so hosts find the printer where it was. On
    // failure m_up stays false, which is what makes Run call again.
    if (!Listen(m_options.host, m_port, &m_listener, &m_port, &error)) return;  // tried again on the next round
    m_up = true;
    if (auto stored = m_state.Load()) (void)m_model.SetSettingsJson(stored->settingsJson);
    Say("up again after the restart (settings read back from the state folder); listening on port " +
        std::to_string(m_port));
}

void PrinterServer::Accept() {
    for (;;) {
        sockaddr_in peer{};
        socklen_t length = sizeof peer;
        const int fd = accept(m_listener, reinterpret_cast<sockaddr*>(&peer), &length);
        if (fd < 0) return;
        SetNonBlocking(fd);
        auto c = std::make_unique<Connection>();
        c->fd = fd;
        c->id = m_nextConnection++;
        char text[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &peer.sin_addr, text, sizeof text);
        c->peer = std::string(text) + ":" + std::to_string(ntohs(peer.sin_port));
        m_connections.push_back(std::move(c));
    }
}

void PrinterServer::AcceptControl() {
    for (;;) {
        const int fd = accept(m_controlListener, nullptr, nullptr);
        if (fd < 0) return;
        SetNonBlocking(fd);
        auto c = std::make_unique<ControlConnection>();
        c->fd = fd;
        c->since = Seconds();
        m_controls.push_back(std::move(c));
    }
}

// Reads until nothing is left, then goes back to the loop. A false from HandlePacket means the
// connection has been closed, so reading stops there even if more packets are waiting in the
// reader.
void PrinterServer::Serve(Connection& c) {
    std::string chunk(kReceiveChunk, '\0');
    for (;;) {
        std::size_t got = 0;
        const sim::net::NetResult r = sim::net::Receive(c.fd, chunk.data(), chunk.size(), &got);
        if (r == sim::net::NetResult::Timeout) return;
        if (r != sim::net::NetResult::Ok) {
            CloseConnection(c, "closed by the host");
            return;
        }
        c.reader.Feed(chunk.data(), got);
        while (auto packet = c.reader.Next()) {
            if (!HandlePacket(c, std::move(*packet))) return;
        }
        if (c.reader.Broken()) {
            CloseConnection(c, "a packet longer than the printer takes");
            return;
        }
    }
}

// Returns false when the connection was closed on the way. m_modelOpen is the connection whose
// block is open in the model, 0 for none; m_owner is the one that gets the next answer, set by
// clear, data and ask packets but not by queries.
bool PrinterServer::HandlePacket(Connection& c, sim::wire::Packet packet) {
    using namespace sim::wire;
    const std::string who = "connection " + std::to_string(c.id);
    switch (packet.type) {
        case kPacketClear: {
            if (!c.engine) Say(who + " from " + c.peer + ": the host sends blocks");
            c.engine = true;
            // Counted before the test, so dropAtBlock 3 drops the connection as its third block
            // begins. That block never enters the model, while CloseConnection completes the
            // second if it is still open. m_dropped keeps this to one drop for the whole server.
            ++c.blocksBegun;
            if (m_options.dropAtBlock > 0 && !m_dropped &&
                c.blocksBegun == static_cast<std::uint64_t>(m_options.dropAtBlock)) {
                m_dropped = true;
                Say("fault: dropping " + who + " as its block " + std::to_string(c.blocksBegun) + " begins");
                CloseConnection(c, "dropped by the printer (fault)");
                return false;
            }
            m_model.BeginBlock();
            // One entry for each block begun, in step with the model's record, so LogBlocks can
            // look up by position who sent it.
            m_entryOrigin.emplace_back(c.id, c.blocksBegun);
            ++c.clears;
            m_modelOpen = c.id;
            m_owner = c.id;
            LogBlocks();
            return true;
        }
        case kPacketData: {
            c.engine = true;
            m_owner = c.id;
            if (m_modelOpen == c.id) {
                m_model.Take(packet.payload.data(), packet.payload.size());
                return true;
            }
            if (m_modelOpen) {  // another connection's block: complete it first
                m_model.Flush();
                m_modelOpen = 0;
                LogBlocks();
            }
            // Index 0 marks data that no clear packet announced; blocks begun by one count from 1.
            m_entryOrigin.emplace_back(c.id, 0);
            m_model.Take(packet.payload.data(), packet.payload.size());
            LogBlocks();
            return true;
        }
        case kPacketAsk:
            m_owner = c.id;
            // An ask ends the block, so data that follows without a new clear counts as a bare
            // write. From a connection without an open block it only claims the next answer.
            if (m_modelOpen == c.id) {
                m_model.Ask();
                m_modelOpen = 0;
                LogBlocks();
            }
            return true;
        case kPacketQuery: {
            const std::string name(packet.payload.view());
            std::string reply;
            if (name == kQueryIdentity) {
                // The profile gives the fixed part, while settings and logos come from the model,
                // so that changes by blocks and control commands show.
                sim::PrinterIdentity identity = m_options.profile.identity;
                identity.settingsJson = m_model.PeekSettingsJson();
                identity.logos = m_model.PeekStoredLogos();
                reply = sim::IdentityToJson(identity);
                Say(who + " from " + c.peer + ": query identity, " + std::to_string(reply.size()) + " bytes");
            } else if (name == kQueryStatus) {
                reply = std::string("{\"up\":") + (m_up ? "true" : "false") +
                        ",\"restarts\":" + std::to_string(m_model.Restarts()) + "}";
            } else {
                Say(who + ": unknown query " + name);
            }
            // An unknown query gets an empty reply too, so the asker is not left waiting.
            const ByteString out = EncodePacket(kPacketQueryReply, reply.data(), reply.size());
            if (sim::net::SendAll(c.fd, out.data(), out.size(), kAnswerSendLimitMs) !=
                sim::net::NetResult::Ok)
                CloseConnection(c, "the reply could not be sent");
            return c.fd >= 0;
        }
        default:
            Say(who + ": unknown packet type " + std::to_string(packet.type) + " ignored");
            return true;
    }
}

// Logs and records the completed blocks not yet handled, in order, stopping at the first one still
// open. With nothing newly completed a call changes nothing, so callers need not check first.
void PrinterServer::LogBlocks() {
    const std::vector<sim::ReceivedBlock> record = m_model.Received();
    bool applied = false;
    while (m_logged < record.size() && record[m_logged].complete) {
        const sim::ReceivedBlock& b = record[m_logged];
        const std::pair<std::uint64_t, std::uint64_t> origin =
            m_logged < m_entryOrigin.size() ? m_entryOrigin[m_logged]
                                            : std::pair<std::uint64_t, std::uint64_t>(0, 0);
        BlockRecord r;
        r.run = m_run;
        r.number = ++m_blockNumber;
        r.connection = origin.first;
        r.index = origin.second;
        r.cls = sim::BlockClassName(b.cls);
        r.framed = b.framed;
        r.length = b.bytes.size();
        r.sha256 = Sha256Hex(b.bytes);
        r.head = sim::wire::HexBytes(b.bytes.data(), b.bytes.size(), kHeadBytes);
        r.answered = b.answered;
        r.reply = sim::wire::ToHex(b.reply);
        r.applied = b.applied;
        r.atSeconds = Seconds();
        r.file = m_state.KeepBytes(r.number, b.bytes);
        m_state.Record(r);
        std::string line =
            "block #" + std::to_string(r.number) + " (connection " + std::to_string(r.connection) +
            (r.framed ? ", block " + std::to_string(r.index) : std::string(", bare write")) +
            "): " + std::to_string(r.length) + " bytes, " + r.cls + ", sha256 " + r.sha256.substr(0, 16) +
            ", " + (b.answered ? "answer " + ReplyName(b.reply) : std::string("not asked")) + ", " +
            (b.applied ? "applied" : "not applied");
        Say(line);
        if (b.answered && !b.reply.empty()) m_answerBlock = r.number;
        applied = applied || b.applied;
        ++m_logged;
    }
    // The record and its origins are dropped together, and only when nothing is open: with three
    // entries and the third open, m_logged stays at 2 and the positions must keep matching until
    // it completes.
    if (m_logged == record.size() && !record.empty()) {
        m_model.ClearRecord();
        m_logged = 0;
        m_entryOrigin.clear();
    }
    // One save for the whole batch, however many blocks were applied.
    if (applied) SaveState();
}

// Sends what the model has ready to the connection in m_owner. If that one is gone, the answer
// stays in the model until another connection becomes the owner. The packet also carries the
// owner's clears count.
void PrinterServer::SendAnswers() {
    Connection* owner = FindConnection(m_owner);
    if (!owner) return;
    std::uint32_t readyAt = 0;
    const std::size_t pending = m_model.AnswerPending(&readyAt);
    // An answer is due from readyAt on: with readyAt 1500 it waits at 1200 and goes out at 1500.
    if (pending == 0 || Later(readyAt, platform::NowMs())) return;
    ByteString answer;
    (void)answer.resize(pending);
    const std::size_t n = m_model.TakeAnswer(answer.data(), answer.size());
    (void)answer.resize(n);
    if (n == 0) return;
    const ByteString packet = sim::wire::EncodeAnswer(owner->clears, answer.data(), answer.size());
    if (sim::net::SendAll(owner->fd, packet.data(), packet.size(), kAnswerSendLimitMs) !=
        sim::net::NetResult::Ok) {
        CloseConnection(*owner, "the answer could not be sent");
        return;
    }
    Say("reply to block #" + std::to_string(m_answerBlock) + ": " +
        sim::wire::HexBytes(answer.data(), n, 16) + " (" + ReplyName(answer) + ")");
}

// Handles one request line per connection and then closes it. Text may arrive in pieces over
// several rounds, so it gathers in c.line until a newline comes; Run drops a connection that takes
// longer than five seconds.
void PrinterServer::ServeControl(ControlConnection& c) {
    char buffer[4096];
    for (;;) {
        std::size_t got = 0;
        const sim::net::NetResult r = sim::net::Receive(c.fd, buffer, sizeof buffer, &got);
        if (r == sim::net::NetResult::Timeout) break;
        if (r != sim::net::NetResult::Ok) {
            close(c.fd);
            c.fd = -1;
            return;
        }
        c.line.append(buffer, got);
        if (c.line.size() > kControlLineLimit) {
            close(c.fd);
            c.fd = -1;
            return;
        }
    }
    const std::size_t newline = c.line.find('\n');
    if (newline == std::string::npos) return;
    std::string request = c.line.substr(0, newline);
    if (!request.empty() && request.back() == '\r') request.pop_back();
    const std::string answer = ControlAnswer(request) + "\n";
    (void)sim::net::SendAll(c.fd, answer.data(), answer.size(), kAnswerSendLimitMs);
    close(c.fd);
    c.fd = -1;
}

// The answer begins with ok or error. The verb ends at the first space and the rest is its
// argument, so set Setting/Print/Speed Low has the path Setting/Print/Speed and the value Low;
// spaces inside the value are kept.
std::string PrinterServer::ControlAnswer(const std::string& request) {
    const std::size_t space = request.find(' ');
    const std::string verb = request.substr(0, space);
    const std::string rest = space == std::string::npos ? std::string() : request.substr(space + 1);
    if (verb == "get") {
        auto root = ParseObject(m_model.PeekSettingsJson());
        const picojson::value* v = root ? sim::FindJsonPath(*root, rest) : nullptr;
        if (!v) return "error no value at " + rest;
        return "ok " + (v->is<std::string>() ? v->get<std::string>() : v->serialize());
    }
    if (verb == "set") {
        const std::size_t gap = rest.find(' ');
        if (gap == std::string::npos) return "error set takes PATH VALUE";
        const std::string path = rest.substr(0, gap);
        const std::string value = rest.substr(gap + 1);
        // Works on a parsed copy, so a path that cannot be set leaves the model as it was. The
        // value is stored as a string, even if it looks like a number.
        auto root = ParseObject(m_model.PeekSettingsJson());
        if (!root || !SetPath(*root, path, value)) return "error cannot set " + path;
        if (!m_model.SetSettingsJson(picojson::value(*root).serialize())) return "error cannot set " + path;
        SaveState();
        Say("control: " + path + " set to \"" + value + "\"");
        return "ok";
    }
    if (verb == "settings") return "ok " + m_model.PeekSettingsJson();
    if (verb == "status") {
        return "ok " + std::string(m_up ? "up" : "restarting") + " port=" + std::to_string(m_port) +
               " blocks=" + std::to_string(m_blockNumber) +
               " restarts=" + std::to_string(m_model.Restarts()) +
               " logos=" + std::to_string(m_model.PeekStoredLogos().size());
    }
    if (verb == "restart") {
        char* end = nullptr;
        const unsigned long ms = std::strtoul(rest.c_str(), &end, 10);
        // Text after the number, as in 12x, is refused, and so is more than one hour.
        if (rest.empty() || *end != '\0' || ms > 3600000) return "error restart takes MS (at most 3600000)";
        // This only tells the model; Run sees it down at the start of the next round and calls
        // GoDown, by which time this answer has been sent.
        m_model.RestartNow(static_cast<std::uint32_t>(ms));
        Say("control: restart for " + std::to_string(ms) + " ms");
        return "ok";
    }
    if (verb == "stop") {
        Say("control: stop");
        // Run finishes its round before it looks at this, so the ok still goes out.
        m_stop = true;
        return "ok";
    }
    return "error unknown request " + verb;
}

void PrinterServer::Run() {
    std::vector<pollfd> fds;
    while (!m_stop) {
        if (m_options.timeLimitMs && sim::net::SteadyMs() - m_startMs >= m_options.timeLimitMs) {
            Say("time limit reached");
            break;
        }
        // m_up is what the server last acted on and IsUp what the model says now, so each change
        // calls GoDown or ComeUp; a ComeUp that fails is tried again.
        const bool up = m_model.IsUp();
        if (m_up && !up) GoDown();
        if (!m_up && up) ComeUp();

        // Rebuilt each round in a fixed order: the listener if open, the maintenance listener,
        // hosts, controls. The index at below counts through the same order, so a change here
        // needs one there.
        fds.clear();
        if (m_listener >= 0) fds.push_back({m_listener, POLLIN, 0});
        fds.push_back({m_controlListener, POLLIN, 0});
        for (auto& c : m_connections) fds.push_back({c->fd, POLLIN, 0});
        for (auto& c : m_controls) fds.push_back({c->fd, POLLIN, 0});
        (void)poll(fds.data(), fds.size(), kPollMs);

        std::size_t at = 0;
        if (m_listener >= 0 && (fds[at++].revents & POLLIN)) Accept();
        if (fds[at++].revents & POLLIN) AcceptControl();
        const std::size_t connections = m_connections.size();
        for (std::size_t i = 0; i < connections && at < fds.size(); ++i, ++at) {
            if (fds[at].revents && m_connections[i]->fd >= 0) Serve(*m_connections[i]);
        }
        for (auto& c : m_controls) {
            if (c->fd >= 0) ServeControl(*c);
            if (c->fd >= 0 && Seconds() - c->since > kControlLimitSeconds) {
                close(c->fd);
                c->fd = -1;
            }
        }
        SendAnswers();
        // Closed entries go only now, when no index or reference into the lists is in use any
        // more.
        std::erase_if(m_connections, [](const auto& c) { return c->fd < 0; });
        std::erase_if(m_controls, [](const auto& c) { return c->fd < 0; });
    }
    // A block still open at the end is completed and logged before the final save, so what it
    // changed is in the stored state.
    if (m_modelOpen) {
        m_model.Flush();
        m_modelOpen = 0;
        LogBlocks();
    }
    SaveState();
    Say("stopped");
}

}  // namespace qnu::printer
