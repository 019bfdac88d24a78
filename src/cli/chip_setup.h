// What several verbs share: the catalogue lookup of -c CHIP with the chip
// selection, loading a file into the buffers the way `load` does, and opening
// the programmers of the device directory.
#pragma once

#include <CLI/CLI.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/catalogue/catalogue.h"
#include "core/common/notifier.h"
#include "core/workbench.h"

namespace brenvo::cli {

// Finds CHIP (a name or SHORTNAME:NAME) and selects it: fresh blank buffers
// and the family defaults. False after printing why (unknown or ambiguous name).
// `where`, when given, receives the chip's place in the catalogue.
bool SelectChipByName(Workbench& wb, const std::string& name, Notifier& notifier, ChipLocation* where = nullptr);

// The load options of `load`, `program` and `verify`.
struct FileLoadOptions {
  std::string file;
  std::string format;  // bin, hex, jed; empty: from the extension
  std::string target;  // code, data, config, extra, all; empty: the default of the chip and format
  int load_mode = 0;
  int clear_mode = 1;
  std::string file_start = "0";
  std::string buffer_start = "0";
};
void AddFileLoadOptions(CLI::App* cmd, FileLoadOptions& o);

// Loads the file into the selected chip's buffers. Returns kExitOk, kExitFailed
// after a load error (what was loaded before it stays) or kExitUsage.
int LoadIntoBuffers(Workbench& wb, const FileLoadOptions& o, Notifier& notifier);

// What the last load found doubtful (no data, no end record, too large) goes
// to `notifier`; with `refuse` the command stops there, saying how to go on.
// True when the command may go on.
bool AcceptLoadedData(const Workbench& wb, bool refuse, Notifier& notifier);

bool ContainsEither(const std::string& s, const char* a, const char* b);

// Up to 8 hexadecimal digits; nullopt for anything else.
std::optional<std::uint32_t> ParseHex32(const std::string& text);

// Opens the programmer a command works with and keeps only that one: slot
// `slot`, or, when `serial` is given, the programmer whose identity reports
// that serial (scripts must not depend on enumeration order). The others are
// closed again so other processes can use them. Returns the slot to use, or
// 0 after telling `notifier` why there is none; a programmer that another
// process holds is named as such.
int OpenChosenProgrammer(ProgrammerSlots& programmers, std::int32_t language_flag, Notifier& notifier,
                         int slot, const std::string& serial);

}  // namespace brenvo::cli
