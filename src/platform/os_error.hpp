// Errors that the operating system reports, as Error values: the one way the platform layer
// (and every layer that holds a system error code) turns a code into an error.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "domain/common/result.hpp"

namespace orlesk::platform {

// The system's description of an error code: strerror on POSIX, FormatMessage on Windows
// (where the code is a GetLastError() value).
std::string system_error_text(int code);

// The error for `code` with the system's text, after "<what>: " when `what` is given: what
// was being done ("Could not open a pseudo terminal"). Where the caller's own message must
// be the system's text alone, `what` is left out.
Error os_error(int code, std::string_view what = {});

// The error of a file-system operation on `path`: the path as UTF-8 (invalid sequences
// replaced), ": " and the system's text for `code`, so that the message names what failed.
Error path_error(int code, const std::filesystem::path& path);
// The same with a text of the caller's (an errno text of the C++ streams, which on Windows is
// not a system error code); `code` is kept as the error's code.
Error path_error(const std::filesystem::path& path, std::string_view text, int code);

}  // namespace orlesk::platform
