// The application's identity, fixed at build time.
#pragma once

#include <string_view>

namespace orlesk::app {

// kMainWindowTitle below holds the same text but is a separate constant; changing one leaves the
// other as it is.
inline constexpr std::string_view kProductName = "Orlesk";
inline constexpr std::string_view kVersion = "1.0.2";
// data_dir.hpp names the per-user data folder with this same text.
inline constexpr std::string_view kIdentifier = "com.orlesk.app";
inline constexpr std::string_view kPackageName = "orlesk-app";
inline constexpr std::string_view kDescription = "Orlesk: every local project, one window";

// Main window.
inline constexpr std::string_view kMainWindowLabel = "main";
inline constexpr std::string_view kMainWindowTitle = "Orlesk";
// The main window's width and height, kept as a pair.
inline constexpr int kMainWindowWidth = 1366;
inline constexpr int kMainWindowHeight = 768;

}  // namespace orlesk::app
