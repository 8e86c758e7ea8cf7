// The desktop window: GTK 3 windows with WebKitGTK web views, the orlesk:// scheme for the
// embedded front end, the message channel, document windows, and automation for tests.
//
// Threading: GTK and every web view live on the main thread. Answers and events are produced
// on other threads; they wait in the page's queue and the main thread delivers them, one batch
// in the page at a time, so that whatever waits meanwhile leaves together, as on the local
// server's WebSocket. An emitting thread waits while much is queued, as it does for a slow
// WebSocket page. Window requests are posted to the main thread.
#include "hosts/webview/webview_host.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <future>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "adapters/commands/dispatcher.hpp"
#include "app/app_state.hpp"
#include "app/data_dir.hpp"
#include "domain/common/json_writer.hpp"
#include "domain/url/local_url.hpp"
#include "domain/url/openable_url.hpp"
#include "hosts/assets/asset_store.hpp"
#include "hosts/bridge/call_boundary.hpp"
#include "hosts/bridge/envelope.hpp"
#include "hosts/bridge/shell_services.hpp"
#include "hosts/webview/inspector_switches.hpp"
#include "hosts/webview/opener_gate.hpp"
#include "platform/files.hpp"
#include "platform/opener.hpp"
#include "platform/paths.hpp"

namespace orlesk::webview {

namespace {

constexpr const char* kScheme = "orlesk";
constexpr const char* kStartUrl = "orlesk://app/";
constexpr const char* kChannel = "orlesk";  // window.webkit.messageHandlers.orlesk

// Events wait while the page has more than this queued, for at most kEventWait; a page that
// stays behind that long is no longer waited for until it catches up.
constexpr std::size_t kEventHighWaterBytes = 4u << 20;
constexpr std::chrono::milliseconds kEventWait{5000};

// Runs `work` on the main thread soon (from any thread). Never waits: once the main loop has
// ended, the work is simply not run.
void post_to_main(std::function<void()> work) {
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      new std::function<void()>(std::move(work)), [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

bool same_origin(const url::Url& a, const url::Url& b) {
  return a.scheme == b.scheme && a.host == b.host && a.port == b.port;
}

// Navigations the web view may not follow itself go to the desktop's handler when it would
// open them at all (http, https, mailto).
void hand_to_opener(const std::string& target) {
  if (auto accepted = url::openable_url(target)) (void)platform::open_url(*accepted);
}

// Where a web view may go by itself, and whether what it may not goes to the opener.
struct NavigationRules {
  std::function<bool(const std::string&)> allowed;
  OpenerGate* gate = nullptr;  // document windows: only the user's own navigations are handed over
};

// Lets a web view follow a navigation only when its rules allow it; the rest (new-window
// requests too) is handed to the opener where the gate lets it through.
gboolean decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer data) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  auto* action = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  std::string target = uri ? uri : "";
  auto* rules = static_cast<NavigationRules*>(data);
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && rules->allowed(target)) {
    webkit_policy_decision_use(decision);
  } else {
    webkit_policy_decision_ignore(decision);
    if (rules->gate == nullptr || rules->gate->take(type, action)) hand_to_opener(target);
  }
  return TRUE;
}

class Host;

// The application handle of the window host: events go to the main page; window requests
// open document windows.
class WindowAppHandle final : public host::AppHandle {
 public:
  explicit WindowAppHandle(Host& host) : host_(host) {}
  void emit(std::string_view event, const Json& payload) noexcept override;
  Status open_window(const host::WindowRequest& request) override;

 private:
  Host& host_;
};

class Host {
 public:
  Host(const WebviewOptions& options, assets::AssetStore assets)
      : options_(options),
        assets_(std::move(assets)),
        handle_(*this),
        dispatcher_(state_, handle_),
        services_({.data_dir = options.data_dir,
                   .open_url = platform::open_url,
                   .show_dialog = [this](const platform::OpenDialogOptions& o) { return show_dialog(o); }}),
        calls_(dispatcher_, services_) {
    state_.pty_state.set_shell_integration_dir(options.data_dir / "shell-integration");
  }

