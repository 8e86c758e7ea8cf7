// The basic URL parser as a state machine over the input's bytes, and the URL serialiser.
#include "domain/url/url.hpp"

#include "domain/common/ascii.hpp"
#include "domain/common/utf8.hpp"
#include "domain/url/host.hpp"
#include "domain/url/percent_encoding.hpp"

namespace orlesk::url {
namespace {

// at() answers this value past either end of the input. Real bytes come back as 0 to 255, so end
// of input can never match a byte.
constexpr int kEof = -1;

// Each loop step handles position p in one state. A state that wants the same character handled by
// another state does --p, which the loop's ++p undoes.
enum class State {
  kSchemeStart, kNoScheme, kSpecialRelativeOrAuthority, kPathOrAuthority, kRelative,
  kRelativeSlash, kSpecialAuthoritySlashes, kSpecialAuthorityIgnoreSlashes, kAuthority, kHost,
  kPort, kFile, kFileSlash, kFileHost, kPathStart, kPath, kOpaquePath, kQuery, kFragment,
};

bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (ascii::to_lower(a[i]) != ascii::to_lower(b[i])) return false;
  return true;
}

// Where the scheme that starts `s` ends (the index of its ":"): an ASCII letter, then ASCII
// letters, digits, "+", "-" or "."; npos when `s` does not start with a scheme.
std::size_t scheme_end(std::string_view s) {
  // "a+b:x" answers 3, while "1a:x" and "abc" (no colon) answer npos.
  if (s.empty() || !ascii::is_alpha(s[0])) return std::string_view::npos;
  std::size_t i = 1;
  while (i < s.size() && (ascii::is_alnum(s[i]) || s[i] == '+' || s[i] == '-' || s[i] == '.')) ++i;
  return i < s.size() && s[i] == ':' ? i : std::string_view::npos;
}

// Matching ignores case, so "%2E" and "%2e" count too. For example, "/a/%2E%2E/b" ends with the
// path ["b"].
bool is_single_dot(std::string_view s) { return s == "." || iequals(s, "%2e"); }
bool is_double_dot(std::string_view s) {
  return s == ".." || iequals(s, ".%2e") || iequals(s, "%2e.") || iequals(s, "%2e%2e");
}

// Both "C:" and "c|" qualify; only the ':' form counts as normalised.
bool is_drive_letter(std::string_view s) {
  return s.size() == 2 && ascii::is_alpha(s[0]) && (s[1] == ':' || s[1] == '|');
}
bool is_normalized_drive_letter(std::string_view s) { return is_drive_letter(s) && s[1] == ':'; }
// "C:", "C:/x" and "C:?q" start with a drive letter, but "C:x" does not, because a third character
// must end the segment.
bool starts_with_drive_letter(std::string_view s) {
  if (s.size() < 2 || !is_drive_letter(s.substr(0, 2))) return false;
  if (s.size() == 2) return true;
  char c = s[2];
  return c == '/' || c == '\\' || c == '?' || c == '#';
}

void shorten_path(Url& url) {
  if (url.scheme == "file" && url.path.size() == 1 && is_normalized_drive_letter(url.path[0])) return;
  if (!url.path.empty()) url.path.pop_back();
}

// Leading and trailing C0 controls and spaces go; tabs and newlines go everywhere.
std::string preprocess(std::string_view input) {
  std::size_t begin = 0, end = input.size();
  while (begin < end && ascii::is_c0_or_space(input[begin])) ++begin;
  while (end > begin && ascii::is_c0_or_space(input[end - 1])) --end;
  std::string out;
  out.reserve(end - begin);
  for (std::size_t i = begin; i < end; ++i)
    if (input[i] != '\t' && input[i] != '\n' && input[i] != '\r') out += input[i];
  return utf8_lossy(out);
}

// Holds the preprocessed input, a base that is not owned and must outlive run(), and the URL being
// built; run() moves the result out, so each Parser is run once.
class Parser {
 public:
  Parser(std::string input, const Url* base) : s_(std::move(input)), base_(base) {}

  Result<Url> run();

 private:
  int at(std::ptrdiff_t i) const {
    return i >= 0 && static_cast<std::size_t>(i) < s_.size() ? static_cast<unsigned char>(s_[i]) : kEof;
  }
  std::string_view rest_after(std::ptrdiff_t i) const {  // the text after position i
    auto from = static_cast<std::size_t>(i + 1);
    return from <= s_.size() ? std::string_view(s_).substr(from) : std::string_view();
  }
  // Used for drive-letter look-ahead; answers an empty view when i is at or past the end.
  std::string_view from(std::ptrdiff_t i) const {  // the text from position i
    auto f = static_cast<std::size_t>(i);
    return f <= s_.size() ? std::string_view(s_).substr(f) : std::string_view();
  }
  bool special() const { return is_special_scheme(url_.scheme); }

