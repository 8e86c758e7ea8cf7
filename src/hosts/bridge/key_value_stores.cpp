// Store files: loading (with unreadable files copied aside), operations, atomic writes.
#include "hosts/bridge/key_value_stores.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <system_error>

#include "adapters/commands/args.hpp"
#include "domain/common/json_limits.hpp"
#include "platform/files.hpp"

namespace orlesk::bridge {

namespace fs = std::filesystem;

// The longest store name plus the suffix of its temporary write name must still fit a 255-byte
// file name.
static_assert(kMaxStoreNameBytes + platform::kWriteTempNameExtra <= 255);

namespace {

// "20261213T134501Z"
std::string utc_stamp() {
  using namespace std::chrono;
  auto now = system_clock::now();
  auto day = floor<days>(now);
  year_month_day date{day};
  // The time of day is what is left after the day's start, so the stamp is in UTC.
  hh_mm_ss time{floor<seconds>(now - day)};
  char text[32];
  // The format gives 16 characters, e.g. 2026-12-13 13:45:01 becomes "20261213T134501Z".
  std::snprintf(text, sizeof text, "%04d%02u%02uT%02d%02d%02dZ", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                static_cast<int>(time.seconds().count()));
  return text;
}

}  // namespace

// Only ASCII letters, digits, '.', '_' and '-' pass, so a name has no path separator and, without
// "." and "..", names a file directly inside the store folder.
bool valid_store_name(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (char c : name) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
              c == '-';
    if (!ok) return false;
  }
  return true;
}

KeyValueStores::KeyValueStores(fs::path folder) : folder_(std::move(folder)) {
  // A write takes milliseconds: a temporary file a minute old belongs to a process that died
  // mid-write, while one of another instance that is saving right now is left alone.
  platform::remove_stale_write_temps(folder_, fs::file_time_type::clock::now() - std::chrono::minutes(1));
}

// A missing file is a new, empty store; it is written only on its first change.
KeyValueStores::Store KeyValueStores::load_file(const std::string& name) const {
  Store store;
  fs::path path = folder_ / name;
  std::error_code ec;
  auto status = fs::status(path, ec);
  // Any status error other than "not found" closes the store, with nothing copied aside.
  if (ec && ec != std::errc::no_such_file_or_directory) {
    store.broken = "The store " + name + " cannot be read: " + ec.message();
    return store;
  }
  if (!fs::exists(status)) return store;  // a new store

  std::string text;
  bool readable = false;
  // A path that is not a regular file is treated as unreadable; its copy below fails, so the store
  // stays closed.
  if (fs::is_regular_file(status)) {
    std::ifstream in(path, std::ios::binary);
    if (in) {
      std::ostringstream buffer;
      buffer << in.rdbuf();
      text = buffer.str();
      readable = !in.bad();
    }
  }
  // A file nested too deeply to parse safely is as unusable as a broken one.
  if (readable && !find_excess_json_depth(text)) {
    // Invalid JSON comes back discarded instead of throwing; valid JSON that is not an object is
    // rejected too.
    Json parsed = Json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (!parsed.is_discarded() && parsed.is_object()) {
      store.entries = std::move(parsed);
      return store;
    }
  }

  // Unreadable or not a JSON object: keep the bytes under a new name before anything can
  // overwrite them, then start empty. If even that fails, the store stays closed.
  fs::path aside = folder_ / (name + ".corrupt-" + utc_stamp());
  // If a copy with this second's stamp exists, "-1", "-2" and so on are appended until a name is
  // free.
  for (int n = 1; fs::exists(aside, ec); ++n) aside = folder_ / (name + ".corrupt-" + utc_stamp() + "-" + std::to_string(n));
  // With copy_options::none the copy fails rather than replace an existing file.
  fs::copy_file(path, aside, fs::copy_options::none, ec);
  // When the copy succeeded, the store starts empty and its next change overwrites the original
  // file.
  if (ec) {
    store.broken = "The store " + name + " cannot be read and cannot be copied aside: " + ec.message();
  }
  return store;
}

