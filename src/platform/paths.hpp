// Canonical paths and containment checks.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "domain/common/result.hpp"

namespace orlesk::platform {

// The absolute path with every link resolved. On Windows the result is written without the
// extended-length prefix (\\?\) wherever the path can be written without it, because cmd.exe
// cannot use such a path as its working directory. An error names `path`.
Result<std::filesystem::path> canonical(const std::filesystem::path& path);

// True when `child` equals `parent` or lies below it, compared component by component
// (both should be canonical).
bool is_inside(const std::filesystem::path& child, const std::filesystem::path& parent);

// The folder that holds each application's per-user data: %APPDATA% on Windows;
// $XDG_DATA_HOME, else ~/.local/share (HOME, else the home folder of the user database),
// elsewhere, each only where it is an absolute path. Empty when none is.
std::filesystem::path user_data_folder();

// Windows path text (UTF-8) without the extended-length prefix where it can be written
// without it: "\\?\C:\x" becomes "C:\x" and "\\?\UNC\srv\share\x" becomes
// "\\srv\share\x", unless the short form would mean something else or could not be
// opened: longer than MAX_PATH - 1 UTF-16 units, a component ending in a dot or space, a
// "." or ".." component, a forward slash, or a reserved device name (CON, NUL, COM1 ...).
// Anything else is returned unchanged. Pure text; used by canonical() on Windows.
std::string strip_extended_length_prefix(std::string_view path);

// The path as UTF-8 text.
std::string path_text(const std::filesystem::path& path);

// The path named by UTF-8 text (a plain std::string would be read in the system's narrow
// code page on Windows).
std::filesystem::path path_from_utf8(std::string_view text);

}  // namespace orlesk::platform
