// JsonTape: a JSON document held flat, for reading large texts once — the
// printer-settings block of a restore (its common-name check, the password
// step, the data dump). Where CJSONParser holds a tree of heap nodes (a map
// entry and a string per member), the tape is three arrays: fixed-size nodes
// in text order, the bytes of every name and string in one pool, and each
// object's members (in name order) and each array's elements as runs of node
// numbers. A parse makes a handful of allocations, sized from the text first,
// and the document goes at once.
//
// The document is the one CJSONParser::Parse would make, read and written
// the same: picojson's parser takes the text (its syntax, escapes, number
// range and array depth), kMaxJsonNesting bounds it (the text after the
// document too), the root must be an object; members are in byte order of
// their names, and a name met twice keeps the last value. Serialize writes
// CJSONParser::Serialize's bytes.
//
//   JsonTape tape;
//   if (!tape.Parse(text)) ...              // refused, or memory ran out
//   if (tape.HasString("Setting/CertCfg/SelfSignedCertUpdate/CommonName")) ...
//   tape.EmptyMembers(&device::IsSecretName);
//   tape.Serialize(out);
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "qnu/byte_string.h"

namespace qnu::device {

class JsonTextWriter;

class JsonTape {
public:
    // Empties the tape, then parses `text`: true with its document; false,
    // the tape empty, for a text CJSONParser::Parse refuses, a text of
    // 512 MiB or more, or exhausted memory.
    [[nodiscard]] bool Parse(std::string_view text) noexcept;
    // No document, or a root object without members.
    bool Empty() const noexcept;
    // True when the member at `path` (names joined by "/", as CJSONParser's
    // paths) is a string.
    bool HasString(std::string_view path) const noexcept;
    // Every member, at any depth, whose name `picked` picks becomes an empty
    // string, whatever it held; the others are looked into. Exceptions of
    // `picked` pass through, the members before the throwing one emptied.
    void EmptyMembers(bool (*picked)(std::string_view name));
    // CJSONParser::Serialize's compact JSON: 1, or -4 for an empty document,
    // -1 when memory runs out (output cleared either way).
    [[nodiscard]] int Serialize(ByteString& out) const noexcept;
    // The same text in pieces to `put` (see JsonTextWriter): 1, -4 for an
    // empty document (nothing handed on), -1 when memory ran out or `put`
    // refused a piece.
    [[nodiscard]] int Serialize(const std::function<bool(std::string_view piece)>& put) const noexcept;

private:
    enum Kind : std::uint32_t { kNull, kFalse, kTrue, kNumber, kString, kArray, kObject };
    // 16 bytes in every build. A member's name is in the node of its value.
    struct Node {
        std::uint32_t kind : 3;
        std::uint32_t nameLength : 29;
        std::uint32_t nameOffset;
        union {
            double number;
            struct {
                std::uint32_t offset;  // string: into the pool; array, object: into m_runs
                std::uint32_t length;  // bytes, elements or members
            } span;
        };
    };
    class ParseContext;

    std::string_view Name(const Node& node) const noexcept {
        return {m_pool.data() + node.nameOffset, node.nameLength};
    }
    std::string_view Text(const Node& node) const noexcept;
    const Node* Member(const Node& object, std::string_view name) const noexcept;
    void EmptyMembersOf(Node& node, bool (*picked)(std::string_view));
    int WriteDocument(JsonTextWriter& writer) const noexcept;
    void Write(JsonTextWriter& writer, const Node& node) const;

    std::vector<Node> m_nodes;  // m_nodes[0]: the root object
    std::vector<std::uint32_t> m_runs;
    std::vector<char> m_pool;
};

}  // namespace qnu::device