  int run();

  // Any thread: queues one message for the main page.
  void deliver(std::string text) noexcept;
  // Any thread but the main one: waits while the page is far behind (see kEventHighWaterBytes).
  void wait_for_room() noexcept;
  // Any thread: opens or refocuses the document window of the request.
  Status open_document_window(const host::WindowRequest& request);
  // Any thread but the main one: the desktop's picker over the main window, waited for.
  Result<platform::DialogChoice> show_dialog(const platform::OpenDialogOptions& options);

 private:
  struct DocumentWindow {
    GtkWidget* window = nullptr;
    WebKitWebView* view = nullptr;
    url::Url origin;
    OpenerGate gate;
    NavigationRules rules;
  };

  void create_context();
  WebKitWebView* create_main_view();
  void serve_asset(WebKitURISchemeRequest* request);
  void flush();
  void delivered(GAsyncResult* result);
  void show_document_window(const host::WindowRequest& request, const url::Url& address);

  WebviewOptions options_;
  assets::AssetStore assets_;
  // Declaration order is shutdown order reversed: the dispatcher waits for its tasks before
  // the state ends its sessions, and the handle their readers emit through goes last.
  WindowAppHandle handle_;
  app::AppState state_;
  commands::Dispatcher dispatcher_;
  bridge::ShellServices services_;
  bridge::CallBoundary calls_;

  WebKitWebContext* context_ = nullptr;
  GtkWidget* main_window_ = nullptr;
  WebKitWebView* main_view_ = nullptr;
  NavigationRules main_rules_;
  std::map<std::string, DocumentWindow> documents_;  // by label; main thread only

  std::mutex queue_mutex_;
  std::deque<bridge::Message> queue_;  // guarded by queue_mutex_
  // Guarded by queue_mutex_: a flush is posted or a batch is in the page; the next one follows
  // when it has been handled.
  bool busy_ = false;
  std::size_t queued_bytes_ = 0;     // guarded by queue_mutex_: queued or in the page
  std::size_t in_flight_bytes_ = 0;  // main thread only
  bool stalled_ = false;             // guarded by queue_mutex_
  std::condition_variable room_;
  std::atomic<bool> closing_{false};
  std::string batch_;  // main thread only
};

void WindowAppHandle::emit(std::string_view event, const Json& payload) noexcept {
  try {
    host_.wait_for_room();
    host_.deliver(bridge::event_message(event, payload));
  } catch (...) {
    // Delivery failures are ignored, as the handle promises.
  }
}

Status WindowAppHandle::open_window(const host::WindowRequest& request) {
  return host_.open_document_window(request);
}

void Host::deliver(std::string text) noexcept {
  if (closing_) return;
  try {
    auto message = std::make_shared<const std::string>(std::move(text));
    std::lock_guard lock(queue_mutex_);
    queued_bytes_ += message->size();
    queue_.push_back(std::move(message));
    if (busy_) return;
    busy_ = true;
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer self) {
          static_cast<Host*>(self)->flush();
          return G_SOURCE_REMOVE;
        },
        this, nullptr);
  } catch (...) {
    // Out of memory: this message is lost, as any failed delivery.
  }
}

void Host::wait_for_room() noexcept {
  std::unique_lock lock(queue_mutex_);
  if (stalled_ || queued_bytes_ <= kEventHighWaterBytes) return;
  bool room = room_.wait_for(lock, kEventWait, [&] { return closing_ || queued_bytes_ <= kEventHighWaterBytes; });
  if (!room) stalled_ = true;
}

// Main thread: hands the waiting messages to the page as one batch, unless nothing waits.
void Host::flush() {
  std::vector<bridge::Message> batch;
  {
    std::lock_guard lock(queue_mutex_);
    bridge::take_batch(batch, queue_);
    if (batch.empty() || main_view_ == nullptr) {
      for (const auto& text : queue_) queued_bytes_ -= text->size();
      queue_.clear();
      busy_ = false;
      room_.notify_all();
      return;
    }
  }
  in_flight_bytes_ = 0;
  for (const auto& text : batch) in_flight_bytes_ += text->size();
  // The page's bridge takes the text exactly as a WebSocket message would bring it.
  std::string script = "window.__orleskDeliver&&window.__orleskDeliver(";
  append_json_string(script, bridge::batch_text(batch, batch_));
  script += ")";
  webkit_web_view_evaluate_javascript(
      main_view_, script.data(), static_cast<gssize>(script.size()), nullptr, nullptr, nullptr,
      [](GObject*, GAsyncResult* result, gpointer self) { static_cast<Host*>(self)->delivered(result); }, this);
}

