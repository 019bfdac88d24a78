// Typing into the hex editor: a keystroke writes one cell and moves BufferSum
// by that cell's difference, so its cost must be the same in a 64 KiB and a
// 128 MiB code area. The whole-area sum is timed beside it as the cost a
// keystroke would have if it recomputed the sum; a drag move costs the size
// of the block, not of the area.
#include <benchmark/benchmark.h>

#include <memory>

#include "core/buffers/cell_edit.h"
#include "core/shell/chip_selection.h"
#include "core/workbench.h"

namespace {

std::unique_ptr<brenvo::Workbench> BenchWith(std::uint32_t code_size) {
  auto wb = std::make_unique<brenvo::Workbench>();
  brenvo::SelectedChip chip;
  chip.protocol = 2;
  chip.code_size = code_size;
  brenvo::SelectChip(*wb, chip);
  return wb;
}

void BM_TypeByteCell(benchmark::State& state) {
  const auto size = static_cast<std::uint32_t>(state.range(0));
  auto wb = BenchWith(size);
  std::uint32_t cell = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        brenvo::WriteHexCell(*wb, brenvo::kAreaCode, cell, (cell & 1) != 0 ? "A5" : "5A"));
    cell = (cell + 1) % size;  // typing moves on cell by cell
  }
  state.SetLabel("area " + std::to_string(size >> 10) + " KiB");
}
BENCHMARK(BM_TypeByteCell)->Arg(64 << 10)->Arg(128 << 20);

void BM_WholeSum128MiB(benchmark::State& state) {
  auto wb = BenchWith(128u << 20);
  for (auto _ : state) benchmark::DoNotOptimize(brenvo::ComputeBufferSum(wb->buffers, wb->chip));
}
BENCHMARK(BM_WholeSum128MiB)->Unit(benchmark::kMillisecond);

void BM_DragMove256Bytes(benchmark::State& state) {
  auto wb = BenchWith(128u << 20);
  brenvo::HexEditorState editor;
  brenvo::BeginDragSelection(wb->buffers, wb->chip, editor, brenvo::kAreaCode, 1u << 20);
  std::uint32_t end = (1u << 20) + 255;
  for (auto _ : state) {
    brenvo::ExtendDragSelection(wb->buffers, wb->chip, editor, brenvo::kAreaCode, end);
    end ^= 1;  // the pointer wobbles over the last two cells
  }
}
BENCHMARK(BM_DragMove256Bytes);

}  // namespace

BENCHMARK_MAIN();
