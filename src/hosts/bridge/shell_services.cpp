// Routing of plugin: calls and the opener and dialog services.
#include "hosts/bridge/shell_services.hpp"

#include <boost/asio/post.hpp>

#include "domain/url/openable_url.hpp"
#include "hosts/bridge/folder_listing.hpp"
#include "platform/paths.hpp"

namespace orlesk::bridge {

namespace {

// The rest of a name after this prefix is the store command handed to stores_.run.
constexpr std::string_view kStore = "plugin:store|";

// A missing title becomes an empty string, and each entry of "filters" becomes one filter with its
// name and extensions.
Result<Json> open_dialog(const commands::Args& args, const ShellServicesOptions& services) {
  platform::OpenDialogOptions options;
  options.directory = args.flag("directory");
  options.title = args.optional_string("title").value_or("");
  for (const commands::Args& filter : args.object_list("filters")) {
    options.filters.push_back({.name = filter.optional_string("name").value_or(""),
                               .extensions = filter.string_list("extensions")});
  }
  // A host or test supplied show_dialog replaces the platform picker; either one blocks this pool
  // thread until answered.
  auto choice = services.show_dialog ? services.show_dialog(options) : platform::show_open_dialog(options);
  if (!choice) return std::move(choice).error();
  // The page gets the chosen path as a string, null on cancel, and {"unavailable": true} when no
  // picker could be shown.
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

// The reply is an object with path, parent, folders and files; a failed listing returns its error
// unchanged.
Result<Json> list_folders(const commands::Args& args) {
  auto listing = list_folder(args.path("path"), args.string_list("extensions"));
  if (!listing) return std::move(listing).error();
  Json out = Json::object();
  out["path"] = listing->path;
  out["parent"] = optional_json(listing->parent);
  out["folders"] = listing->folders;
  out["files"] = listing->files;
  return out;
}

}  // namespace

// Four pool threads, so up to four calls run at once, for example a blocking dialog beside store
// reads.
ShellServices::ShellServices(ShellServicesOptions options)
    : options_(std::move(options)), stores_(options_.data_dir), pool_(4) {}

// join runs before the members are destroyed, so no queued or running call outlives stores_ or
// options_.
ShellServices::~ShellServices() { pool_.join(); }

// The URL must pass openable_url before any opener is used; with no opener configured the call
// fails instead of doing nothing.
Result<Json> ShellServices::open_url(const commands::Args& args) {
  auto accepted = url::openable_url(args.string("url"));
  if (!accepted) return std::move(accepted).error();
  if (!options_.open_url) return make_error("No URL opener is available");
  if (auto opened = options_.open_url(*accepted); !opened) return std::move(opened).error();
  return Json(nullptr);
}

Result<Json> ShellServices::call(std::string_view name, const Json& raw_args) {
  try {
    // A null argument is taken as an empty object, so calls without arguments still work; any
    // other non-object is refused.
    const Json& object = raw_args.is_null() ? Json::object() : raw_args;
    if (!object.is_object()) return make_error(std::string(name) + " needs an argument object");
    // Store calls are routed before an Args is built and get the raw object.
    if (name.starts_with(kStore)) return stores_.run(name.substr(kStore.size()), object);
    const commands::Args args(name, object);
    if (name == "plugin:opener|open_url") return open_url(args);
    if (name == "plugin:dialog|open") return open_dialog(args, options_);
    if (name == "plugin:fs|list_folders") return list_folders(args);
    return make_error(std::string(name) + " not found");
  } catch (const std::exception& e) {
    return make_error(e.what());
  }
}

void ShellServices::dispatch(std::string name, Json args, Reply reply) {
  // Capturing this relies on the destructor joining the pool before the object goes away.
  boost::asio::post(pool_, [this, name = std::move(name), args = std::move(args), reply = std::move(reply)] {
    commands::Answer answer;
    auto result = call(name, args);
    if (result) {
      // Serializing the result can throw; the answer then carries the error and ok stays false.
      try {
        answer.json = json_text(*result);
        answer.ok = true;
      } catch (const std::exception& e) {  // out of memory
        answer.error = e.what();
      }
    } else {
      answer.error = std::move(result).error().message;
    }
    // reply is called once for every dispatched call, whether the call succeeded or failed.
    reply(std::move(answer));
  });
}

}  // namespace orlesk::bridge
