// The desktop window: GTK 3 windows with WebKitGTK web views, the orlesk:// scheme for the
// embedded front end, the message channel, document windows, and automation for tests. The
// core (state, commands, services, pages, stop signals, the orderly end) is the host core's.
//
// Threading: GTK and every web view live on the main thread, which is the writer of the main
// page's outbox: it hands the page one batch at a time (evaluate_javascript into
// window.__orleskDeliver) and takes the next when the page has handled it, so that whatever
// waits meanwhile leaves together, as on the local server's WebSocket. Window requests are
// posted to the main thread.
//
// A page that stops handling its batches (its script hangs) is dropped by its outbox like a
// WebSocket page: what waits for it is let go. Once the batch in the page returns, the page
// hears of the loss (window.__orleskDropped(), as a closed socket) and gets a new outbox.
#include "hosts/webview/webview_host.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <chrono>
#include <future>
#include <iomanip>
#include <iostream>
#include <map>
#include <memory>
#include <string>

#include "domain/common/identity.hpp"
#include "domain/common/json_writer.hpp"
#include "domain/url/local_url.hpp"
#include "domain/url/openable_url.hpp"
#include "hosts/assets/asset_store.hpp"
#include "hosts/bridge/host_core.hpp"
#include "hosts/webview/frame_path.hpp"
#include "hosts/webview/inspector_switches.hpp"
#include "hosts/webview/opener_gate.hpp"
#include "platform/files.hpp"
#include "platform/opener.hpp"
#include "platform/paths.hpp"
#include "platform/process_age.hpp"

namespace orlesk::webview {

namespace {

constexpr const char* kScheme = "orlesk";
constexpr const char* kStartUrl = "orlesk://app/";
constexpr const char* kChannel = "orlesk";  // window.webkit.messageHandlers.orlesk
// Registered only when the start-up benchmark asks for the first paint (see WebviewOptions).
constexpr const char* kFirstPaintChannel = "orleskFirstPaint";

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

// What a script message that is not a string is, for its refusal.
std::string kind_of(JSCValue* value) {
  if (jsc_value_is_undefined(value)) return "undefined";
  if (jsc_value_is_null(value)) return "null";
  if (jsc_value_is_boolean(value)) return "a boolean";
  if (jsc_value_is_number(value)) return "a number";
  if (jsc_value_is_array(value)) return "an array";
  return "an object";
}

class Host {
 public:
  Host(const WebviewOptions& options, assets::AssetStore assets, FramePath frames)
      : options_(options),
        assets_(std::move(assets)),
        frames_(frames),
        core_({.data_dir = options.data_dir,
               .automation = options.automation,
               .open_url = platform::open_url,
               .show_dialog = [this](const platform::OpenDialogOptions& o) { return show_dialog(o); },
               .open_window = [this](const host::WindowRequest& r) { return open_document_window(r); }}) {}

  int run();

 private:
  struct DocumentWindow {
    GtkWidget* window = nullptr;
    WebKitWebView* view = nullptr;
    url::Url origin;
    OpenerGate gate;
    NavigationRules rules;
  };

  // Any thread: opens or refocuses the document window of the request.
  Status open_document_window(const host::WindowRequest& request);
  // Any thread but the main one: the desktop's picker over the main window, waited for.
  Result<platform::DialogChoice> show_dialog(const platform::OpenDialogOptions& options);

  void create_context();
  WebKitWebView* create_main_view();
  void receive(JSCValue* value);
  void first_painted(JSCValue* value);
  void connect_page();
  void flush();
  void delivered(GAsyncResult* result);
  void serve_asset(WebKitURISchemeRequest* request);
  void show_document_window(const host::WindowRequest& request, const url::Url& address);

  WebviewOptions options_;
  assets::AssetStore assets_;
  FramePath frames_;
  bridge::HostCore core_;

  WebKitWebContext* context_ = nullptr;
  GtkWidget* main_window_ = nullptr;
  WebKitWebView* main_view_ = nullptr;
  NavigationRules main_rules_;
  std::map<std::string, DocumentWindow> documents_;  // by label; main thread only
  std::atomic<bool> closing_{false};
  bool paint_reported_ = false;

