// The two keys a prompt accepts, taken from its own text: the character after the
// first '(' and the one after the second.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/terminal/keys.h"

namespace zz::console {

struct PromptKeys {
  char first = 0;
  char second = 0;
};

PromptKeys KeysOfPrompt(std::string_view text);

enum class PromptAnswer { kFirst, kSecond, kOther, kEnded };

// Compares a key, upper-cased, with the prompt's keys; no key means the input ended.
PromptAnswer Classify(std::optional<terminal::KeyCode> key, PromptKeys keys);

// What a line-mode prompt echoes for a key; empty for keys that show nothing.
std::string EchoOf(std::optional<terminal::KeyCode> key);

}  // namespace zz::console
