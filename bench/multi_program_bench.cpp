// Four production slots programming a 4 MiB flash each, against one slot
// alone, in the same run, over real sockets to the emulator serving four
// programmers with a per-transfer latency. The slots share no transfer state,
// so their runs should overlap: the goal is at most 1.3 times the time of
// one slot alone (counter four_vs_one).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "core/buffers/buffers.h"
#include "core/catalogue/catalogue.h"
#include "core/operations/multi_program.h"
#include "core/shell/chip_selection.h"
#include "core/workbench.h"
#include "emulator/emulator_server.h"
#include "null_reporter.h"

namespace {

using namespace brenvo;

using bench::NullReporter;

SelectedChip Flash4MiB() {
  SilentNotifier silent;
  auto catalogue = Catalogue::Load(silent, 0);
  std::string error;
  return *catalogue->Record(*catalogue->FindChip("W25Q32JV", &error));
}

struct Setup {
  Setup() : chip(Flash4MiB()) {
    char pattern[] = "/tmp/brenvo-multi-bench-XXXXXX";
    dir = ::mkdtemp(pattern);
    std::vector<emu::EmulatedProgrammer> programmers;
    for (int k = 0; k < kSlotCount; ++k) programmers.emplace_back(emu::EmulatedIdentity{}, chip);
    server = std::make_unique<emu::EmulatorServer>(
        emu::ServerOptions{dir, std::nullopt, std::nullopt, std::chrono::microseconds(20)},
        std::move(programmers));
    std::string error;
    if (!server->Start(&error)) std::fprintf(stderr, "emulator: %s\n", error.c_str());
    serving = std::thread([this] { server->Run(); });
    wb.programmers.transport = MakeSocketTransport(dir.string());
    wb.programmers.notifier = &notifier;
    OpenProgrammers(wb.programmers);
    SelectChip(wb, chip);
    std::uint32_t x = 7;
    for (std::uint32_t i = 0; i < chip.code_size; ++i) {
      wb.buffers.CodeBuffer.data()[i] = static_cast<std::uint8_t>((x = x * 1103515245u + 12345u) >> 24);
    }
    ShowBufferSum(wb.buffers, wb.chip);
    request.code = OperationCode::kProgram;
    request.areas = AreaChoices{.code = true};
    request.options.erase_before = true;
    request.options.verify_after = true;
    request.options.check_id = false;
    SetWholeRange(chip, request.options);
    for (int k = 1; k <= kSlotCount; ++k) {
      slots.push_back(std::make_unique<ProgramSlot>(wb, shared, k));
      slots.back()->TakeCopies();
    }
  }
  ~Setup() {
    CloseProgrammers(wb.programmers);
    server->Stop();
    serving.join();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  // Seconds for `count` slots programming at once.
  double Run(int count) {
    std::vector<std::thread> workers;
    std::vector<NullReporter> reporters(static_cast<std::size_t>(count));
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < count; ++i) {
      workers.emplace_back([this, i, &reporters] {
        if (!slots[static_cast<std::size_t>(i)]->StartAndRun(request,
                                                             reporters[static_cast<std::size_t>(i)])) {
          std::fprintf(stderr, "slot %d stopped: %s\n", i + 1,
                       slots[static_cast<std::size_t>(i)]->State().status.c_str());
        }
      });
    }
    for (auto& t : workers) t.join();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }

  SelectedChip chip;
  std::filesystem::path dir;
  std::unique_ptr<emu::EmulatorServer> server;
  std::thread serving;
  Workbench wb;
  MultiProgramShared shared;
  RecordingNotifier notifier;
  OperationRequest request;
  std::vector<std::unique_ptr<ProgramSlot>> slots;
};

Setup& TheSetup() {
  static Setup s;
  return s;
}

void BM_FourSlotsAgainstOne(benchmark::State& state) {
  Setup& s = TheSetup();
  for (auto _ : state) {
    const double one = s.Run(1);
    const double four = s.Run(4);
    state.SetIterationTime(four);
    state.counters["one_slot_ms"] = one * 1000;
    state.counters["four_slots_ms"] = four * 1000;
    state.counters["four_vs_one"] = four / one;
  }
}
BENCHMARK(BM_FourSlotsAgainstOne)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
