// The page's key-value store files: named JSON objects in the data folder, kept in memory
// once loaded and written through (whole file, atomically) on every change. The folder is
// created readable by the user only, and so are new store files.
#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "domain/common/json.hpp"
#include "domain/common/result.hpp"

namespace orlesk::bridge {

class KeyValueStores {
 public:
  explicit KeyValueStores(std::filesystem::path folder);

  // Runs one operation (load, get, set, has, delete, keys, values, entries, length, clear,
  // reset, reload, save) with its arguments {"store", "key", "value"}. Thread-safe: operations
  // run one at a time. Answers the operation's result (null for those without one) or an
  // error text.
  Result<Json> run(std::string_view op, const Json& args);

 private:
  struct Store {
    Json entries = Json::object();
    // Set when the file could not be read and could not be copied aside either: the store
    // then refuses every operation rather than overwrite what it could not save.
    std::optional<std::string> broken;
  };

  Store load_file(const std::string& name) const;
  Status write(const std::string& name, const Store& store);

  std::filesystem::path folder_;
  std::mutex mutex_;
  std::map<std::string, Store, std::less<>> stores_;
};

// A store name is a plain file name: letters, digits, '.', '_' and '-', not "." or "..".
bool valid_store_name(std::string_view name);

// The longest store name: the file's own name, its temporary name while it is saved and the
// name of a damaged copy kept aside (".corrupt-YYYYMMDDTHHMMSSZ-NNNN") must all fit the
// 255 bytes a file name may have.
inline constexpr std::size_t kMaxStoreNameBytes = 255 - 30;

}  // namespace orlesk::bridge