// Main thread: the page has handled a batch (or the view is gone); the next one may go.
void Host::delivered(GAsyncResult* result) {
  if (main_view_ != nullptr) {
    GError* error = nullptr;
    if (JSCValue* value = webkit_web_view_evaluate_javascript_finish(main_view_, result, &error)) g_object_unref(value);
    if (error != nullptr) g_error_free(error);
  }
  {
    std::lock_guard lock(queue_mutex_);
    queued_bytes_ -= in_flight_bytes_;
    if (queued_bytes_ <= kEventHighWaterBytes) stalled_ = false;
  }
  in_flight_bytes_ = 0;
  room_.notify_all();
  flush();
}

void Host::serve_asset(WebKitURISchemeRequest* request) {
  const char* path = webkit_uri_scheme_request_get_path(request);
  const assets::Asset* asset = assets_.find(path ? path : "/");
  auto fail = [request](const std::string& message) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, message.c_str());
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
  };
  if (asset == nullptr) return fail(std::string("Not found: ") + (path ? path : ""));
  auto bytes = assets::AssetStore::contents(*asset);
  if (!bytes) return fail(bytes.error().message);

  auto* copy = new std::string(std::move(*bytes));
  GBytes* data = g_bytes_new_with_free_func(copy->data(), copy->size(),
                                            [](gpointer s) { delete static_cast<std::string*>(s); }, copy);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(data);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(data)));
  std::string type(asset->content_type);
  webkit_uri_scheme_response_set_content_type(response, type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", type.c_str());
  soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
  if (asset->html) {
    std::string policy = assets::content_security_policy("'self'", asset->script_hashes);
    soup_message_headers_append(headers, "Content-Security-Policy", policy.c_str());
  }
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(data);
}

void Host::create_context() {
  // Local storage, caches and the like live under the data folder, beside the store files, in
  // a folder of the user's own (WebKit would make it as the umask says).
  (void)platform::create_private_folder(options_.data_dir / "webview");
  std::string data = platform::path_text(options_.data_dir / "webview");
  std::string cache = platform::path_text(options_.data_dir / "webview" / "cache");
  WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
      "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr);
  context_ = webkit_web_context_new_with_website_data_manager(manager);
  g_object_unref(manager);

  webkit_web_context_register_uri_scheme(
      context_, kScheme,
      [](WebKitURISchemeRequest* request, gpointer self) { static_cast<Host*>(self)->serve_asset(request); }, this,
      nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_);
  webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme);

  // Started by a WebDriver (tests), the session drives the main window: it asks for a web view
  // and gets the main one, so everything it sees is the window the user would see.
  if (!options_.automation) return;
  webkit_web_context_set_automation_allowed(context_, TRUE);
  g_signal_connect(context_, "automation-started",
                   G_CALLBACK(+[](WebKitWebContext*, WebKitAutomationSession* session, gpointer self) {
                     WebKitApplicationInfo* info = webkit_application_info_new();
                     webkit_application_info_set_name(info, "Orlesk");
                     webkit_automation_session_set_application_info(session, info);
                     webkit_application_info_unref(info);
                     g_signal_connect(session, "create-web-view",
                                      G_CALLBACK(+[](WebKitAutomationSession*, gpointer host) -> WebKitWebView* {
                                        return static_cast<Host*>(host)->create_main_view();
                                      }),
                                      self);
                   }),
                   this);
}

