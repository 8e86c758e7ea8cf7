// The JSON type of the whole program: object members keep their insertion (and file) order.
#pragma once

#include <optional>

#include <nlohmann/json.hpp>

namespace orlesk {

using Json = nlohmann::ordered_json;

// An absent optional value is JSON null.
template <class T>
Json optional_json(const std::optional<T>& value) {
  return value ? Json(*value) : Json(nullptr);
}

}  // namespace orlesk