  std::string s_;
  const Url* base_;
  Url url_;
};

// p is signed, so --p at position 0 gives -1 and the loop's ++p brings it back to 0.
Result<Url> Parser::run() {
  State state = State::kSchemeStart;
  std::string buffer;
  // at_sign_seen and password_token_seen track userinfo across several '@'; inside_brackets keeps
  // an IPv6 ':' from ending the host.
  bool at_sign_seen = false, inside_brackets = false, password_token_seen = false;
  // The loop runs one extra step with c == kEof so that the state in force can flush its buffer;
  // the exit test follows the switch.
  for (std::ptrdiff_t p = 0;; ++p) {
    const int c = at(p);
    switch (state) {
      case State::kSchemeStart: {
        // The scheme is scanned whole rather than per character. On success p jumps to the colon,
        // and the loop's ++p steps past it.
        const std::size_t colon = scheme_end(s_);
        if (colon == std::string::npos) {
          state = State::kNoScheme;
          --p;
          break;
        }
        // "HTTP:" gives the scheme "http".
        url_.scheme = ascii::to_lower(std::string_view(s_).substr(0, colon));
        p = static_cast<std::ptrdiff_t>(colon);
        if (url_.scheme == "file") {
          state = State::kFile;
        } else if (special() && base_ && base_->scheme == url_.scheme) {
          state = State::kSpecialRelativeOrAuthority;
        } else if (special()) {
          state = State::kSpecialAuthoritySlashes;
        } else if (at(p + 1) == '/') {
          state = State::kPathOrAuthority;
          ++p;
        } else {
          // For "mailto:x@y" the opaque path ends up "x@y".
          url_.opaque_path = "";
          state = State::kOpaquePath;
        }
        break;
      }

      case State::kNoScheme:
        // Against a base with an opaque path only a fragment can be resolved: "#f" against
        // "mailto:a" gives "mailto:a#f".
        if (!base_ || (base_->opaque_path && c != '#')) return make_error("relative URL without a base");
        if (base_->opaque_path && c == '#') {
          url_.scheme = base_->scheme;
          url_.opaque_path = base_->opaque_path;
          url_.query = base_->query;
          url_.fragment = "";
          state = State::kFragment;
        } else if (base_->scheme != "file") {
          state = State::kRelative;
          --p;
        } else {
          state = State::kFile;
          --p;
        }
        break;

      // "//" after a repeated scheme starts a new authority; anything else is relative to the
      // base.
      case State::kSpecialRelativeOrAuthority:
        if (c == '/' && at(p + 1) == '/') {
          state = State::kSpecialAuthorityIgnoreSlashes;
          ++p;
        } else {
          state = State::kRelative;
          --p;
        }
        break;

      case State::kPathOrAuthority:
        if (c == '/') {
          state = State::kAuthority;
        } else {
          state = State::kPath;
          --p;
        }
        break;

      // At kEof everything except the fragment is copied, so empty input resolves to the base
      // without its fragment.
      case State::kRelative:
        url_.scheme = base_->scheme;
        if (c == '/' || (special() && c == '\\')) {
          state = State::kRelativeSlash;
        } else {
          url_.username = base_->username;
          url_.password = base_->password;
          url_.host = base_->host;
          url_.port = base_->port;
          url_.path = base_->path;
          url_.query = base_->query;
          if (c == '?') {
            url_.query = "";
            state = State::kQuery;
          } else if (c == '#') {
            url_.fragment = "";
            state = State::kFragment;
          } else if (c != kEof) {
            url_.query.reset();
            shorten_path(url_);
            state = State::kPath;
            --p;
          }
        }
        break;

      // "//h" brings a new authority, while "/x" keeps the base's authority with a new path.
      case State::kRelativeSlash:
        if (special() && (c == '/' || c == '\\')) {
          state = State::kSpecialAuthorityIgnoreSlashes;
        } else if (c == '/') {
          state = State::kAuthority;
        } else {
          url_.username = base_->username;
          url_.password = base_->password;
          url_.host = base_->host;
          url_.port = base_->port;
          state = State::kPath;
          --p;
        }
        break;

      case State::kSpecialAuthoritySlashes:
        state = State::kSpecialAuthorityIgnoreSlashes;
        if (c == '/' && at(p + 1) == '/') ++p;
        else --p;
        break;

      case State::kSpecialAuthorityIgnoreSlashes:
        if (c != '/' && c != '\\') {
          state = State::kAuthority;
          --p;
        }
        break;

      case State::kAuthority:
        // The last '@' ends the userinfo, and earlier ones are kept as "%40". For example,
        // "a:b@c@h" gives username "a", password "b%40c" and host "h".
        if (c == '@') {
          if (at_sign_seen) buffer.insert(0, "%40");
          at_sign_seen = true;
          for (char b : buffer) {
            if (b == ':' && !password_token_seen) {
              password_token_seen = true;
              continue;
            }
            percent_encode_into(password_token_seen ? url_.password : url_.username, std::string_view(&b, 1),
                                EncodeSet::kUserinfo);
          }
          buffer.clear();
        } else if (c == kEof || c == '/' || c == '?' || c == '#' || (special() && c == '\\')) {
          if (at_sign_seen && buffer.empty()) return make_error("empty host");
          // p rewinds to just before the buffered text, so kHost reads it again. With "h:80/", p
          // moves from '/' back five places and ++p lands on 'h'.
          p -= static_cast<std::ptrdiff_t>(buffer.size()) + 1;
          buffer.clear();
          state = State::kHost;
        } else {
          buffer += static_cast<char>(c);
        }
        break;

      case State::kHost:
        // A ':' between brackets belongs to the address, as in "[::1]:8080".
        if (c == ':' && !inside_brackets) {
          if (buffer.empty()) return make_error("empty host");
          auto host = parse_host(buffer, !special());
          if (!host) return std::move(host).error();
          url_.host = std::move(host).value();
          buffer.clear();
          state = State::kPort;
        } else if (c == kEof || c == '/' || c == '?' || c == '#' || (special() && c == '\\')) {
          --p;
          if (special() && buffer.empty()) return make_error("empty host");
          auto host = buffer.empty() ? Result<std::string>(std::string()) : parse_host(buffer, !special());
          if (!host) return std::move(host).error();
          url_.host = std::move(host).value();
          buffer.clear();
          state = State::kPathStart;
        } else {
          if (c == '[') inside_brackets = true;
          if (c == ']') inside_brackets = false;
          buffer += static_cast<char>(c);
        }
        break;

      case State::kPort:
        if (ascii::is_digit(static_cast<char>(c))) {
          buffer += static_cast<char>(c);
        } else if (c == kEof || c == '/' || c == '?' || c == '#' || (special() && c == '\\')) {
          if (!buffer.empty()) {
            // The range is checked after each digit, so a long digit string cannot overflow.
            // "0080" gives 80 and "65536" fails.
            unsigned long value = 0;
            for (char d : buffer) {
              value = value * 10 + static_cast<unsigned long>(d - '0');
              if (value > 65535) return make_error("invalid port number");
            }
            auto port = static_cast<std::uint16_t>(value);
            if (default_port(url_.scheme) == port) url_.port.reset();
            else url_.port = port;
            buffer.clear();
          }
          state = State::kPathStart;
          --p;
        } else {
          return make_error("invalid port number");
        }
        break;

      case State::kFile:
        url_.scheme = "file";
        url_.host = "";
        if (c == '/' || c == '\\') {
          state = State::kFileSlash;
        } else if (base_ && base_->scheme == "file") {
          url_.host = base_->host;
          url_.path = base_->path;
          url_.query = base_->query;
          if (c == '?') {
            url_.query = "";
            state = State::kQuery;
          } else if (c == '#') {
            url_.fragment = "";
            state = State::kFragment;
          } else if (c != kEof) {
            url_.query.reset();
            // A relative input starting with a drive letter drops the base path entirely instead
            // of shortening it.
            if (!starts_with_drive_letter(from(p))) shorten_path(url_);
            else url_.path.clear();
            state = State::kPath;
            --p;
          }
        } else {
          state = State::kPath;
          --p;
        }
        break;

      case State::kFileSlash:
        if (c == '/' || c == '\\') {
          state = State::kFileHost;
        } else {
          if (base_ && base_->scheme == "file") {
            url_.host = base_->host;
            if (!starts_with_drive_letter(from(p)) && !base_->path.empty() &&
                is_normalized_drive_letter(base_->path[0]))
              url_.path.push_back(base_->path[0]);
          }
          state = State::kPath;
          --p;
        }
        break;

      case State::kFileHost:
        if (c == kEof || c == '/' || c == '\\' || c == '?' || c == '#') {
          --p;
          if (is_drive_letter(buffer)) {
            state = State::kPath;  // the buffer is kept: it becomes the first path segment
          } else if (buffer.empty()) {
            url_.host = "";
            state = State::kPathStart;
          } else {
            auto host = parse_host(buffer, false);
            if (!host) return std::move(host).error();
            url_.host = *host == "localhost" ? std::string() : std::move(host).value();
            buffer.clear();
            state = State::kPathStart;
          }
        } else {
          buffer += static_cast<char>(c);
        }
        break;

      case State::kPathStart:
        // A special URL always gets a path, taking one leading slash. A non-special one gets a
        // path only when something other than '?' or '#' follows.
        if (special()) {
          state = State::kPath;
          if (c != '/' && c != '\\') --p;
        } else if (c == '?') {
          url_.query = "";
          state = State::kQuery;
        } else if (c == '#') {
          url_.fragment = "";
          state = State::kFragment;
        } else if (c != kEof) {
          state = State::kPath;
          if (c != '/') --p;
        }
        break;

      case State::kPath:
        if (c == kEof || c == '/' || (special() && c == '\\') || c == '?' || c == '#') {
          const bool slash = c == '/' || (special() && c == '\\');
          // A final ".." or "." with no slash after it adds an empty segment: "/a/b/.." gives [a,
          // ""], serialised as "/a/".
          if (is_double_dot(buffer)) {
            shorten_path(url_);
            if (!slash) url_.path.emplace_back();
          } else if (is_single_dot(buffer) && !slash) {
            url_.path.emplace_back();
          } else if (!is_single_dot(buffer)) {
            // "C|" becomes "C:" only as the first segment of a file path.
            if (url_.scheme == "file" && url_.path.empty() && is_drive_letter(buffer)) buffer[1] = ':';
            url_.path.push_back(buffer);
          }
          buffer.clear();
          if (c == '?') {
            url_.query = "";
            state = State::kQuery;
          } else if (c == '#') {
            url_.fragment = "";
            state = State::kFragment;
          }
        } else {
          // c is not kEof here, so s_[p] is in range.
          percent_encode_into(buffer, std::string_view(&s_[p], 1), EncodeSet::kPath);
        }
        break;

      case State::kOpaquePath:
        if (c == '?') {
          url_.query = "";
          state = State::kQuery;
        } else if (c == '#') {
          url_.fragment = "";
          state = State::kFragment;
        } else if (c == ' ') {
          // A space just before '?' or '#' becomes %20 so that it survives in the path; "a:b c ?q"
          // gives the opaque path "b c%20".
          int next = at(p + 1);
          *url_.opaque_path += (next == '?' || next == '#') ? "%20" : " ";
        } else if (c != kEof) {
          percent_encode_into(*url_.opaque_path, std::string_view(&s_[p], 1), EncodeSet::kC0Control);
        }
        break;

      case State::kQuery:
        // The query is buffered whole and encoded only at '#' or the end; special schemes also
        // encode '\''.
        if (c == '#' || c == kEof) {
          percent_encode_into(*url_.query, buffer, special() ? EncodeSet::kSpecialQuery : EncodeSet::kQuery);
          buffer.clear();
          if (c == '#') {
            url_.fragment = "";
            state = State::kFragment;
          }
        } else {
          buffer += static_cast<char>(c);
        }
        break;

      case State::kFragment:
        if (c != kEof) percent_encode_into(*url_.fragment, std::string_view(&s_[p], 1), EncodeSet::kFragment);
        break;
    }
    // The loop ends only once kEof is reached at or past the end, so a state that stepped back on
    // kEof gets one more step.
    if (c == kEof && p >= static_cast<std::ptrdiff_t>(s_.size())) break;
  }
  return std::move(url_);
}

}  // namespace

