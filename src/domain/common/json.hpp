// The JSON type of the whole program: object members keep their insertion (and file) order.
#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace orlesk {

using Json = nlohmann::ordered_json;

// An absent optional value is JSON null.
template <class T>
Json optional_json(const std::optional<T>& value) {
  return value ? Json(*value) : Json(nullptr);
}

// The one way JSON leaves the program (answers, events, store files): invalid UTF-8 in a
// string becomes U+FFFD instead of throwing, so writing a value never fails. `indent` as
// nlohmann's dump (-1: one line).
inline std::string json_text(const Json& value, int indent = -1) {
  return value.dump(indent, ' ', false, Json::error_handler_t::replace);
}

}  // namespace orlesk
