// Punycode (RFC 3492) and the reduced domain-to-ASCII step of host parsing.
#include "domain/url/detail/idna.hpp"

#include <cstdint>
#include <vector>

#include "domain/common/utf8.hpp"

namespace orlesk::url::detail {
namespace {

// The RFC 3492 Punycode parameters; kMaxInt bounds the intermediate values the overflow checks
// below compare against.
constexpr std::uint32_t kBase = 36, kTMin = 1, kTMax = 26, kSkew = 38, kDamp = 700;
constexpr std::uint32_t kInitialBias = 72, kInitialN = 128;
constexpr std::uint32_t kMaxInt = 0x7FFFFFFF;

// Delta is damped (by 700 after the first insertion, by 2 afterwards) and scaled up by the point
// count. It is then divided by 35 until it is at most 455, with each division adding 36 to the
// bias.
std::uint32_t adapt(std::uint32_t delta, std::uint32_t points, bool first) {
  delta = first ? delta / kDamp : delta / 2;
  delta += delta / points;
  std::uint32_t k = 0;
  while (delta > ((kBase - kTMin) * kTMax) / 2) {
    delta /= kBase - kTMin;
    k += kBase;
  }
  return k + (kBase - kTMin + 1) * delta / (delta + kSkew);
}

// Digits 0..25 are 'a'..'z' and 26..35 are '0'..'9'; decode_digit accepts either letter case.
char encode_digit(std::uint32_t d) { return static_cast<char>(d < 26 ? 'a' + d : '0' + (d - 26)); }

int decode_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0' + 26;
  if (c >= 'a' && c <= 'z') return c - 'a';
  if (c >= 'A' && c <= 'Z') return c - 'A';
  return -1;
}

// Code points that the mapping step removes.
bool is_ignored(char32_t cp) {
  return cp == 0xAD || cp == 0x34F || (cp >= 0x180B && cp <= 0x180D) || cp == 0x180F || cp == 0x200B ||
         cp == 0x2060 || cp == 0x2064 || (cp >= 0xFE00 && cp <= 0xFE0F) || cp == 0xFEFF;
}

// Non-ASCII code points that are valid as they stand: no case or compatibility mapping, no
// combining marks, no right-to-left scripts. Everything else would need the full tables.
bool is_plain_valid(char32_t cp) {
  return cp == 0xDF || (cp >= 0xE0 && cp <= 0xFF && cp != 0xF7) || (cp >= 0x3AC && cp <= 0x3CE) ||
         (cp >= 0x430 && cp <= 0x45F) || (cp >= 0x2600 && cp <= 0x26FF) || (cp >= 0x3041 && cp <= 0x3096) ||
         (cp >= 0x30A1 && cp <= 0x30FA) || (cp >= 0x4E00 && cp <= 0x9FFF) || (cp >= 0xAC00 && cp <= 0xD7A3);
}

bool starts_with_xn(std::u32string_view label) {
  return label.size() >= 4 && (label[0] == 'x' || label[0] == 'X') && (label[1] == 'n' || label[1] == 'N') &&
         label[2] == '-' && label[3] == '-';
}

}  // namespace

std::optional<std::string> punycode_encode(std::u32string_view input) {
  if (input.size() > kMaxPunycodeLabel) return std::nullopt;
  std::string out;
  for (char32_t cp : input)
    if (cp < 0x80) out += static_cast<char>(cp);
  const std::uint32_t basic = static_cast<std::uint32_t>(out.size());
  std::uint32_t handled = basic;
  // Basic code points are copied first, in order, and followed by '-' only when there is at least
  // one.
  if (basic > 0) out += '-';
  std::uint32_t n = kInitialN, delta = 0, bias = kInitialBias;
  // Each pass inserts the smallest code point not yet handled. For "bücher", basic is 5, m is 0xFC
  // and delta becomes (252 - 128) × 6 = 744, then 745 after passing 'b', so 'ü' is written as the
  // digits k, v, a and the result is "bcher-kva".
  while (handled < input.size()) {
    std::uint32_t m = kMaxInt;
    for (char32_t cp : input)
      if (cp >= n && cp < m) m = cp;
    if ((m - n) > (kMaxInt - delta) / (handled + 1)) return std::nullopt;
    delta += (m - n) * (handled + 1);
    n = m;
    for (char32_t cp : input) {
      if (cp < n && ++delta == 0) return std::nullopt;
      if (cp == n) {
        std::uint32_t q = delta;
        for (std::uint32_t k = kBase;; k += kBase) {
          // The threshold is clamped to 1..26 around the bias; with the initial bias of 72, k = 36
          // and 72 give 1 and k = 108 gives 26.
          std::uint32_t t = k <= bias ? kTMin : (k >= bias + kTMax ? kTMax : k - bias);
          if (q < t) break;
          out += encode_digit(t + (q - t) % (kBase - t));
          q = (q - t) / (kBase - t);
        }
        out += encode_digit(q);
        bias = adapt(delta, handled + 1, handled == basic);
        delta = 0;
        ++handled;
      }
    }
    ++delta;
    ++n;
  }
  return out;
}

