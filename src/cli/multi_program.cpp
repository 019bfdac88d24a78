#include "cli/multi_program.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>

#include "cli/cli_reporter.h"
#include "cli/stderr_notifier.h"
#include "cli/verb.h"
#include "core/buffers/buffers.h"
#include "core/link/device_directory.h"
#include "core/operations/multi_program.h"
#include "core/projects/project_commands.h"

namespace brenvo::cli {

namespace {

constexpr auto kChipPollPeriod = std::chrono::milliseconds(200);

// What every slot prints goes through one of these, so lines of different
// slots never mix. On a terminal each slot owns one line that is redrawn in
// place; otherwise each log line is printed with its slot number; with
// --json each event is one object that names its slot.
class SlotConsole {
 public:
  SlotConsole(const std::vector<int>& slots, bool json)
      : slots_(slots), json_(json), terminal_(!json && ::isatty(STDOUT_FILENO) != 0), lines_(slots.size()) {
    if (terminal_) {
      for (int k : slots_) std::printf("[%d] \n", k);
      std::fflush(stdout);
    }
  }

  void Line(int slot, std::string_view text) {
    std::lock_guard lock(mutex_);
    if (json_) {
      std::printf("{\"event\":\"log\",\"slot\":%d,\"text\":%s}\n", slot, JsonString(text).c_str());
    } else if (terminal_) {
      Row(slot).text = std::string(text);
      Redraw(slot);
    } else {
      std::printf("[%d] %.*s\n", slot, static_cast<int>(text.size()), text.data());
    }
    std::fflush(stdout);
  }

  void Progress(int slot, unsigned percent) {
    std::lock_guard lock(mutex_);
    State& row = Row(slot);
    if (percent == row.percent) return;
    row.percent = percent;
    if (json_) {
      std::printf("{\"event\":\"progress\",\"slot\":%d,\"percent\":%u}\n", slot, percent);
    } else if (terminal_) {
      Redraw(slot);
    } else {
      return;
    }
    std::fflush(stdout);
  }

  void Result(int slot, bool ok, const std::string& status, const std::string& serial) {
    std::lock_guard lock(mutex_);
    if (json_) {
      std::printf("{\"event\":\"result\",\"slot\":%d,\"ok\":%s,\"status\":%s", slot, ok ? "true" : "false",
                  JsonString(status).c_str());
      if (!serial.empty()) std::printf(",\"serial\":%s", JsonString(serial).c_str());
      std::printf("}\n");
    } else {
      std::string line = (ok ? "ok: " : "FAILED: ") + status;
      if (!serial.empty()) line += " (serial " + serial + ")";
      if (terminal_) {
        State& row = Row(slot);
        row.text = line;
        row.percent = 1000;
        Redraw(slot);
      } else {
        std::printf("[%d] %s\n", slot, line.c_str());
      }
    }
    std::fflush(stdout);
  }

  void Count(std::uint64_t programmed, std::uint64_t failed) {
    std::lock_guard lock(mutex_);
    if (json_) {
      std::printf("{\"event\":\"count\",\"programmed\":%llu,\"failed\":%llu}\n",
                  static_cast<unsigned long long>(programmed), static_cast<unsigned long long>(failed));
    } else if (terminal_) {
      std::printf("\rProgrammed: %llu  Failed: %llu\x1b[K", static_cast<unsigned long long>(programmed),
                  static_cast<unsigned long long>(failed));
      counted_ = true;
    } else {
      std::printf("Programmed: %llu  Failed: %llu\n", static_cast<unsigned long long>(programmed),
                  static_cast<unsigned long long>(failed));
    }
    std::fflush(stdout);
  }

  void End() {
    std::lock_guard lock(mutex_);
    if (terminal_ && counted_) std::printf("\n");
    std::fflush(stdout);
  }

 private:
  struct State {
    std::string text;
    unsigned percent = 1000;  // none shown
  };
  State& Row(int slot) {
    const auto at = std::find(slots_.begin(), slots_.end(), slot) - slots_.begin();
    return lines_[static_cast<std::size_t>(at)];
  }
  // The cursor rests below the slots' lines (on the count line once there is one).
  void Redraw(int slot) {
    const auto at = std::find(slots_.begin(), slots_.end(), slot) - slots_.begin();
    const auto up = static_cast<int>(slots_.size()) - static_cast<int>(at);
    const State& row = lines_[static_cast<std::size_t>(at)];
    std::string text = row.text;
    if (text.size() > 60) text.resize(60);
    std::printf("\x1b[s\x1b[%dA\r\x1b[K[%d] ", up, slot);
    if (row.percent <= 100) std::printf("%3u%% ", row.percent);
    std::printf("%s\x1b[u", text.c_str());
  }

