// Intel HEX reader on every target: the first input byte picks the chip and
// target (ordinary areas with offsets, and "All  Memory" of the four PIC
// families), the second the offsets; the rest is the file.
#include <cstddef>
#include <cstdint>

#include "core/catalogue/config_kinds.h"
#include "core/files/file_load.h"
#include "core/shell/chip_selection.h"
#include "core/workbench.h"

namespace {

brenvo::SelectedChip Chip(std::uint8_t config_kind, std::uint32_t code, std::uint32_t data,
                          std::uint32_t extra, std::uint32_t param_d) {
  brenvo::SelectedChip chip;
  chip.protocol = 3;
  chip.code_size = code;
  chip.data_size = data;
  chip.extra_size = extra;
  chip.config_kind = config_kind;
  chip.param_d = param_d;
  chip.flags = brenvo::chip_flags::kReservedRange;
  return chip;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::uint8_t pick = data[0] % 9;
  const std::uint8_t offsets = data[1];
  brenvo::Workbench wb;
  brenvo::LoadRequest req;
  req.format = brenvo::kFormatHex;
  switch (pick) {
    case 0:
    case 1:
    case 2:
    case 3:
      brenvo::SelectChip(wb, Chip(0, 0x800, 0x100, 0x40, 0));
      req.target = pick;
      req.file_start = (offsets & 0x0F) * 0x40u;
      req.buffer_start = (offsets >> 4) * 0x2u;
      wb.config.ReservedStart = 0x10;
      wb.config.ReservedEnd = 0x20;
      break;
    case 4:
      brenvo::SelectChip(wb, Chip(brenvo::config_kind::kPic18, 0x8000, 0x100, 0, 6));
      req.target = brenvo::kTargetAll;
      break;
    case 5:
      brenvo::SelectChip(wb, Chip(brenvo::config_kind::kPic14, 0x1000, 0x80, 0, 23));
      req.target = brenvo::kTargetAll;
      break;
    case 6:
      brenvo::SelectChip(wb, Chip(brenvo::config_kind::kPic12, 0x1FE, 0, 0, 11));
      req.target = brenvo::kTargetAll;
      break;
    case 7:
      brenvo::SelectChip(wb, Chip(brenvo::config_kind::kPic12, 0x7FE, 0x40, 0, 10));
      req.target = brenvo::kTargetAll;
      break;
    default:
      brenvo::SelectChip(wb, Chip(brenvo::config_kind::kPic18Short, 0x100, 0, 0, 1));
      req.target = brenvo::kTargetAll;
      break;
  }
  brenvo::MemorySource in({data + 2, size - 2});
  brenvo::SilentNotifier quiet;
  brenvo::LoadFrom(wb, req, &in, quiet);
  return 0;
}
