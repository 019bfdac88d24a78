// Fuse-map geometry of programmable logic, one record per `variant` (1-11).
// The programmer moves a GAL's fuses a row at a time; these records say how
// the rows map onto JEDEC fuse numbers. The JEDEC writer takes the fuse and pin
// counts from here, the operations and the emulator the row geometry.
#pragma once

#include <cstdint>
#include <span>

namespace brenvo {

struct PldRowRecord {
  std::int32_t fuse_count = 0;      // total fuses of the device (the JEDEC fuse count)
  std::int32_t pin_count = 0;       // device pins
  std::int32_t stride = 0;          // bit b of main row r is fuse r + b * stride
  std::int32_t row_fuses = 0;       // fuses per main-row transfer
  std::int32_t ues_row = 0;         // row address of the user electronic signature
  std::int32_t ues_first_fuse = 0;  // fuse number of the first UES bit
  std::int32_t ues_bytes = 0;       // UES length in bytes
  std::int32_t arch_row = 0;        // architecture row address
  std::span<const std::int32_t> arch_fuses;  // fuse number of each architecture bit, in transfer order
  std::int32_t record = 0;

  // Main rows of a chip: (code_size - 8 * UES bytes - architecture bits) / fuses per row.
  std::int32_t MainRows(std::uint32_t code_size) const;
};

// The record of `variant`, or nullptr for 0 and unknown variants.
const PldRowRecord* PldRowTable(std::uint8_t variant);

}  // namespace brenvo
