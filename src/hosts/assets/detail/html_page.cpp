// A small tag scanner: enough HTML to find start tags and their attributes, not a parser.
#include "hosts/assets/detail/html_page.hpp"

#include <optional>

#include "domain/common/ascii.hpp"

namespace orlesk::assets::detail {

namespace {

// `word` must already be lower case, since only the text side is lowered. A match that would run
// past the end of the text is false.
bool starts_with_ci(std::string_view text, std::size_t at, std::string_view word) {
  if (at + word.size() > text.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (ascii::to_lower(text[at + i]) != word[i]) return false;
  }
  return true;
}

struct StartTag {
  std::size_t begin = 0;        // the '<'
  std::size_t end = 0;          // one past the closing '>'
  std::string_view attributes;  // the text between the name and '>'
};

// The next start tag named `name` (lower case) at or after `from`. A tag's end is the first
// '>' outside a quoted attribute value.
std::optional<StartTag> find_start_tag(std::string_view html, std::string_view name, std::size_t from) {
  for (std::size_t at = html.find('<', from); at != std::string_view::npos; at = html.find('<', at + 1)) {
    if (!starts_with_ci(html, at + 1, name)) continue;
    std::size_t after = at + 1 + name.size();
    // The name must end at a space, '>', '/' or the end of the text, so "<scripts>" or "<header>"
    // does not count as the tag searched for.
    if (after < html.size() && !ascii::is_html_space(html[after]) && html[after] != '>' && html[after] != '/') continue;
    char quote = 0;
    for (std::size_t i = after; i < html.size(); ++i) {
      char c = html[i];
      if (quote != 0) {
        if (c == quote) quote = 0;
      } else if (c == '"' || c == '\'') {
        quote = c;
      } else if (c == '>') {
        return StartTag{at, i + 1, html.substr(after, i - after)};
      }
    }
    // A tag with no '>' outside quotes ends the whole search instead of moving on to the next '<'.
    return std::nullopt;
  }
  return std::nullopt;
}

// Walks name[=value] pairs and skips quoted and bare values, so in `data-x="src"` only the name
// data-x is compared. Names are lowered first, so `SRC=a.js` matches "src".
bool has_attribute(std::string_view attributes, std::string_view wanted) {
  std::size_t i = 0;
  while (i < attributes.size()) {
    while (i < attributes.size() && (ascii::is_html_space(attributes[i]) || attributes[i] == '/')) ++i;
    std::size_t name_start = i;
    while (i < attributes.size() && !ascii::is_html_space(attributes[i]) && attributes[i] != '=' && attributes[i] != '/') {
      ++i;
    }
    std::string name;
    for (std::size_t k = name_start; k < i; ++k) name += ascii::to_lower(attributes[k]);
    if (!name.empty() && name == wanted) return true;
    while (i < attributes.size() && ascii::is_html_space(attributes[i])) ++i;
    if (i < attributes.size() && attributes[i] == '=') {
      ++i;
      while (i < attributes.size() && ascii::is_html_space(attributes[i])) ++i;
      if (i < attributes.size() && (attributes[i] == '"' || attributes[i] == '\'')) {
        char quote = attributes[i++];
        while (i < attributes.size() && attributes[i] != quote) ++i;
        // This steps over the closing quote; with an unclosed quote i goes one past the end, and
        // the outer loop stops.
        ++i;
      } else {
        while (i < attributes.size() && !ascii::is_html_space(attributes[i])) ++i;
      }
    }
    if (i == name_start) ++i;  // never stall on a stray character
  }
  return false;
}

}  // namespace

std::vector<std::string_view> inline_scripts(std::string_view html) {
  std::vector<std::string_view> scripts;
  std::size_t from = 0;
  while (auto tag = find_start_tag(html, "script", from)) {
    std::size_t close = tag->end;
    while ((close = html.find('<', close)) != std::string_view::npos && !starts_with_ci(html, close, "</script")) ++close;
    if (close == std::string_view::npos) close = html.size();
    if (!has_attribute(tag->attributes, "src")) scripts.push_back(html.substr(tag->end, close - tag->end));
    // The search resumes at the end tag, so '<' characters inside a script body are never taken
    // for tags.
    from = close;
  }
  return scripts;
}

std::string with_host_marker(std::string_view html) {
  std::size_t at = 0;
  // The marker goes after <head> when there is one, otherwise after <html>, otherwise at offset 0;
  // "<html><body>" gets it right after "<html>".
  if (auto head = find_start_tag(html, "head", 0)) {
    at = head->end;
  } else if (auto root = find_start_tag(html, "html", 0)) {
    at = root->end;
  }
  std::string out;
  out.reserve(html.size() + kHostMarker.size());
  out.append(html.substr(0, at));
  out.append(kHostMarker);
  out.append(html.substr(at));
  return out;
}

}  // namespace orlesk::assets::detail
