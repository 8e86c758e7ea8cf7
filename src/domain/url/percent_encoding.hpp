// Percent-encoding and -decoding of URL components, byte by byte over UTF-8 text.
#pragma once

#include <string>
#include <string_view>

namespace orlesk::url {

// The encode sets of the URL standard, each a superset of the one before it (except
// kFragment and kSpecialQuery, which branch off kC0Control and kQuery).
enum class EncodeSet {
  kC0Control,     // C0 controls and every byte above 0x7E
  kFragment,      // kC0Control and space " < > `
  kQuery,         // kC0Control and space " # < >
  kSpecialQuery,  // kQuery and '
  kPath,          // kQuery and ? ^ ` { }
  kUserinfo,      // kPath and / : ; = @ [ \ ] |
};

// True when `byte` must be written as %XX in the given set.
bool in_encode_set(unsigned char byte, EncodeSet set);

// Appends `text` to `out`, writing every byte of the set as %XX (upper-case hex).
void percent_encode_into(std::string& out, std::string_view text, EncodeSet set);
std::string percent_encode(std::string_view text, EncodeSet set);

// Replaces each %XX (two hex digits) by its byte; other '%' are kept as they are.
std::string percent_decode(std::string_view text);

}  // namespace orlesk::url
