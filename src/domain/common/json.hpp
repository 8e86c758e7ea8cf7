// The JSON type of the whole program: object members keep their insertion (and file) order.
#pragma once

#include <nlohmann/json.hpp>

namespace orlesk {
using Json = nlohmann::ordered_json;
}  // namespace orlesk
