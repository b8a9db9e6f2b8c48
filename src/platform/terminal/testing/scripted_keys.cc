/*
 * Serves the queued keys first in, first out; once the queue is empty, a read returns no key and
 * is counted.
 */
#include "platform/terminal/testing/scripted_keys.h"

#include "platform/terminal/pc_key_codes.h"

namespace zz::terminal {

ScriptedKeys::ScriptedKeys(std::string_view bytes) {
  for (char byte : bytes) keys_.push_back(KeyFromByte(static_cast<uint8_t>(byte)));
}

std::optional<KeyCode> ScriptedKeys::Next() {
  if (keys_.empty()) {
    ++readsAfterEnd_;
    return std::nullopt;
  }
  KeyCode key = keys_.front();
  keys_.pop_front();
  return key;
}

}  // namespace zz::terminal
