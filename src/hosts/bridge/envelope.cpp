// Reading calls, writing answers, events and batches.
#include "hosts/bridge/envelope.hpp"

#include "domain/common/ascii.hpp"
#include "domain/common/json_limits.hpp"
#include "domain/common/json_writer.hpp"
#include "hosts/bridge/output_frame.hpp"

namespace orlesk::bridge {

namespace {

int hex4(std::string_view text, std::size_t at) {
  if (at + 4 > text.size()) return -1;
  int value = 0;
  for (char c : text.substr(at, 4)) {
    int digit = ascii::hex_value(c);
    if (digit < 0) return -1;
    value = value * 16 + digit;
  }
  return value;
}

// `text` with every \uXXXX escape of a surrogate that is not half of a pair replaced by
// \ufffd; nothing when there is none. Escapes are recognised only inside strings, so "\\udc00"
// (an escaped backslash) is left alone.
std::optional<std::string> replace_lone_surrogates(std::string_view text) {
  std::string out;
  std::size_t copied = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '"') in_string = !in_string;
    if (!in_string || c != '\\') continue;
    int unit = i + 1 < text.size() && text[i + 1] == 'u' ? hex4(text, i + 2) : -1;
    if (unit < 0xD800 || unit > 0xDFFF) {
      ++i;  // the escaped character, whatever it is
      continue;
    }
    int low = unit <= 0xDBFF && text.substr(i + 6, 2) == "\\u" ? hex4(text, i + 8) : -1;
    if (low >= 0xDC00 && low <= 0xDFFF) {
      i += 11;  // a pair
      continue;
    }
    out.append(text.substr(copied, i - copied));
    out += "\\ufffd";
    copied = i + 6;
    i += 5;
  }
  if (copied == 0) return std::nullopt;
  out.append(text.substr(copied));
  return out;
}

// The parser's message without its "[json.exception...] " prefix, cut to a readable length
// (it quotes the token it stopped at, which may be long).
std::string parse_error_text(const std::exception& e) {
  std::string_view what = e.what();
  if (auto end = what.find("] "); end != std::string_view::npos) what.remove_prefix(end + 2);
  constexpr std::size_t kMax = 200;
  std::string text(what.substr(0, kMax));
  if (what.size() > kMax) text += "...";
  return text;
}

}  // namespace

IncomingCall parse_call(std::string_view text) {
  IncomingCall call;
  // Values nested deeper than the limit are dropped while parsing (a page's calls never nest
  // that deep), so a hostile message cannot build a tree whose copies exhaust the stack; the
  // id at the top stays readable, and the call is answered with an error.
  bool too_deep = false;
  auto limit = [&too_deep](int depth, Json::parse_event_t, Json&) {
    if (static_cast<std::size_t>(depth) <= kMaxJsonDepth) return true;
    too_deep = true;
    return false;
  };
  Json message;
  try {
    message = Json::parse(text, limit);
  } catch (const Json::exception& e) {  // a syntax error, or a number too large for a double
    std::optional<std::string> mended = replace_lone_surrogates(text);
    if (mended) message = Json::parse(*mended, limit, /*allow_exceptions=*/false);
    if (!mended || message.is_discarded()) {
      call.error = "the message is not valid JSON: " + parse_error_text(e);
      return call;
    }
  }
  if (!message.is_object()) {
    call.error = std::string("the message must be a JSON object, not ") + message.type_name();
    return call;
  }
  auto id = message.find("id");
  if (id == message.end() || !(id->is_number() || id->is_string())) {
    call.error = id == message.end()
                     ? std::string("the message has no id")
                     : std::string("the id of a message must be a number or a string, not ") + id->type_name();
    return call;
  }
  call.id = id->dump();
  if (too_deep) {
    call.error = "the message is nested too deeply";
    return call;
  }
  auto cmd = message.find("cmd");
  if (cmd == message.end() || !cmd->is_string()) {
    call.error = "the message has no command name (cmd)";
    return call;
  }
  call.cmd = cmd->get<std::string>();
  auto args = message.find("args");
  if (args != message.end() && !args->is_null()) {
    if (!args->is_object()) {
      call.error = "the arguments of " + call.cmd + " must be a JSON object";
      return call;
    }
    call.args = std::move(*args);
  }
  return call;
}

std::string answer_message(std::string_view id, const commands::Answer& answer) {
  std::string out = "{\"id\":";
  out += id;
  if (answer.ok) {
    out += ",\"ok\":";
    out += answer.json.empty() ? std::string_view("null") : std::string_view(answer.json);
  } else {
    out += ",\"err\":";
    append_json_string(out, answer.error);
  }
  out += "}";
  return out;
}

std::string event_message(std::string_view event, const Json& payload) {
  // Written directly rather than through a Json envelope: no copy of the payload, and its
  // text (terminal output, mostly) is copied in runs instead of escaped byte by byte.
  std::string out = "{\"event\":";
  append_json_string(out, event);
  out += ",\"payload\":";
  append_json(out, payload);
  out += '}';
  return out;
}

std::string output_event_message(std::string_view session_id, std::string_view text) {
  constexpr std::string_view kHead = R"({"event":"pty-output","payload":{"project_id":)";
  constexpr std::string_view kData = R"(,"data":)";
  std::string out;
  // Room for the escapes of a typical terminal line end ("\r\n" per line) without growing.
  out.reserve(kHead.size() + session_id.size() + kData.size() + text.size() + text.size() / 16 + 16);
  out += kHead;
  append_json_string(out, session_id);
  out += kData;
  append_json_string(out, text);
  out += "}}";
  return out;
}

Message Message::output(std::string_view session_id, std::string_view text) {
  return {Kind::kOutput, std::make_shared<const std::string>(output_record(session_id, text))};
}

std::string_view batch_text(const std::vector<Message>& batch, std::string& out) {
  if (batch.size() == 1 && batch.front().kind == Message::Kind::kJson) return *batch.front().text;
  out.clear();
  if (batch.size() != 1) out += '[';
  for (const auto& message : batch) {
    if (message.kind == Message::Kind::kOutput) out += output_record_json(*message.text);
    else out += *message.text;
    out += ',';
  }
  if (batch.size() == 1) out.pop_back();
  else if (batch.empty()) out += ']';
  else out.back() = ']';
  return out;
}

}  // namespace orlesk::bridge
