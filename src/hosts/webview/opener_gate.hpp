// A document window shows a project's own local pages; where such a page navigates elsewhere,
// the navigation goes to the system opener only as the user's own act: a link followed or a
// new window asked for, one per click or key press in that window, soon after it. A page that
// navigates in a loop opens the browser at most once per action, and never by itself.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <optional>

namespace orlesk::webview {

class OpenerGate {
 public:
  // How long a click or key press lets a navigation through.
  static constexpr std::chrono::seconds kActionLifetime{5};

  // Notes each click and key press of the user in `view`; the gate must outlive the view's
  // signal handlers (it lives beside the view, in its window's record). Main thread only.
  void watch(WebKitWebView* view);

  // For a navigation the window does not follow itself: true when it goes to the opener,
  // which uses up the user's action. Only a followed link or a new window qualifies, so a
  // frame's own load (an iframe of another origin) never goes; such a frame is never loaded,
  // so it has no link of its own to follow.
  bool take(WebKitPolicyDecisionType type, WebKitNavigationAction* action);

 private:
  std::optional<std::chrono::steady_clock::time_point> action_;
};

}  // namespace orlesk::webview
