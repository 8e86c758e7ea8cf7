// Host parsing: IPv4, IPv6, domains (through domain to ASCII) and opaque hosts.
#include "domain/url/host.hpp"

#include <optional>
#include <vector>

#include "domain/common/ascii.hpp"
#include "domain/url/detail/idna.hpp"
#include "domain/url/percent_encoding.hpp"

namespace orlesk::url {
namespace {

// Opaque hosts refuse these code points; domains refuse them plus the extra ones in
// is_forbidden_domain.
bool is_forbidden_host(unsigned char c) {
  switch (c) {
    case 0x00: case 0x09: case 0x0A: case 0x0D: case ' ': case '#': case '/': case ':': case '<':
    case '>': case '?': case '@': case '[': case '\\': case ']': case '^': case '|':
      return true;
    default:
      return false;
  }
}

bool is_forbidden_domain(unsigned char c) { return is_forbidden_host(c) || c <= 0x1F || c == '%' || c == 0x7F; }

// Always at least one part: an empty string gives one empty part, and "a." gives "a" and an empty
// part.
std::vector<std::string_view> split_dots(std::string_view s) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    std::size_t dot = s.find('.', start);
    if (dot == std::string_view::npos) {
      parts.push_back(s.substr(start));
      return parts;
    }
    parts.push_back(s.substr(start, dot - start));
    start = dot + 1;
  }
}

// One IPv4 part; values beyond 2^32 are clamped (they fail later in any case).
std::optional<std::uint64_t> parse_ipv4_number(std::string_view s) {
  if (s.empty()) return std::nullopt;
  // A "0x" prefix means hex and a leading 0 means octal, so "0x7f" is 127 and "010" is 8; "0x"
  // alone leaves no digits and reads as 0.
  int radix = 10;
  if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    s.remove_prefix(2);
    radix = 16;
  } else if (s.size() >= 2 && s[0] == '0') {
    s.remove_prefix(1);
    radix = 8;
  }
  std::uint64_t value = 0;
  for (char c : s) {
    int d;
    if (radix == 16 && ascii::is_hex_digit(c)) d = ascii::hex_value(c);
    else if (radix == 10 && ascii::is_digit(c)) d = c - '0';
    else if (radix == 8 && c >= '0' && c <= '7') d = c - '0';
    else return std::nullopt;
    value = value * radix + d;
    // Clamping keeps the multiplication within 64 bits whatever the number of digits.
    if (value > (std::uint64_t{1} << 40)) value = std::uint64_t{1} << 40;
  }
  return value;
}

Result<std::string> parse_opaque_host(std::string_view input) {
  for (char c : input)
    if (is_forbidden_host(static_cast<unsigned char>(c))) return make_error("invalid host character");
  return percent_encode(input, EncodeSet::kC0Control);
}

}  // namespace

// A trailing dot is dropped first. The domain ends in a number when its last label is all decimal
// digits or parses as an IPv4 part, so "foo.0x10" counts, and so does "foo.09", which then fails
// in parse_ipv4.
bool ends_in_a_number(std::string_view domain) {
  auto parts = split_dots(domain);
  if (parts.back().empty()) {
    if (parts.size() == 1) return false;
    parts.pop_back();
  }
  std::string_view last = parts.back();
  if (!last.empty()) {
    bool digits = true;
    for (char c : last) digits = digits && ascii::is_digit(c);
    if (digits) return true;
  }
  return parse_ipv4_number(last).has_value();
}

Result<std::uint32_t> parse_ipv4(std::string_view input) {
  auto parts = split_dots(input);
  if (parts.back().empty() && parts.size() > 1) parts.pop_back();
  if (parts.size() > 4) return make_error("invalid IPv4 address");
  std::vector<std::uint64_t> numbers;
  for (auto part : parts) {
    auto n = parse_ipv4_number(part);
    if (!n) return make_error("invalid IPv4 address");
    numbers.push_back(*n);
  }
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i)
    if (numbers[i] > 255) return make_error("invalid IPv4 address");
  std::uint64_t limit = std::uint64_t{1} << (8 * (5 - numbers.size()));
  if (numbers.back() >= limit) return make_error("invalid IPv4 address");
  std::uint64_t address = numbers.back();
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) address += numbers[i] << (8 * (3 - i));
  return static_cast<std::uint32_t>(address);
}

// Dotted decimal, most significant byte first.
std::string serialize_ipv4(std::uint32_t address) {
  std::string out;
  for (int shift = 24; shift >= 0; shift -= 8) {
    out += std::to_string((address >> shift) & 0xFF);
    if (shift) out += '.';
  }
  return out;
}