std::optional<std::u32string> punycode_decode(std::string_view input) {
  if (input.size() > kMaxPunycodeLabel) return std::nullopt;
  std::u32string out;
  // The last '-' separates the basic code points from the encoded deltas; without one, the whole
  // input is deltas.
  std::size_t b = input.rfind('-');
  std::size_t in = 0;
  if (b != std::string_view::npos) {
    for (std::size_t j = 0; j < b; ++j) {
      if (static_cast<unsigned char>(input[j]) >= 0x80) return std::nullopt;
      out += static_cast<char32_t>(input[j]);
    }
    in = b + 1;
  }
  std::uint32_t n = kInitialN, i = 0, bias = kInitialBias;
  while (in < input.size()) {
    std::uint32_t old_i = i, w = 1;
    for (std::uint32_t k = kBase;; k += kBase) {
      if (in >= input.size()) return std::nullopt;
      int digit = decode_digit(input[in++]);
      if (digit < 0) return std::nullopt;
      auto d = static_cast<std::uint32_t>(digit);
      if (d > (kMaxInt - i) / w) return std::nullopt;
      i += d * w;
      std::uint32_t t = k <= bias ? kTMin : (k >= bias + kTMax ? kTMax : k - bias);
      if (d < t) break;
      if (w > kMaxInt / (kBase - t)) return std::nullopt;
      w *= kBase - t;
    }
    // len counts the code point about to be inserted. i / len advances n and the remainder is the
    // insertion position; surrogates and values past U+10FFFF are refused.
    auto len = static_cast<std::uint32_t>(out.size() + 1);
    bias = adapt(i - old_i, len, old_i == 0);
    if (i / len > kMaxInt - n) return std::nullopt;
    n += i / len;
    i %= len;
    if (n > 0x10FFFF || (n >= 0xD800 && n <= 0xDFFF)) return std::nullopt;
    out.insert(out.begin() + i, static_cast<char32_t>(n));
    ++i;
  }
  return out;
}

// Ignored code points are dropped and the ideographic and full-width stops become '.'. Full-width
// ASCII is folded (U+FF21 becomes 'A', then 'a') and upper-case ASCII is lower-cased; any other
// non-ASCII outside is_plain_valid fails the domain.
Result<std::string> domain_to_ascii(std::string_view domain) {
  std::u32string mapped;
  bool ascii = true;
  for (char32_t cp : decode_utf8(domain)) {
    if (is_ignored(cp)) continue;
    if (cp == 0x3002 || cp == 0xFF0E || cp == 0xFF61) cp = '.';
    if (cp >= 0xFF01 && cp <= 0xFF5E) cp -= 0xFEE0;  // full-width ASCII
    if (cp >= 'A' && cp <= 'Z') cp += 'a' - 'A';
    if (cp >= 0x80) {
      if (!is_plain_valid(cp)) return make_error("invalid international domain name");
      ascii = false;
    }
    mapped += cp;
  }
  std::string out;
  std::size_t start = 0;
  // The loop runs once past the last dot, so a trailing dot keeps an empty final label ("a." stays
  // "a.") and an empty domain gives an empty string.
  while (start <= mapped.size()) {
    std::size_t dot = mapped.find(U'.', start);
    if (dot == std::u32string::npos) dot = mapped.size();
    std::u32string_view label(mapped.data() + start, dot - start);
    if (start > 0) out += '.';
    // An "xn--" label must be ASCII throughout and its remainder must decode to at least one
    // non-ASCII code point; the label is then kept as written.
    if (starts_with_xn(label)) {
      std::string text = encode_utf8(label);
      if (!ascii && text.size() != label.size()) return make_error("invalid international domain name");
      if (label.size() > 4) {
        auto decoded = punycode_decode(std::string_view(text).substr(4));
        if (!decoded) return make_error("invalid international domain name");
        bool all_ascii = true;
        for (char32_t cp : *decoded) all_ascii = all_ascii && cp < 0x80;
        if (all_ascii) return make_error("invalid international domain name");
      }
      out += text;
    } else {
      bool label_ascii = true;
      for (char32_t cp : label) label_ascii = label_ascii && cp < 0x80;
      if (label_ascii) {
        out += encode_utf8(label);
      } else {
        auto encoded = punycode_encode(label);
        if (!encoded) return make_error("invalid international domain name");
        out += "xn--" + *encoded;
      }
    }
    start = dot + 1;
  }
  return out;
}

}  // namespace orlesk::url::detail
