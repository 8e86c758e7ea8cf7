// WebKit starts its remote inspector when the environment asks for it (WEBKIT_INSPECTOR_SERVER,
// WEBKIT_INSPECTOR_HTTP_SERVER): a port on which anyone on the machine can run script in the
// window, and so reach every command. The window takes no such switch from its environment.
#pragma once

namespace orlesk::webview {

// Removes every WEBKIT_INSPECTOR_* variable from the process's environment. Call before
// WebKit starts and before any other thread runs (the environment is not thread-safe).
void clear_inspector_switches();

}  // namespace orlesk::webview
