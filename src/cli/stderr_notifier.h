// The CLI's notifier: messages go to standard error, one per line.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "core/common/notifier.h"

namespace brenvo::cli {

class StderrNotifier final : public Notifier {
 public:
  void ShowMessage(std::string_view text) override {
    std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
  }
};

}  // namespace brenvo::cli
