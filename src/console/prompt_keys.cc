#include "console/prompt_keys.h"

#include "charset/ascii_case.h"

namespace zz::console {

namespace {

char KeyAfterParenthesis(std::string_view text, size_t& from) {
  size_t open = text.find('(', from);
  if (open == std::string_view::npos || open + 1 >= text.size()) {
    from = text.size();
    return 0;
  }
  from = open + 1;
  return AsciiUpper(text[open + 1]);
}

}  // namespace

PromptKeys KeysOfPrompt(std::string_view text) {
  size_t from = 0;
  PromptKeys keys;
  keys.first = KeyAfterParenthesis(text, from);
  keys.second = KeyAfterParenthesis(text, from);
  return keys;
}

PromptAnswer Classify(std::optional<terminal::KeyCode> key, PromptKeys keys) {
  // Escape (or SIGINT, SIGTERM, SIGHUP, which arrive as Escape) ends the wait as
  // the end of input does.
  if (!key || terminal::KeyChar(*key) == terminal::kEscape) return PromptAnswer::kEnded;
  char c = AsciiUpper(static_cast<char>(terminal::KeyChar(*key)));
  if (c == 0) return PromptAnswer::kOther;  // function and cursor keys
  if (c == keys.first) return PromptAnswer::kFirst;
  if (c == keys.second) return PromptAnswer::kSecond;
  return PromptAnswer::kOther;
}

std::string EchoOf(std::optional<terminal::KeyCode> key) {
  if (!key) return {};
  uint8_t c = terminal::KeyChar(*key);
  if (c < 0x20 || c == 0x7F) return {};  // Escape, Enter and the like show nothing
  return std::string(1, static_cast<char>(c));
}

}  // namespace zz::console
