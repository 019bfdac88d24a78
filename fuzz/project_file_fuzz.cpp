// Project file reader: any content must be refused cleanly or read without a
// crash or a read outside the buffers, by the steps of the open command
// (magic, head, chip check, header CRC, password form, buffers, buffer CRC),
// for chips of each buffer layout. The pad block and header must come back
// byte for byte when scrambled again.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <span>

#include "core/buffers/buffers.h"
#include "core/catalogue/config_kinds.h"
#include "core/projects/project_file.h"
#include "core/projects/project_password.h"
#include "core/shell/chip_selection.h"
#include "core/workbench.h"

namespace {

using namespace brenvo;

SelectedChip Chip(const char* name, std::uint8_t protocol, std::uint32_t code, std::uint32_t data,
                  std::uint32_t extra, std::uint8_t config_kind, std::uint32_t flags) {
  SelectedChip chip;
  std::copy_n(name, std::char_traits<char>::length(name), chip.name.begin());
  chip.protocol = protocol;
  chip.code_size = code;
  chip.data_size = data;
  chip.extra_size = extra;
  chip.config_kind = config_kind;
  chip.flags = flags;
  return chip;
}

// The chips the seeds were written for: bytes, AVR words with EEPROM,
// less code than one pad, and an extra area.
Workbench& BenchFor(const std::optional<SelectedChip>& saved) {
  static const std::array<SelectedChip, 4> chips{
      Chip("27C16", 2, 0x800, 0, 0, 0, 0),
      Chip("ATTINY13", 1, 0x400, 0x40, 0, config_kind::kAvrFuses,
           chip_flags::kDisplayWords | chip_flags::kConfigArea),
      Chip("PIC10F200", 3, 510, 0, 0, config_kind::kPic12,
           chip_flags::kDisplayWords | chip_flags::kConfigArea),
      Chip("AT89S51", 1, 0x1000, 0, 64, config_kind::k8051FourLocks, chip_flags::kExtraArea),
  };
  static std::array<std::unique_ptr<Workbench>, 4> benches;
  std::size_t pick = 0;
  for (std::size_t i = 0; saved && i < chips.size(); ++i) {
    if (chips[i].code_size == saved->code_size) pick = i;
  }
  if (!benches[pick]) {
    benches[pick] = std::make_unique<Workbench>();
    SelectChip(*benches[pick], chips[pick]);
  }
  return *benches[pick];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> input(data, size);
  MemoryProjectSource source(input);
  ProjectHead head;
  if (ReadProjectHead(source, head) != ProjectReadStatus::kOk) return 0;
  if (ClassifyProjectMagic(head.magic) != ProjectReadStatus::kOk) std::abort();

  // Scrambling is its own inverse, and the pad block decodes losslessly.
  const auto pad_block = EncodePadBlock(head.pad);
  if (!std::equal(pad_block.begin(), pad_block.end(), input.begin() + kProjectPadBlockOffset)) std::abort();
  ProjectHeader again = head.header;
  ScrambleRange(std::span(again.bytes).subspan(kProjectScrambleStart), head.pad);
  if (!std::equal(again.bytes.begin(), again.bytes.end(), input.begin())) std::abort();

  Workbench& wb = BenchFor(head.chip);
  if (head.chip && !ChipMatchesProject(wb.chip, *head.chip)) return 0;
  const bool crc_ok = head.HeaderCrcMatches();
  // Hashing is far too slow to fuzz; the form of the field is what a file controls.
  const PasswordForm form = PasswordFieldForm(head.header.password_field());
  if (form == PasswordForm::kPlain || form == PasswordForm::kNone) {
    (void)PasswordMatches(head.header.password_field(), "x");
  }
  (void)head.header.description();
  (void)head.header.path();
  (void)ProjectChipName(head.chip ? head.chip->Name() : std::string_view());
  if (!crc_ok) return 0;
  if (ReadProjectBuffers(source, head.pad, wb)) {
    (void)ComputeBufferCrc(wb.buffers, wb.chip, wb.config_block);
    ShowBufferSum(wb.buffers, wb.chip);
  }
  return 0;
}