// The main window and its web view, made once (at start, or for an automation session,
// whose web view must be created as controlled by it).
WebKitWebView* Host::create_main_view() {
  if (main_view_ != nullptr) return main_view_;
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  g_signal_connect(content, "script-message-received::orlesk",
                   G_CALLBACK(+[](WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer self) {
                     JSCValue* value = webkit_javascript_result_get_js_value(result);
                     if (!jsc_value_is_string(value)) return;
                     char* text = jsc_value_to_string(value);
                     auto* host = static_cast<Host*>(self);
                     host->calls_.receive(text, [host](std::string answer) { host->deliver(std::move(answer)); });
                     g_free(text);
                   }),
                   this);
  webkit_user_content_manager_register_script_message_handler(content, kChannel);

  main_view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_, "user-content-manager",
                                            content, "is-controlled-by-automation", options_.automation ? TRUE : FALSE,
                                            nullptr));
  g_object_unref(content);

  // The main page stays on the orlesk:// scheme; everything else goes to the opener.
  main_rules_.allowed = [](const std::string& target) { return target.rfind("orlesk://app/", 0) == 0; };
  g_signal_connect(main_view_, "decide-policy", G_CALLBACK(decide_policy), &main_rules_);
  // A read of the clipboard (a terminal's Paste) asks for permission unless the page itself put
  // the text there; the main page is our own, so reads are granted. Every other permission
  // (notifications, media, location) is refused, as WebKit does when nobody answers.
  g_signal_connect(main_view_, "permission-request",
                   G_CALLBACK(+[](WebKitWebView*, WebKitPermissionRequest* request, gpointer) -> gboolean {
                     if (WEBKIT_IS_CLIPBOARD_PERMISSION_REQUEST(request)) webkit_permission_request_allow(request);
                     else webkit_permission_request_deny(request);
                     return TRUE;
                   }),
                   nullptr);

  main_window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(main_window_), "Orlesk");
  gtk_window_set_role(GTK_WINDOW(main_window_), "main");
  gtk_window_set_default_size(GTK_WINDOW(main_window_), 1366, 768);
  gtk_window_set_resizable(GTK_WINDOW(main_window_), TRUE);
  gtk_container_add(GTK_CONTAINER(main_window_), GTK_WIDGET(main_view_));
  g_signal_connect(main_window_, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer self) {
                     auto* host = static_cast<Host*>(self);
                     host->closing_ = true;
                     host->main_view_ = nullptr;
                     host->room_.notify_all();
                     gtk_main_quit();
                   }),
                   this);
  webkit_web_view_load_uri(main_view_, kStartUrl);
  gtk_widget_show_all(main_window_);
  return main_view_;
}

Status Host::open_document_window(const host::WindowRequest& request) {
  auto address = url::is_local_http_url(request.url);
  if (!address) return std::move(address).error();
  if (closing_) return make_error("The window is closing");
  post_to_main([this, request, address = std::move(address).value()] {
    if (!closing_) show_document_window(request, address);
  });
  return {};
}

void Host::show_document_window(const host::WindowRequest& request, const url::Url& address) {
  auto it = documents_.find(request.label);
  if (it == documents_.end()) {
    DocumentWindow doc;
    doc.origin = address;
    doc.view = WEBKIT_WEB_VIEW(webkit_web_view_new_with_context(context_));
    doc.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_role(GTK_WINDOW(doc.window), request.label.c_str());
    gtk_window_set_default_size(GTK_WINDOW(doc.window), request.width, request.height);
    gtk_container_add(GTK_CONTAINER(doc.window), GTK_WIDGET(doc.view));
    it = documents_.emplace(request.label, std::move(doc)).first;
    DocumentWindow& made = it->second;
    // The window shows only the local address it was given; any other goes to the opener when
    // the user asked for it.
    made.rules.allowed = [&made](const std::string& target) {
      auto parsed = url::parse(target);
      return parsed && same_origin(*parsed, made.origin);
    };
    made.rules.gate = &made.gate;
    made.gate.watch(made.view);
    g_signal_connect(made.view, "decide-policy", G_CALLBACK(decide_policy), &made.rules);
    g_object_set_data_full(G_OBJECT(made.window), "orlesk-label", g_strdup(request.label.c_str()), g_free);
    g_signal_connect(made.window, "destroy", G_CALLBACK(+[](GtkWidget* window, gpointer self) {
                       auto* host = static_cast<Host*>(self);
                       if (host->closing_) return;
                       host->documents_.erase(static_cast<const char*>(g_object_get_data(G_OBJECT(window), "orlesk-label")));
                     }),
                     this);
  }
  DocumentWindow& doc = it->second;
  doc.origin = address;
  gtk_window_set_title(GTK_WINDOW(doc.window), request.title.c_str());
  webkit_web_view_load_uri(doc.view, address.href().c_str());
  gtk_widget_show_all(doc.window);
  gtk_window_present(GTK_WINDOW(doc.window));
}

