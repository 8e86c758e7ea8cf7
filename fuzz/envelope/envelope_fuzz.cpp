// Fuzzes the reading of a page's message: for any bytes, reading never throws or crashes,
// and the answer to what was read is one JSON object whose id is the message's own id (when
// it has a usable one) or null.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "hosts/bridge/envelope.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using orlesk::Json;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  orlesk::bridge::IncomingCall call = orlesk::bridge::parse_call(text);
  std::string answer = orlesk::bridge::answer_message(call.id, {.ok = false, .json = "", .error = call.error.value_or("")});
  Json parsed = Json::parse(answer, nullptr, /*allow_exceptions=*/false);
  if (!parsed.is_object() || !parsed.contains("id") || !parsed.contains("err")) std::abort();
  // A well-formed call keeps its id (a string or an integer; a number too large for a double
  // is written as null, as JSON has no infinity).
  Json message = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (message.is_object() && message.contains("id") && (message["id"].is_number_integer() || message["id"].is_string()) &&
      !call.error.has_value() && parsed["id"] != message["id"]) {
    std::abort();
  }
  return 0;
}