// Each write creates the folder if needed and writes the whole store, indented by 2 and ending in
// a newline.
Status KeyValueStores::write(const std::string& name, const Store& store) {
  if (auto created = platform::create_private_folder(folder_); !created) {
    return make_error("Cannot create the data folder " + folder_.string() + ": " + created.error().message,
                      created.error().os_code);
  }
  std::string text = json_text(store.entries, 2) + "\n";
  auto written = platform::write_file_atomic(folder_ / name, text, platform::NewFileAccess::kOwnerOnly);
  if (!written) return make_error("Cannot save the store " + name + ": " + written.error().message, written.error().os_code);
  return {};
}

// The operation, the argument object and the store name are checked before the lock is taken, so a
// bad call waits for no other.
Result<Json> KeyValueStores::run(std::string_view op, const Json& raw_args) {
  try {
    static constexpr std::string_view kOps[] = {"load", "get", "set", "has", "delete", "keys", "values",
                                                "entries", "length", "clear", "reset", "reload", "save"};
    const std::string call = "plugin:store|" + std::string(op);
    if (std::find(std::begin(kOps), std::end(kOps), op) == std::end(kOps)) return make_error(call + " not found");
    if (!raw_args.is_object()) return make_error(call + " needs an argument object");
    const commands::Args args(call, raw_args);
    const std::string name = args.string("store");
    if (!valid_store_name(name)) {
      return make_error("The store name " + name + " is not a plain file name");
    }
    if (name.size() > kMaxStoreNameBytes) {
      // Only the first 16 characters of a long name are quoted in the error.
      return make_error("The store name " + name.substr(0, 16) + "... is " + std::to_string(name.size()) +
                        " characters long; at most " + std::to_string(kMaxStoreNameBytes) + " fit");
    }

    // One mutex serialises every store, file reads and writes included.
    std::lock_guard lock(mutex_);
    auto it = stores_.find(name);
    // Replacing the in-memory store loses nothing: every change has already been written.
    if (op == "reload" || it == stores_.end() || it->second.broken) {
      // Loading again after a failure retries: the file may have become readable.
      Store fresh = load_file(name);
      it = stores_.insert_or_assign(name, std::move(fresh)).first;
    }
    Store& store = it->second;
    if (store.broken) return make_error(*store.broken);
    Json& entries = store.entries;

    // Changes write through; a failed write leaves memory as the file still is.
    auto change = [&](auto&& edit) -> Result<Json> {
      // The copy taken before the edit is what a failed write restores.
      Json before = entries;
      edit();
      if (auto written = write(name, store); !written) {
        entries = std::move(before);
        return std::move(written).error();
      }
      return Json(nullptr);
    };

    // Load and reload only bring the store into memory; a load failure was answered above.
    if (op == "load" || op == "reload") return Json(nullptr);
    if (op == "get") {
      auto found = entries.find(args.string("key"));
      // A missing key answers null, the same as a key stored with the value null.
      return found != entries.end() ? *found : Json(nullptr);
    }
    if (op == "has") return Json(entries.contains(args.string("key")));
    if (op == "set") {
      const std::string key = args.string("key");
      const Json& value = args.value("value");
      // Set always writes the file, even when the value is unchanged.
      return change([&] { entries[key] = value; });
    }
    if (op == "delete") {
      const std::string key = args.string("key");
      return change([&] { entries.erase(key); });
    }
    if (op == "clear" || op == "reset") return change([&] { entries = Json::object(); });
    // Save rewrites the file from memory.
    if (op == "save") return change([] {});
    if (op == "keys" || op == "values" || op == "entries") {
      Json list = Json::array();
      for (const auto& [key, value] : entries.items()) {
        if (op == "keys") list.push_back(key);
        else if (op == "values") list.push_back(value);
        else list.push_back(Json::array({key, value}));
      }
      return list;
    }
    // Length is the number of keys.
    return Json(entries.size());  // length
  } catch (const std::exception& e) {
    // Errors from reading the arguments, such as a missing "key", become the answer's error text.
    return make_error(e.what());
  }
}

}  // namespace orlesk::bridge