bool is_special_scheme(std::string_view scheme) {
  return scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" || scheme == "ftp" ||
         scheme == "file";
}

std::optional<std::uint16_t> default_port(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  if (scheme == "ftp") return 21;
  return std::nullopt;
}

bool Url::is_special() const { return is_special_scheme(scheme); }

// An opaque path is returned as is. Otherwise each segment gets a leading '/': [a, ""] gives "/a/"
// and an empty path gives "".
std::string Url::pathname() const {
  if (opaque_path) return *opaque_path;
  std::string out;
  for (const auto& segment : path) {
    out += '/';
    out += segment;
  }
  return out;
}

std::string Url::href() const {
  std::string out = scheme + ":";
  if (host) {
    out += "//";
    if (!username.empty() || !password.empty()) {
      out += username;
      if (!password.empty()) out += ":" + password;
      out += '@';
    }
    out += *host;
    if (port) out += ":" + std::to_string(*port);
  } else if (!opaque_path && path.size() > 1 && path[0].empty()) {
    out += "/.";
  }
  out += pathname();
  if (query) out += "?" + *query;
  if (fragment) out += "#" + *fragment;
  return out;
}

Result<Url> parse(std::string_view input, const Url* base) { return Parser(preprocess(input), base).run(); }

// Uses the same trimming and scheme rule as parse without checking the rest: "  HTTP:x" answers
// "http".
std::optional<std::string> scheme_of(std::string_view input) {
  const std::string text = preprocess(input);
  const std::size_t colon = scheme_end(text);
  if (colon == std::string::npos) return std::nullopt;
  return ascii::to_lower(std::string_view(text).substr(0, colon));
}

}  // namespace orlesk::url
