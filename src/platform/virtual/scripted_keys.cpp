#include "platform/virtual/scripted_keys.h"

namespace orvex {

void ScriptedKeys::type(std::string_view text, double at) {
  for (char c : text) key(std::string(1, c), at);
}

void ScriptedKeys::key(std::string keyText, double at) {
  script_.push_back({at, std::move(keyText)});
}

std::optional<std::string> ScriptedKeys::takeKey() {
  if (script_.empty() || script_.front().at > clock_.now()) return std::nullopt;
  std::string text = std::move(script_.front().text);
  script_.pop_front();
  return text;
}

double ScriptedKeys::nextDeadline() const {
  if (script_.empty()) return kNoDeadline;
  return script_.front().at;  // a key typed "at once" (-1) is due now
}

}  // namespace orvex
