// Routing of plugin: calls and the argument reading of the opener and dialog services.
#include "hosts/serve/shell_services.hpp"

#include <boost/asio/post.hpp>

#include "domain/url/openable_url.hpp"
#include "hosts/serve/folder_listing.hpp"
#include "platform/file_dialog.hpp"
#include "platform/paths.hpp"

namespace orlesk::serve {

namespace {

constexpr std::string_view kStore = "plugin:store|";

bool bool_arg(const Json& args, const char* key) {
  auto it = args.find(key);
  if (it == args.end() || it->is_null()) return false;
  if (!it->is_boolean()) throw std::invalid_argument(std::string("the dialog option ") + key + " must be true or false");
  return it->get<bool>();
}

std::vector<std::string> string_list(const Json& value, const char* what) {
  std::vector<std::string> out;
  if (value.is_null()) return out;
  if (!value.is_array()) throw std::invalid_argument(std::string(what) + " must be an array of strings");
  for (const auto& item : value) {
    if (!item.is_string()) throw std::invalid_argument(std::string(what) + " must be an array of strings");
    out.push_back(item.get<std::string>());
  }
  return out;
}

Result<Json> open_dialog(const Json& args) {
  platform::OpenDialogOptions options;
  options.directory = bool_arg(args, "directory");
  if (auto title = args.find("title"); title != args.end() && title->is_string()) options.title = title->get<std::string>();
  if (auto filters = args.find("filters"); filters != args.end() && !filters->is_null()) {
    if (!filters->is_array()) return make_error("the dialog option filters must be an array");
    for (const auto& filter : *filters) {
      if (!filter.is_object()) return make_error("each dialog filter must be an object");
      platform::FileFilter f;
      if (auto name = filter.find("name"); name != filter.end() && name->is_string()) f.name = name->get<std::string>();
      f.extensions = string_list(filter.value("extensions", Json::array()), "a filter's extensions");
      options.filters.push_back(std::move(f));
    }
  }
  auto choice = platform::show_open_dialog(options);
  if (!choice) return std::move(choice).error();
  switch (choice->kind) {
    case platform::DialogChoice::Kind::kChosen:
      return Json(platform::path_text(choice->path));
    case platform::DialogChoice::Kind::kCancelled:
      return Json(nullptr);
    case platform::DialogChoice::Kind::kUnavailable:
      break;
  }
  return Json{{"unavailable", true}};
}

Result<Json> list_folders(const Json& args) {
  auto path = args.find("path");
  if (path == args.end() || !path->is_string()) return make_error("plugin:dialog|list_folders needs a string path");
  std::vector<std::string> extensions = string_list(args.value("extensions", Json()), "extensions");
  auto listing = list_folder(platform::path_from_utf8(path->get<std::string>()), extensions);
  if (!listing) return std::move(listing).error();
  Json out = Json::object();
  out["path"] = listing->path;
  out["parent"] = optional_json(listing->parent);
  out["folders"] = listing->folders;
  out["files"] = listing->files;
  return out;
}

}  // namespace

ShellServices::ShellServices(ShellServicesOptions options)
    : options_(std::move(options)), stores_(options_.data_dir), pool_(4) {}

ShellServices::~ShellServices() { pool_.join(); }

Result<Json> ShellServices::open_url(const Json& args) {
  auto url = args.find("url");
  if (url == args.end() || !url->is_string()) return make_error("plugin:opener|open_url needs a string url");
  auto accepted = url::openable_url(url->get<std::string>());
  if (!accepted) return std::move(accepted).error();
  if (!options_.open_url) return make_error("No URL opener is available");
  if (auto opened = options_.open_url(*accepted); !opened) return std::move(opened).error();
  return Json(nullptr);
}

Result<Json> ShellServices::call(std::string_view name, const Json& raw_args) {
  try {
    const Json& args = raw_args.is_null() ? Json::object() : raw_args;
    if (!args.is_object()) return make_error(std::string(name) + " needs an argument object");
    if (name.starts_with(kStore)) return stores_.run(name.substr(kStore.size()), args);
    if (name == "plugin:opener|open_url") return open_url(args);
    if (name == "plugin:dialog|open") return open_dialog(args);
    if (name == "plugin:dialog|list_folders") return list_folders(args);
    return make_error(std::string(name) + " not found");
  } catch (const std::exception& e) {
    return make_error(e.what());
  }
}

void ShellServices::dispatch(std::string name, Json args, Reply reply) {
  boost::asio::post(pool_, [this, name = std::move(name), args = std::move(args), reply = std::move(reply)] {
    commands::Answer answer;
    auto result = call(name, args);
    if (result) {
      try {
        answer.json = result->dump(-1, ' ', false, Json::error_handler_t::replace);
        answer.ok = true;
      } catch (const std::exception& e) {
        answer.error = e.what();
      }
    } else {
      answer.error = std::move(result).error().message;
    }
    reply(std::move(answer));
  });
}

}  // namespace orlesk::serve
