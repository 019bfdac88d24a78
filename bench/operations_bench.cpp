// Read, program and verify of a 16 MiB SPI flash on an emulated programmer,
// against the floor of the same link measured in the same run: the number of
// exchanges each operation makes times the cost of one exchange of the same
// sizes. The goal is at most 1.15 times that floor, with no copy of the chip
// beyond the buffers.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>

#include "core/buffers/buffers.h"
#include "core/catalogue/catalogue.h"
#include "core/link/identity.h"
#include "core/operations/chip_operations.h"
#include "core/shell/chip_selection.h"
#include "core/workbench.h"
#include "null_reporter.h"
#include "emulator/in_process_transport.h"

namespace {

using namespace brenvo;

using bench::NullReporter;

SelectedChip Flash16MiB() {
  SilentNotifier silent;
  auto catalogue = Catalogue::Load(silent, 0);
  std::string error;
  return *catalogue->Record(*catalogue->FindChip("W25Q128JV", &error));
}

struct Setup {
  Setup() : chip(Flash16MiB()), emulator(1, {}, chip) {
    wb.programmers.transport = emulator.transport();
    wb.programmers.notifier = &notifier;
    OpenProgrammers(wb.programmers);
    SelectChip(wb, chip);
    std::uint32_t x = 7;
    for (std::uint32_t i = 0; i < chip.code_size; ++i) wb.buffers.CodeBuffer.data()[i] = static_cast<std::uint8_t>((x = x * 1103515245u + 12345u) >> 24);
    ShowBufferSum(wb.buffers, wb.chip);
  }
  double Operation(OperationCode code) {
    OperationRequest req;
    req.code = code;
    req.areas = AreaChoices{.code = true};
    req.options.check_id = false;
    req.options.verify_after = false;
    req.options.erase_before = code == OperationCode::kProgram;
    SetWholeRange(wb.chip, req.options);
    ProgrammerChannel ch = ProgrammerChannel::SlotOne(wb);
    OperationState state;
    const auto t0 = std::chrono::steady_clock::now();
    if (StartOperation(wb, ch, req, reporter, state)) RunOperationWorker(wb, ch, req, reporter, state);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (state.StopFlag) std::fprintf(stderr, "operation stopped: %s\n", state.status.c_str());
    return s;
  }
  // `count` bare exchanges of the sizes a block loop uses.
  double Floor(std::size_t count, std::size_t sent, std::size_t reply) {
    ProgrammerChannel ch = ProgrammerChannel::SlotOne(wb);
    const auto t0 = std::chrono::steady_clock::now();
    for (std::size_t i = 0; i < count; ++i) {
      const std::size_t n = reply != 0 ? EncodeReadCode(ch.command(), static_cast<std::uint32_t>(i * reply), static_cast<std::uint16_t>(reply))
                                       : EncodeWriteCode(ch.command(), static_cast<std::uint32_t>(i * (sent - 7)),
                                                         std::span<const std::uint8_t>(wb.buffers.CodeBuffer.data(), sent - 7));
      auto lock = ch.Lock();
      ch.Send(n);
      if (reply != 0) ch.Read(reply, kReplyTimeoutMs);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }

  SelectedChip chip;
  Workbench wb;
  RecordingNotifier notifier;
  emu::InProcessEmulator emulator;
  NullReporter reporter;
};

Setup& TheSetup() {
  static Setup s;
  return s;
}

// Every re-open of the transaction waits 100 ms for the programmer to power
// the chip down; those waits are part of the protocol, not of our overhead.
constexpr double kReopenPause = 0.1;

void Report(benchmark::State& state, double op, double floor) {
  state.counters["ratio_to_floor"] = op / floor;
  state.counters["floor_ms"] = floor * 1000;
}

void BM_Program16MiB(benchmark::State& state) {
  Setup& s = TheSetup();
  const std::size_t pages = s.chip.code_size / s.chip.write_block;
  for (auto _ : state) {
    const double op = s.Operation(OperationCode::kProgram);
    // Pages plus a status poll after every 20th (each a 32-byte reply), and
    // the re-opens after the erase, after the code and at the chip reset.
    const double floor =
        s.Floor(pages, s.chip.write_block + 7, 0) + s.Floor(pages / 20, 18, 32) + 3 * kReopenPause;
    state.SetIterationTime(op);
    Report(state, op, floor);
  }
}
BENCHMARK(BM_Program16MiB)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_Read16MiB(benchmark::State& state) {
  Setup& s = TheSetup();
  const std::size_t blocks = s.chip.code_size / s.chip.ReadBlock();
  for (auto _ : state) {
    const double op = s.Operation(OperationCode::kRead);
    const double floor = s.Floor(blocks, 18, s.chip.ReadBlock()) + s.Floor(blocks / 20, 18, 32) + kReopenPause;
    state.SetIterationTime(op);
    Report(state, op, floor);
  }
}
BENCHMARK(BM_Read16MiB)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_Verify16MiB(benchmark::State& state) {
  Setup& s = TheSetup();
  const std::size_t blocks = s.chip.code_size / s.chip.ReadBlock();
  for (auto _ : state) {
    const double op = s.Operation(OperationCode::kVerify);
    const double floor = s.Floor(blocks, 18, s.chip.ReadBlock()) + kReopenPause;  // the chip reset after the code
    state.SetIterationTime(op);
    Report(state, op, floor);
  }
}
BENCHMARK(BM_Verify16MiB)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
