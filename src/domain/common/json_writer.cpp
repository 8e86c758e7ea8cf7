// JSON text with run-copied strings: eight bytes are tested at once, and only a word holding a
// byte that needs attention is looked at byte by byte.
#include "domain/common/json_writer.hpp"

#include <cstdint>
#include <cstring>

#include "domain/common/utf8.hpp"

namespace orlesk {

namespace {

constexpr std::uint64_t kOnes = 0x0101010101010101ull;
constexpr std::uint64_t kHighBits = 0x8080808080808080ull;

// Whether any byte of `w` is zero (exact for "any", which is all that is asked).
constexpr std::uint64_t any_zero(std::uint64_t w) { return (w - kOnes) & ~w & kHighBits; }

// Whether any of the eight bytes is a control character, a quote, a backslash or not ASCII:
// the bytes a JSON string cannot copy as they are without a closer look.
constexpr bool needs_attention(std::uint64_t w) {
  const std::uint64_t below_space = (w - kOnes * 0x20) & ~w & kHighBits;
  return (below_space | any_zero(w ^ (kOnes * '"')) | any_zero(w ^ (kOnes * '\\')) | (w & kHighBits)) != 0;
}

void append_escape(std::string& out, unsigned char c) {
  switch (c) {
    case '"': out += "\\\""; return;
    case '\\': out += "\\\\"; return;
    case '\b': out += "\\b"; return;
    case '\t': out += "\\t"; return;
    case '\n': out += "\\n"; return;
    case '\f': out += "\\f"; return;
    case '\r': out += "\\r"; return;
    default: {
      static constexpr char kHex[] = "0123456789abcdef";
      out += "\\u00";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
}

std::string library_dump(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

}  // namespace

void append_json_string(std::string& out, std::string_view text) {
  const std::size_t start = out.size();
  out.reserve(start + text.size() + 2);
  out += '"';
  const char* bytes = text.data();
  const std::size_t n = text.size();
  std::size_t copied = 0;  // bytes before this index are already in `out`
  bool rest_is_valid = false;
  std::size_t i = 0;
  while (i < n) {
    if (i + 8 <= n) {
      std::uint64_t word;
      std::memcpy(&word, bytes + i, 8);
      if (!needs_attention(word)) {
        i += 8;
        continue;
      }
    }
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (c >= 0x80) {
      // Everything before the first non-ASCII byte was ASCII, so it starts a character: one
      // check covers the rest. Ill-formed text is rare enough to leave to the library.
      if (!rest_is_valid && !is_valid_utf8(text.substr(i))) {
        out.resize(start);
        out += library_dump(Json(std::string(text)));
        return;
      }
      rest_is_valid = true;
    } else if (c < 0x20 || c == '"' || c == '\\') {
      out.append(bytes + copied, i - copied);
      append_escape(out, c);
      copied = i + 1;
    }
    ++i;
  }
  out.append(bytes + copied, n - copied);
  out += '"';
}

void append_json(std::string& out, const Json& value) {
  switch (value.type()) {
    case Json::value_t::object: {
      out += '{';
      bool first = true;
      for (auto it = value.begin(); it != value.end(); ++it) {
        if (!first) out += ',';
        first = false;
        append_json_string(out, it.key());
        out += ':';
        append_json(out, it.value());
      }
      out += '}';
      return;
    }
    case Json::value_t::array: {
      out += '[';
      bool first = true;
      for (const Json& element : value) {
        if (!first) out += ',';
        first = false;
        append_json(out, element);
      }
      out += ']';
      return;
    }
    case Json::value_t::string:
      append_json_string(out, value.get_ref<const std::string&>());
      return;
    default:
      out += library_dump(value);
  }
}

}  // namespace orlesk
