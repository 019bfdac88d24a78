// What the production slots share for the life of the process: the count of
// chips they programmed and the lock around their serial-number steps. The
// window keeps one for as long as it runs; brenvo-cli one per run.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

namespace brenvo {

struct MultiProgramShared {
  // Chips programmed successfully by the slots since the process started;
  // never reset.
  std::atomic<std::uint64_t> ProgramCount{0};
  // Held around each slot's serial-number steps: the next number at a slot's
  // start, the record line and the settings (or project) save at its end.
  std::mutex SerialLock;
};

}  // namespace brenvo