  std::vector<int> slots_;
  bool json_;
  bool terminal_;
  bool counted_ = false;
  std::mutex mutex_;
  std::vector<State> lines_;
};

// One slot's reporter: its lines and progress to the console. Never asks
// anything; messages (checksum, serial number) are lines of the slot too.
class SlotPrinter final : public OperationReporter {
 public:
  SlotPrinter(SlotConsole& console, int slot, Workbench& wb) : console_(console), slot_(slot), wb_(wb) {}

  void SetStatus(std::string_view text, bool) override { console_.Line(slot_, text); }
  void Log(std::string_view line) override { console_.Line(slot_, line); }
  void ClearLog() override {}
  void SetProgressRange(std::uint32_t low, std::uint32_t high) override {
    std::lock_guard lock(mutex_);
    low_ = low;
    high_ = high;
    position_ = low;
  }
  void SetProgressStep(std::uint32_t step) override {
    std::lock_guard lock(mutex_);
    step_ = step;
  }
  void StepProgress() override {
    std::unique_lock lock(mutex_);
    position_ = std::min<std::uint64_t>(position_ + step_, high_);
    Show(lock);
  }
  void SetProgressPosition(std::uint32_t position) override {
    std::unique_lock lock(mutex_);
    position_ = position;
    Show(lock);
  }
  // The erase has no progress of its own; the line says what runs.
  void StartTimedStepping(std::chrono::milliseconds) override {}
  void StopTimedStepping() override {}
  void Beep() override {}
  void ShowMessage(std::string_view text) override { console_.Line(slot_, text); }
  MismatchChoice AskMismatch(std::string_view) override { return MismatchChoice::kStop; }
  void RefreshBufferView() override {}
  void ConfigChanged() override {}
  void ShowBufferPosition(int, std::uint32_t) override {}
  // Called under SerialLock: the project file takes the advanced settings now.
  void SaveProjectSerial() override {
    StderrNotifier notifier;
    RewriteProjectSerialSettings(wb_, notifier);
  }

 private:
  void Show(std::unique_lock<std::mutex>& lock) {
    const std::uint64_t span = high_ > low_ ? high_ - low_ : 0;
    const unsigned percent =
        span == 0 ? 0
                  : static_cast<unsigned>(std::min<std::uint64_t>(
                        100, (position_ - std::min<std::uint64_t>(position_, low_)) * 100 / span));
    lock.unlock();
    console_.Progress(slot_, percent);
  }

