// Fuzzes the compact JSON writer: for any bytes, the string it writes must be exactly what the
// library's replacing dump writes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "domain/common/json_writer.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  std::string written;
  orlesk::append_json_string(written, text);
  if (written != orlesk::Json(text).dump(-1, ' ', false, orlesk::Json::error_handler_t::replace)) std::abort();
  return 0;
}
