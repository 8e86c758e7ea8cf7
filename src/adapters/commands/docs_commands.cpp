// read_project_doc, open_doc_window, open_storybook.
#include "adapters/commands/families.hpp"

namespace orlesk::commands {

void register_docs_commands(CommandTable& table) {
  table["read_project_doc"] = {Execution::kInline, [](Context&, const Args& args) -> Result<Json> {
    auto path = args.string("path");
    auto kind = args.string("kind");
    return not_available("read_project_doc");
  }};
  table["open_doc_window"] = {Execution::kInline, [](Context&, const Args& args) -> Result<Json> {
    auto project_id = args.string("projectId");
    auto title = args.string("title");
    auto url = args.string("url");
    auto kind = args.string("kind");
    return not_available("open_doc_window");
  }};
  table["open_storybook"] = {Execution::kTask, [](Context&, const Args& args) -> Result<Json> {
    auto project_id = args.string("projectId");
    auto path = args.string("path");
    auto command = args.string("command");
    auto port = args.port("port");
    return not_available("open_storybook");
  }};
}

}  // namespace orlesk::commands