Result<std::array<std::uint16_t, 8>> parse_ipv6(std::string_view in) {
  const Error invalid = make_error("invalid IPv6 address");
  std::array<std::uint16_t, 8> address{};
  int piece = 0;
  int compress = -1;
  std::size_t p = 0;
  auto at = [&](std::size_t i) -> int { return i < in.size() ? static_cast<unsigned char>(in[i]) : -1; };
  // A leading ':' must be part of "::"; compress records the piece index where the zero run
  // begins.
  if (at(p) == ':') {
    if (at(p + 1) != ':') return invalid;
    p += 2;
    compress = ++piece;
  }
  while (at(p) != -1) {
    if (piece == 8) return invalid;
    if (at(p) == ':') {
      if (compress != -1) return invalid;
      ++p;
      compress = ++piece;
      continue;
    }
    unsigned value = 0;
    int length = 0;
    while (length < 4 && at(p) != -1 && ascii::is_hex_digit(static_cast<char>(at(p)))) {
      value = value * 16 + ascii::hex_value(static_cast<char>(at(p)));
      ++p;
      ++length;
    }
    // A '.' after hex digits means the rest is an embedded IPv4 address, and at least two pieces
    // must be left for it. Its digits are reread as decimal, each pair of its four numbers fills
    // one piece, and a leading zero followed by another digit is refused.
    if (at(p) == '.') {
      if (length == 0) return invalid;
      p -= length;
      if (piece > 6) return invalid;
      int numbers_seen = 0;
      while (at(p) != -1) {
        int v4 = -1;
        if (numbers_seen > 0) {
          if (at(p) == '.' && numbers_seen < 4) ++p;
          else return invalid;
        }
        if (at(p) == -1 || !ascii::is_digit(static_cast<char>(at(p)))) return invalid;
        while (at(p) != -1 && ascii::is_digit(static_cast<char>(at(p)))) {
          int number = at(p) - '0';
          if (v4 == -1) v4 = number;
          else if (v4 == 0) return invalid;
          else v4 = v4 * 10 + number;
          if (v4 > 255) return invalid;
          ++p;
        }
        address[piece] = static_cast<std::uint16_t>(address[piece] * 0x100 + v4);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4) ++piece;
      }
      if (numbers_seen != 4) return invalid;
      break;
    } else if (at(p) == ':') {
      ++p;
      if (at(p) == -1) return invalid;
    } else if (at(p) != -1) {
      return invalid;
    }
    address[piece] = static_cast<std::uint16_t>(value);
    ++piece;
  }
  // The pieces after the compression point are moved to the end: for "::1", compress is 1 and
  // piece is 2, and the single swap moves 1 from address[1] to address[7].
  if (compress != -1) {
    int swaps = piece - compress;
    piece = 7;
    while (piece != 0 && swaps > 0) {
      std::swap(address[piece], address[compress + swaps - 1]);
      --piece;
      --swaps;
    }
  } else if (piece != 8) {
    return invalid;
  }
  return address;
}

std::string serialize_ipv6(const std::array<std::uint16_t, 8>& address) {
  // Finds the first longest run of at least two zero pieces; a single zero piece is written as 0,
  // not compressed.
  int compress = -1, best = 1;
  for (int i = 0; i < 8;) {
    if (address[i] != 0) {
      ++i;
      continue;
    }
    int j = i;
    while (j < 8 && address[j] == 0) ++j;
    if (j - i > best) {
      best = j - i;
      compress = i;
    }
    i = j;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  bool ignore0 = false;
  for (int i = 0; i < 8; ++i) {
    if (ignore0 && address[i] == 0) continue;
    ignore0 = false;
    if (compress == i) {
      // Only a run at the start needs both colons; otherwise the previous piece has already
      // written one.
      out += i == 0 ? "::" : ":";
      ignore0 = true;
      continue;
    }
    std::uint16_t v = address[i];
    bool started = false;
    for (int shift = 12; shift >= 0; shift -= 4) {
      int d = (v >> shift) & 0xF;
      // Hex digits without leading zeros, always keeping the last digit so a zero piece is "0".
      if (d || started || shift == 0) {
        out += kHex[d];
        started = true;
      }
    }
    if (i != 7) out += ':';
  }
  return out;
}

// Bracketed input is IPv6, and opaque hosts are only checked and percent-encoded, so an empty
// opaque host is accepted. Other hosts must be non-empty; they are percent-decoded, converted to
// ASCII, checked for forbidden code points, and parsed as IPv4 when they end in a number.
Result<std::string> parse_host(std::string_view input, bool opaque) {
  if (!input.empty() && input.front() == '[') {
    if (input.size() < 2 || input.back() != ']') return make_error("invalid IPv6 address");
    auto address = parse_ipv6(input.substr(1, input.size() - 2));
    if (!address) return address.error();
    return "[" + serialize_ipv6(*address) + "]";
  }
  if (opaque) return parse_opaque_host(input);
  if (input.empty()) return make_error("empty host");
  auto ascii = detail::domain_to_ascii(percent_decode(input));
  if (!ascii) return ascii.error();
  // A domain made only of ignored code points, such as a percent-encoded soft hyphen, maps to the
  // empty string and is refused here.
  if (ascii->empty()) return make_error("empty host");
  for (char c : *ascii)
    if (is_forbidden_domain(static_cast<unsigned char>(c))) return make_error("invalid domain character");
  if (ends_in_a_number(*ascii)) {
    auto v4 = parse_ipv4(*ascii);
    if (!v4) return v4.error();
    return serialize_ipv4(*v4);
  }
  return std::move(ascii).value();
}

}  // namespace orlesk::url
