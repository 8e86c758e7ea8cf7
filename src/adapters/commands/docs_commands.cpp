// read_project_doc, open_doc_window, open_storybook, stop_storybook.
#include "adapters/commands/families.hpp"
#include "adapters/commands/results.hpp"
#include "infrastructure/docs/doc_window.hpp"
#include "infrastructure/docs/project_document.hpp"

namespace orlesk::commands {

// Each handler reads its arguments through Args, which throws ArgumentError on a missing or
// ill-typed one; the dispatcher turns that into the call's error text, so no handler checks its
// arguments itself.
void register_docs_commands(CommandTable& table) {
  table["read_project_doc"] = {Execution::kInline, [](Context&, const Args& args) -> Result<Json> {
    auto path = args.path("path");
    auto kind = args.string("kind");
    // answer passes an error through unchanged and otherwise gives the to_json form of the record,
    // or the value itself.
    return answer(docs::read_project_doc(path, kind));
  }};
  table["open_doc_window"] = {Execution::kInline, [](Context& context, const Args& args) -> Result<Json> {
    docs::DocWindowRequest request;
    request.project_id = args.string("projectId");
    request.title = args.string("title");
    request.url = args.string("url");
    request.kind = args.string("kind");
    return answer(docs::open_doc_window(context.handle, request));
  }};
  // open_storybook is a kTask on the shared pool: a readiness wait that never ends keeps one pool
  // thread until the pool is joined.
  table["open_storybook"] = {Execution::kTask, [](Context& context, const Args& args) -> Result<Json> {
    docs::StorybookRequest request;
    request.project_id = args.string("projectId");
    request.folder = args.path("path");
    request.command = args.string("command");
    request.port = args.uint16("port");
    return answer(context.state.storybook.open(request));
  }};
  // stop_storybook always answers null; stop_project calls the same stop with its session id, so
  // both commands end the same server.
  table["stop_storybook"] = {Execution::kInline, [](Context& context, const Args& args) -> Result<Json> {
    context.state.storybook.stop(args.string("projectId"));
    return Json(nullptr);
  }};
}

}  // namespace orlesk::commands
