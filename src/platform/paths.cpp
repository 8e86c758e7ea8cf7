// Path rules shared by every platform: containment, the extended-length prefix, UTF-8 text.
#include "platform/paths.hpp"

#include <system_error>

#include "domain/common/ascii.hpp"

namespace orlesk::platform {

namespace {

// UTF-16 units needed for UTF-8 text: four-byte sequences take a surrogate pair.
std::size_t utf16_length(std::string_view text) {
  std::size_t units = 0;
  for (unsigned char c : text) {
    if ((c & 0xC0) != 0x80) units += (c >= 0xF0) ? 2 : 1;
  }
  return units;
}

bool reserved_device_name(std::string_view component) {
  // The device names apply with any extension and without regard to case ("nul.txt", "Com1").
  std::string base;
  for (char c : component.substr(0, component.find('.'))) base += ascii::to_upper(c);
  while (!base.empty() && base.back() == ' ') base.pop_back();
  if (base == "CON" || base == "PRN" || base == "AUX" || base == "NUL" || base == "CONIN$" || base == "CONOUT$") {
    return true;
  }
  if (base.size() == 4 && (base.starts_with("COM") || base.starts_with("LPT"))) {
    char d = base[3];
    return d >= '1' && d <= '9';
  }
  // Superscript digits 1-3 (UTF-8 C2 B9, C2 B2, C2 B3) also name devices.
  if (base.size() == 5 && (base.starts_with("COM") || base.starts_with("LPT")) &&
      static_cast<unsigned char>(base[3]) == 0xC2) {
    unsigned char d = static_cast<unsigned char>(base[4]);
    return d == 0xB9 || d == 0xB2 || d == 0xB3;
  }
  return false;
}

}  // namespace

std::string strip_extended_length_prefix(std::string_view path) {
  std::string shorter;
  std::string_view rest;
  if (path.starts_with("\\\\?\\UNC\\")) {
    rest = path.substr(8);
    // Needs at least a server and a share.
    std::size_t sep = rest.find('\\');
    if (sep == 0 || sep == std::string_view::npos || sep + 1 >= rest.size()) return std::string(path);
    shorter = "\\\\" + std::string(rest);
  } else if (path.starts_with("\\\\?\\") && path.size() >= 6 && path[5] == ':' &&
             ascii::is_alpha(path[4])) {
    rest = path.substr(4);
    if (rest.size() == 2) return std::string(path);  // "X:" alone means the drive's current folder
    if (rest[2] != '\\') return std::string(path);
    shorter = std::string(rest);
  } else {
    return std::string(path);
  }
  if (utf16_length(shorter) >= 260) return std::string(path);
  if (rest.find('/') != std::string_view::npos) return std::string(path);

  std::size_t start = path.starts_with("\\\\?\\UNC\\") ? 0 : 3;  // after "X:\"
  while (start < rest.size()) {
    std::size_t end = rest.find('\\', start);
    if (end == std::string_view::npos) end = rest.size();
    std::string_view component = rest.substr(start, end - start);
    if (component.empty() && end != rest.size()) return std::string(path);  // "a\\b"
    if (component == "." || component == "..") return std::string(path);
    if (!component.empty() && (component.back() == '.' || component.back() == ' ')) return std::string(path);
    if (reserved_device_name(component)) return std::string(path);
    start = end + 1;
  }
  return shorter;
}

bool is_inside(const std::filesystem::path& child, const std::filesystem::path& parent) {
  auto c = child.begin();
  for (auto p = parent.begin(); p != parent.end(); ++p, ++c) {
    if (p->empty() && std::next(p) == parent.end()) break;  // trailing separator
    if (c == child.end() || *c != *p) return false;
  }
  return true;
}

std::filesystem::path path_from_utf8(std::string_view text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::string path_text(const std::filesystem::path& path) {
  auto u8 = path.u8string();
  return std::string(u8.begin(), u8.end());
}

}  // namespace orlesk::platform
