// UTF-8 checks, lossy decoding and encoding, shared by every layer. Invalid input never
// fails: each maximal ill-formed subpart becomes one U+FFFD (the Unicode and WHATWG rule).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace orlesk {

// True when `bytes` is well-formed UTF-8 (no overlong forms, surrogates or values above
// U+10FFFF, nothing cut short).
bool is_valid_utf8(std::string_view bytes);

// `bytes` as valid UTF-8, every invalid or incomplete sequence replaced by U+FFFD. Valid
// text comes back unchanged.
std::string utf8_lossy(std::string_view bytes);

// How many bytes at the end of `bytes` begin a well-formed sequence that the end cuts short
// (0 to 3): what a reader of a stream holds back until the next bytes complete it.
std::size_t incomplete_utf8_tail(std::string_view bytes);

// The code points of `bytes`, invalid sequences as U+FFFD.
std::u32string decode_utf8(std::string_view bytes);

// Decodes the character at the start of `bytes`: its code point and length. False when the
// start is not a complete, well-formed sequence.
bool decode_utf8_char(std::string_view bytes, char32_t& code_point, std::size_t& length);

void append_utf8(std::string& out, char32_t code_point);
std::string encode_utf8(std::u32string_view code_points);

}  // namespace orlesk
