// Compact JSON text written straight into a string: the same text as
// Json::dump(-1, ' ', false, Json::error_handler_t::replace), but strings are copied in runs
// instead of being escaped byte by byte, which is what terminal output (mostly printable
// ASCII) spends its time on.
#pragma once

#include <string>
#include <string_view>

#include "domain/common/json.hpp"

namespace orlesk {

// Appends `text` as a JSON string literal. Invalid UTF-8 is replaced by U+FFFD exactly as the
// library's replacing dump does.
void append_json_string(std::string& out, std::string_view text);

// Appends `value` as compact JSON text (object members in their order).
void append_json(std::string& out, const Json& value);

}  // namespace orlesk
