// Clipboard blocks under the private format come from any program on the
// desktop: byte 0 picks the data area's size, byte 1 the paste position, the
// rest is the block. Whatever it claims, the paste must stay inside the area
// and leave BufferSum equal to the sum of the buffers.
#include <cstdint>
#include <cstdlib>

#include "core/buffers/cell_edit.h"
#include "core/workbench.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static brenvo::Workbench wb;
  if (size < 2) return 0;
  wb.chip.protocol = 1;
  wb.chip.data_size = 1u + data[0] * 257u;
  wb.buffers.BufferSum = brenvo::ComputeBufferSum(wb.buffers, wb.chip);
  brenvo::HexEditorState state;
  state.CurrentAddress = data[1] * 263u;
  const auto block = brenvo::DecodeClipboardBlock({data + 2, size - 2});
  if (!block) return 0;
  if (block->data() + block->size() > data + size) std::abort();
  const brenvo::PasteResult r = brenvo::PasteBlock(wb, state, brenvo::kAreaData, *block);
  if (r.written > block->size()) std::abort();
  if (r.written != 0 && std::uint64_t{r.start} + r.written > wb.chip.data_size) std::abort();
  if (wb.buffers.BufferSum != brenvo::ComputeBufferSum(wb.buffers, wb.chip)) std::abort();
  return 0;
}
