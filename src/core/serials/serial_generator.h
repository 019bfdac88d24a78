// GenerateSerial: the next serial number written into a set of buffers by the
// settings' rule (increment, date and time, random, user library), its bytes
// marked, its text kept for the record, and the current value advanced.
//
// The buffers are passed in, so the same call serves the Workbench's own
// buffers (the program operation, the dialog's Test) and a multi-programming
// slot's copies; the caller serialises calls that share one SerialSettings
// and SerialRuntime (the slots' serial lock).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/buffers/buffers.h"
#include "core/buffers/config_block.h"
#include "core/catalogue/selected_chip.h"
#include "core/serials/serial_library.h"
#include "core/serials/serial_runtime.h"
#include "core/serials/serial_settings.h"

namespace brenvo {

// The buffers one generation writes into. The spans are whole buffers (the
// code buffer with its slack, 64 KiB data and extra); the in-use sizes come
// from the chip. A copy without marks passes empty mark spans.
struct SerialBuffers {
  std::span<std::uint8_t> code, data, extra;
  std::span<std::uint8_t> code_marks, data_marks, extra_marks;
  std::span<std::uint8_t> user_id;         // the 32 bytes of ConfigBlock's user_id
  std::span<const std::uint8_t> rc_calib;  // 64 bytes for the user library
};

// The buffers and the configuration block as the generator writes into them.
SerialBuffers SerialBuffersOf(Buffers& buffers, ConfigBlock& config_block);

// The mark value of a serial number's bytes (the hex view shows it shaded).
inline constexpr std::uint8_t kSerialMark = 2;

struct GeneratedSerial {
  std::string text;                   // for the record line
  std::vector<SerialRegion> regions;  // the bytes written
  // Where the view shows the serial number: the settings' area and start
  // address, or the library's first region.
  int area = 0;
  std::uint32_t address = 0;
  std::string error;            // why a generation failed, for the log
  bool record_written = false;  // set by the program operation's end step
};

// Clears the marks of the three areas over their in-use sizes, writes the
// next serial number, marks its bytes (value 2; the USERID area has no
// marks) and advances settings' current value. False (and `out.error` says
// why) for an area outside 0-3, a mode above 3, a length outside 1-32, a
// serial that would not fit its area, a date format above 3, a library that
// is missing or incomplete, and a null answer from the library.
bool GenerateSerial(SerialSettings& settings, const SelectedChip& chip, const SerialBuffers& buffers,
                    SerialRuntime& runtime, std::int32_t language_flag, GeneratedSerial& out);

// Loads the library the settings name into the runtime, unless it is
// already loaded (a library of another name is released first). False with
// the user's message in `error`.
bool EnsureSerialLibrary(const SerialSettings& settings, SerialRuntime& runtime, std::int32_t language_flag,
                         std::string& error);

// The in-use size of a settings area: code_size, data_size, extra_size, or 8
// for USERID; 0 for an area outside 0-3.
std::uint32_t SerialAreaSize(const SelectedChip& chip, int area);

}  // namespace brenvo