Result<platform::DialogChoice> Host::show_dialog(const platform::OpenDialogOptions& options) {
  // A WebDriver session cannot answer a native picker; the page then offers its own.
  if (options_.automation) return platform::DialogChoice{};
  auto answer = std::make_shared<std::promise<platform::DialogChoice>>();
  auto future = answer->get_future();
  post_to_main([this, options, answer] {
    platform::DialogChoice choice;
    if (closing_ || main_window_ == nullptr) {
      answer->set_value(choice);  // unavailable: the page uses its own picker
      return;
    }
    GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
        options.title.c_str(), GTK_WINDOW(main_window_),
        options.directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN, nullptr, nullptr);
    for (const auto& filter : options.filters) {
      GtkFileFilter* f = gtk_file_filter_new();
      gtk_file_filter_set_name(f, filter.name.c_str());
      for (const auto& extension : filter.extensions) gtk_file_filter_add_pattern(f, ("*." + extension).c_str());
      gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(dialog), f);  // takes the filter
    }
    choice.kind = platform::DialogChoice::Kind::kCancelled;
    if (gtk_native_dialog_run(GTK_NATIVE_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
      if (char* path = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
        choice.kind = platform::DialogChoice::Kind::kChosen;
        choice.path = path;
        g_free(path);
      }
    }
    g_object_unref(dialog);
    answer->set_value(choice);
  });
  // The main loop may end before it runs the picker: stop waiting then.
  while (future.wait_for(std::chrono::milliseconds(200)) != std::future_status::ready) {
    if (closing_) return make_error("The window is closing");
  }
  return future.get();
}

int Host::run() {
  create_context();
  // Under automation the session creates the main view; otherwise it is made now.
  if (!options_.automation) create_main_view();
  gtk_main();
  closing_ = true;
  // A task that never ends (a command waiting on a port) must not keep the process from
  // stopping: if the orderly shutdown takes longer than this, the process ends anyway.
  std::thread([] {
    std::this_thread::sleep_for(std::chrono::seconds(5));
    std::_Exit(0);
  }).detach();
  // Document windows go with the main one.
  for (auto& [label, doc] : documents_) gtk_widget_destroy(doc.window);
  documents_.clear();
  g_object_unref(context_);
  return 0;
}

}  // namespace

std::optional<int> run(const WebviewOptions& options, std::string& why_not) {
  if (!options.automation) clear_inspector_switches();
  const char* x11 = g_getenv("DISPLAY");
  const char* wayland = g_getenv("WAYLAND_DISPLAY");
  if ((x11 == nullptr || *x11 == '\0') && (wayland == nullptr || *wayland == '\0')) {
    why_not = "no display (DISPLAY and WAYLAND_DISPLAY are not set)";
    return std::nullopt;
  }
  if (!gtk_init_check(nullptr, nullptr)) {
    why_not = "the display cannot be opened";
    return std::nullopt;
  }
  auto assets = assets::AssetStore::embedded();
  if (!assets) {
    why_not = "the embedded user interface is damaged: " + assets.error().message;
    return std::nullopt;
  }
  if (auto ready = app::prepare_data_dir(options.data_dir); !ready) {
    std::cerr << "orlesk: " << ready.error().message << "\n";
    return 1;
  }
  Host host(options, std::move(assets).value());
  return host.run();
}

}  // namespace orlesk::webview