  SlotConsole& console_;
  const int slot_;
  Workbench& wb_;
  std::mutex mutex_;
  std::uint64_t low_ = 0, high_ = 0, step_ = 1, position_ = 0;
};

// What one look into a socket found.
enum class SocketLook { kEmpty, kProgrammed, kErased };

// Reads the first code block (is it erased?), then the chip's ID, in one
// transaction; the ID comes last, so a chip taken out during the look is
// seen as gone rather than as an erased chip. Without an ID an empty socket
// cannot be told from an erased chip.
SocketLook LookIntoSocket(Workbench& wb, int slot, const SelectedChip& chip, std::uint8_t interface_byte) {
  std::array<std::uint8_t, kBlockSize> command{};
  std::array<std::uint8_t, kBlockSize> reply{};
  if (!wb.programmers.IsOpen(slot)) return SocketLook::kEmpty;
  ProgrammerChannel ch(wb.programmers, wb.programmers.HandleOf(slot), command, reply, wb.LanguageFlag);
  if (OpenChip(ch, chip, interface_byte).result != kChipReady) return SocketLook::kEmpty;
  bool erased = false;
  bool present = true;
  {
    auto lock = ch.Lock();
    const std::uint32_t n = std::min(chip.ReadBlock(), chip.code_size);
    int got = -1;
    if (ch.Send(EncodeReadCode(ch.command(), 0, static_cast<std::uint16_t>(n))))
      got = ch.Read(n, kReplyTimeoutMs);
    erased = got == static_cast<int>(n) &&
             std::all_of(reply.begin(), reply.begin() + n, [](std::uint8_t b) { return b == 0xFF; });
  }
  if (chip.id_length > 0) {
    present = ReopenChip(ch, chip, interface_byte).result == kChipReady &&
              ReadAndCheckChipId(ch, chip, wb.LanguageFlag, true).verdict.match;
  }
  CloseTransaction(ch);
  if (!present) return SocketLook::kEmpty;
  return erased ? SocketLook::kErased : SocketLook::kProgrammed;
}

// Waits for the next chip in the socket of `slot`: one that answers with its
// ID after the socket was seen without it, or whose first block is erased
// (when the image's is not). Two looks in a row must agree, so a chip on its
// way in or out is not taken. False when stopped.
bool WaitForNextChip(Workbench& wb, int slot, const SelectedChip& chip, std::uint8_t interface_byte,
                     bool image_starts_erased, const std::function<bool()>& stopped) {
  bool emptied = false;
  int agreeing = 0;
  while (!stopped()) {
    const SocketLook look = LookIntoSocket(wb, slot, chip, interface_byte);
    if (look == SocketLook::kEmpty) emptied = true;
    const bool fresh =
        look != SocketLook::kEmpty && (emptied || (look == SocketLook::kErased && !image_starts_erased));
    agreeing = fresh ? agreeing + 1 : 0;
    if (agreeing == 2) return true;
    std::this_thread::sleep_for(kChipPollPeriod);
  }
  return false;
}

}  // namespace

std::optional<std::vector<int>> ParseSlotList(const std::string& text) {
  if (text == "all") return std::vector<int>{1, 2, 3, 4};
  std::vector<int> slots;
  std::stringstream in(text);
  std::string item;
  while (std::getline(in, item, ',')) {
    if (item.size() != 1 || item[0] < '1' || item[0] > '0' + kSlotCount) return std::nullopt;
    const int k = item[0] - '0';
    if (std::find(slots.begin(), slots.end(), k) != slots.end()) return std::nullopt;
    slots.push_back(k);
  }
  if (slots.empty()) return std::nullopt;
  return slots;
}

int ProgramOnSlots(Workbench& wb, const OperationRequest& request, const SlotRunOptions& options,
                   Notifier& notifier) {
  wb.programmers.notifier = &notifier;
  if (!AttachDeviceDirectory(wb.programmers, notifier, wb.LanguageFlag)) return kExitFailed;
  OpenProgrammers(wb.programmers);

  MultiProgramShared shared;
  SlotConsole console(options.slots, options.json);
  std::vector<std::unique_ptr<ProgramSlot>> slots;
  for (int k : options.slots) {
    slots.push_back(std::make_unique<ProgramSlot>(wb, shared, k));
    slots.back()->TakeCopies();
  }
  const SelectedChip& chip = wb.chip;
  const std::uint32_t first_block = std::min(chip.ReadBlock(), chip.code_size);
  const bool image_starts_erased =
      std::all_of(wb.buffers.CodeBuffer.data(), wb.buffers.CodeBuffer.data() + first_block,
                  [](std::uint8_t b) { return b == 0xFF; });
  const std::function<bool()> stopped = [&] { return options.stop != nullptr && options.stop->load(); };

  std::atomic<std::uint64_t> failures{0};
  std::vector<std::thread> workers;
  for (std::size_t i = 0; i < slots.size(); ++i) {
    workers.emplace_back([&, i] {
      ProgramSlot& slot = *slots[i];
      SlotPrinter printer(console, slot.slot(), wb);
      for (bool first = true; first || (options.repeat && !stopped()); first = false) {
        if (!first) {
          console.Line(slot.slot(), "Waiting for the next chip...");
          if (!WaitForNextChip(wb, slot.slot(), chip, wb.InterfaceByte, image_starts_erased, stopped)) break;
        }
        const bool ok = slot.StartAndRun(request, printer);
        if (!ok) failures.fetch_add(1);
        const std::string status = ok ? "Programming Successful!" : slot.State().status;
        console.Result(slot.slot(), ok, status.empty() ? "Programming Stopped!" : status, slot.SerialText());
        if (options.repeat) console.Count(shared.ProgramCount.load(), failures.load());
      }
    });
  }
  for (std::thread& t : workers) t.join();
  console.End();
  if (!options.repeat) console.Count(shared.ProgramCount.load(), failures.load());
  bool all_ok = failures.load() == 0;
  for (const auto& slot : slots) {
    if (!slot->SerialText().empty() && !slot->SerialRecorded()) all_ok = false;
  }
  return all_ok ? kExitOk : kExitFailed;
}

}  // namespace brenvo::cli