  // The main page's channel, main thread only: its outbox (replaced after a drop), the batch
  // in the page, and whether the page is to hear of a drop once that batch is back.
  std::shared_ptr<bridge::Outbox> outbox_;
  std::vector<bridge::Message> in_page_;
  bool dropped_ = false;
  std::string batch_;
};

// Main thread: a new outbox for the main page, registered for events.
void Host::connect_page() {
  outbox_ = core_.pages().open({
      .wake = [this] { post_to_main([this] { flush(); }); },
      .drop = [this] {
        post_to_main([this] {
          dropped_ = true;
          flush();
        });
      },
  });
}

// Main thread: hands the page the next batch, unless one is in the page. After a drop, once
// the page is free, it is told and gets a new outbox.
void Host::flush() {
  if (main_view_ == nullptr || !in_page_.empty()) return;
  if (dropped_) {
    dropped_ = false;
    connect_page();
    static constexpr char kDropped[] = "window.__orleskDropped&&window.__orleskDropped()";
    webkit_web_view_evaluate_javascript(main_view_, kDropped, -1, nullptr, nullptr, nullptr, nullptr, nullptr);
  }
  if (!outbox_->take(in_page_)) return;
  // The page's bridge takes the text exactly as a WebSocket message would bring it.
  std::string script = "window.__orleskDeliver&&window.__orleskDeliver(";
  append_json_string(script, bridge::batch_text(in_page_, batch_));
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
  outbox_->written(in_page_);
  flush();
}

// Main thread: one script message from the main page. Every message is answered, into the
// outbox of the page as it is now.
void Host::receive(JSCValue* value) {
  auto deliver = [outbox = std::weak_ptr(outbox_)](std::string answer) {
    if (auto page = outbox.lock()) page->send(bridge::Message::json(std::move(answer)));
  };
  if (!jsc_value_is_string(value)) {
    bridge::CallBoundary::refuse("the message is " + kind_of(value) + ", not JSON text", deliver);
    return;
  }
  char* text = jsc_value_to_string(value);
  core_.calls().receive(text, deliver);
  g_free(text);
}

// Main thread, only where the benchmark asked for it: the page's wall clock (ms since 1970)
// when its first view was painted. Prints how long after the process started that was, taken
// back from now by the time the report took to arrive, and closes the window. The first report
// alone counts.
void Host::first_painted(JSCValue* value) {
  if (paint_reported_) return;
  paint_reported_ = true;
  using Ms = std::chrono::duration<double, std::milli>;
  auto age = platform::process_age();
  if (!jsc_value_is_number(value)) {
    std::cerr << "orlesk: the first paint report is " << kind_of(value) << ", not a time\n";
  } else if (!age) {
    std::cerr << "orlesk: " << age.error().message << "\n";
  } else {
    const double painted = jsc_value_to_double(value);
    const double now = Ms(std::chrono::system_clock::now().time_since_epoch()).count();
    std::cout << "first paint " << std::fixed << std::setprecision(1) << Ms(*age).count() - (now - painted)
              << " ms after the process started (frames: " << frame_path_name(frames_) << ")" << std::endl;
  }
  if (main_window_ != nullptr) gtk_widget_destroy(main_window_);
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
                     static_cast<Host*>(self)->receive(webkit_javascript_result_get_js_value(result));
                   }),
                   this);
  webkit_user_content_manager_register_script_message_handler(content, kChannel);
  if (options_.report_first_paint) {
    g_signal_connect(content, "script-message-received::orleskFirstPaint",
                     G_CALLBACK(+[](WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer self) {
                       static_cast<Host*>(self)->first_painted(webkit_javascript_result_get_js_value(result));
                     }),
                     this);
    webkit_user_content_manager_register_script_message_handler(content, kFirstPaintChannel);
  }
  connect_page();

  main_view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_, "user-content-manager",
                                            content, "is-controlled-by-automation", options_.automation ? TRUE : FALSE,
                                            nullptr));
  g_object_unref(content);
  // Driven by a test, the terminals draw with xterm's DOM renderer, whose rows the test reads (the
  // browser tests run chromium without WebGL for the same reason).
  if (options_.automation) webkit_settings_set_enable_webgl(webkit_web_view_get_settings(main_view_), FALSE);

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
                     host->main_window_ = nullptr;
                     if (gtk_main_level() > 0) gtk_main_quit();
                   }),
                   this);
  // A WebDriver closing its window (or the page closing itself) closes the program's window.
  g_signal_connect(main_view_, "close", G_CALLBACK(+[](WebKitWebView*, gpointer self) {
                     auto* host = static_cast<Host*>(self);
                     if (host->main_window_ != nullptr) gtk_widget_destroy(host->main_window_);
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
  if (const auto& ready = core_.data_dir_ready(); !ready) {
    std::cerr << "orlesk: " << ready.error().message << "\n";
    return 1;
  }
  // A stop signal (logout, kill) ends the sessions and then the loop, as closing the window does.
  core_.on_stop([] { post_to_main([] { gtk_main_quit(); }); });
  create_context();
  // Under automation the session creates the main view; otherwise it is made now.
  if (!options_.automation) create_main_view();
  gtk_main();
  closing_ = true;
  // The windows go at once; then the sessions end (if a stop signal has not ended them yet).
  for (auto& [label, doc] : documents_) gtk_widget_destroy(doc.window);
  documents_.clear();
  if (main_window_ != nullptr) gtk_widget_destroy(main_window_);
  g_object_unref(context_);
  core_.finish();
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
  // Before WebKit reads its switches.
  const FramePath frames = apply_frame_path();
  // The identifier names the desktop entry and the icon: with it as the program name, the
  // desktop finds the entry for our windows (Wayland app id, X11 WM_CLASS).
  const std::string identifier(kIdentifier);
  g_set_prgname(identifier.c_str());
  if (!gtk_init_check(nullptr, nullptr)) {
    why_not = "the display cannot be opened";
    return std::nullopt;
  }
  gtk_window_set_default_icon_name(identifier.c_str());  // from the icon theme, where installed
  auto assets = assets::AssetStore::embedded();
  if (!assets) {
    why_not = "the embedded user interface is damaged: " + assets.error().message;
    return std::nullopt;
  }
  Host host(options, std::move(assets).value(), frames);
  return host.run();
}

}  // namespace orlesk::webview
