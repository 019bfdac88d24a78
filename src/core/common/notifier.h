// How the core tells the user something outside an operation: a message box in
// the GUI, a line on standard error in the CLI, a record in tests. Operations
// have their own, richer reporter.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace brenvo {

class Notifier {
 public:
  virtual ~Notifier() = default;
  virtual void ShowMessage(std::string_view text) = 0;
  virtual void Beep() {}
};

// Swallows everything (for callers that have no one to tell).
class SilentNotifier final : public Notifier {
 public:
  void ShowMessage(std::string_view) override {}
};

// Keeps every message; tests assert on it.
class RecordingNotifier final : public Notifier {
 public:
  void ShowMessage(std::string_view text) override { messages.emplace_back(text); }
  void Beep() override { ++beeps; }
  std::vector<std::string> messages;
  int beeps = 0;
};

}  // namespace brenvo
