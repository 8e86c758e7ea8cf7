// read_project_doc, open_doc_window, open_storybook.
#include "adapters/commands/families.hpp"
#include "infrastructure/docs/doc_window.hpp"
#include "infrastructure/docs/project_document.hpp"

namespace orlesk::commands {

void register_docs_commands(CommandTable& table) {
  table["read_project_doc"] = {Execution::kInline, [](Context&, const Args& args) -> Result<Json> {
    auto path = args.path("path");
    auto kind = args.string("kind");
    auto text = docs::read_project_doc(path, kind);
    if (!text) return std::move(text).error();
    return Json(std::move(text).value());
  }};
  table["open_doc_window"] = {Execution::kInline, [](Context& context, const Args& args) -> Result<Json> {
    docs::DocWindowRequest request;
    request.project_id = args.string("projectId");
    request.title = args.string("title");
    request.url = args.string("url");
    request.kind = args.string("kind");
    auto opened = docs::open_doc_window(context.handle, request);
    if (!opened) return std::move(opened).error();
    return Json(nullptr);
  }};
  table["open_storybook"] = {Execution::kTask, [](Context& context, const Args& args) -> Result<Json> {
    docs::StorybookRequest request;
    request.project_id = args.string("projectId");
    request.folder = args.path("path");
    request.command = args.string("command");
    request.port = args.port("port");
    auto address = context.state.storybook.open(request);
    if (!address) return std::move(address).error();
    return Json(std::move(address).value());
  }};
}

}  // namespace orlesk::commands
