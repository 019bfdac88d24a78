// `brenvo-cli program --slots 1,2,3,4|all FILE`: the same image programmed on
// several programmers at once, one production slot each.
#pragma once

#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "core/common/notifier.h"
#include "core/operations/chip_operations.h"
#include "core/workbench.h"

namespace brenvo::cli {

// "1,3", "all": the slot numbers in order, or nullopt for anything else.
std::optional<std::vector<int>> ParseSlotList(const std::string& text);

struct SlotRunOptions {
  std::vector<int> slots;
  bool json = false;
  // Wait for the next chip in each socket after each one, until `stop`.
  bool repeat = false;
  const std::atomic<bool>* stop = nullptr;
};

// Programs the Workbench's buffers (already loaded and checked) with `request`
// on every listed slot; prints progress, per-slot results and, with
// `repeat`, the running count. The exit code: 0 only when every chip of every
// slot was programmed.
int ProgramOnSlots(Workbench& wb, const OperationRequest& request, const SlotRunOptions& options,
                   Notifier& notifier);

}  // namespace brenvo::cli
