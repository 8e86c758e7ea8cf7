// One hand-over to the system opener per user action in a document window.
#include "hosts/webview/opener_gate.hpp"

namespace orlesk::webview {

void OpenerGate::watch(WebKitWebView* view) {
  // Connected before the view's own handlers; returning FALSE lets the event on to the page.
  auto acted = +[](GtkWidget*, GdkEvent*, gpointer self) -> gboolean {
    static_cast<OpenerGate*>(self)->action_ = std::chrono::steady_clock::now();
    return FALSE;
  };
  g_signal_connect(view, "button-press-event", G_CALLBACK(acted), this);
  g_signal_connect(view, "key-press-event", G_CALLBACK(acted), this);
}

bool OpenerGate::take(WebKitPolicyDecisionType type, WebKitNavigationAction* action) {
  const bool asked = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION ||
                     webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED;
  if (!asked || !action_ || std::chrono::steady_clock::now() - *action_ > kActionLifetime) return false;
  action_.reset();
  return true;
}

}  // namespace orlesk::webview
