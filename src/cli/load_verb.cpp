// `brenvo-cli load -c CHIP FILE ...`: selects the chip (fresh blank buffers),
// loads a binary, Intel HEX or JEDEC file as the open command would, then
// optionally saves one area as the save command would, dumps areas and
// prints the buffer checksums. A load error exits 1 but what was loaded
// before it is still dumped and summed (nothing is saved); a usage error
// exits 2.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/chip_setup.h"
#include "cli/stderr_notifier.h"
#include "cli/verb.h"
#include "core/buffers/buffers.h"
#include "core/catalogue/catalogue.h"
#include "core/files/file_load.h"
#include "core/files/file_save.h"
#include "core/shell/chip_selection.h"

namespace {

using namespace brenvo;

struct Options {
  std::string chip;
  cli::FileLoadOptions load;
  std::string out;
  std::string area = "code";
  std::string out_format;
  std::vector<std::string> dumps;
  bool sum = false;
};

struct Dump {
  std::string area;
  std::uint64_t start = 0;
  std::optional<std::uint64_t> length;
};

std::optional<Dump> ParseDump(const std::string& request) {
  Dump d;
  const std::size_t c1 = request.find(':');
  d.area = request.substr(0, c1);
  static const char* const kAreas[] = {"code", "data", "extra", "config", "userid", "lock"};
  if (std::find(std::begin(kAreas), std::end(kAreas), d.area) == std::end(kAreas)) return std::nullopt;
  if (c1 == std::string::npos) return d;
  const std::size_t c2 = request.find(':', c1 + 1);
  const auto start = cli::ParseHex32(request.substr(c1 + 1, c2 == std::string::npos ? std::string::npos : c2 - c1 - 1));
  if (!start) return std::nullopt;
  d.start = *start;
  if (c2 != std::string::npos) {
    d.length = cli::ParseHex32(request.substr(c2 + 1));
    if (!d.length) return std::nullopt;
  }
  return d;
}

std::span<const std::uint8_t> DumpArea(Workbench& wb, const std::string& area) {
  if (area == "config") return wb.config_block.config();
  if (area == "userid") return wb.config_block.user_id();
  if (area == "lock") return wb.config_block.lock();
  const int which = area == "data" ? kAreaData : area == "extra" ? kAreaExtra : kAreaCode;
  const AreaView v = AreaBuffer(wb.buffers, wb.chip, which);
  return {v.data, v.length};
}

void PrintDump(Workbench& wb, const Dump& d) {
  const auto bytes = DumpArea(wb, d.area);
  const std::uint64_t end = d.length ? std::min<std::uint64_t>(bytes.size(), d.start + *d.length) : bytes.size();
  std::string line;
  for (std::uint64_t at = d.start; at < end; at += 16) {
    line = Format("%08X: ", static_cast<unsigned>(at));
    const std::uint64_t n = std::min<std::uint64_t>(16, end - at);
    for (std::uint64_t i = 0; i < n; ++i) {
      if (i != 0) line += ' ';
      line += Format("%02X", bytes[at + i]);
    }
    std::printf("%s\n", line.c_str());
  }
}

int AreaOf(const std::string& name) {
  if (name == "data") return kAreaData;
  if (name == "config") return kAreaConfig;
  if (name == "extra") return kAreaExtra;
  return kAreaCode;
}

int Usage(const std::string& text) {
  std::fprintf(stderr, "%s\n", text.c_str());
  return cli::kExitUsage;
}

int Run(cli::Context& ctx, const Options& o) {
  Workbench& wb = ctx.workbench;
  cli::StderrNotifier notifier;

  std::vector<Dump> dumps;
  for (const std::string& request : o.dumps) {
    const auto d = ParseDump(request);
    if (!d) return Usage("--dump: expected AREA[:START[:LENGTH]] with AREA code, data, extra, config, userid or lock");
    dumps.push_back(*d);
  }
  if (!cli::SelectChipByName(wb, o.chip, notifier)) return cli::kExitUsage;
  const int load_result = cli::LoadIntoBuffers(wb, o.load, notifier);
  if (load_result == cli::kExitUsage) return cli::kExitUsage;
  const bool loaded = load_result == cli::kExitOk;
  if (loaded) cli::AcceptLoadedData(wb, false, notifier);  // says what looks wrong; loading goes on

  int exit_code = loaded ? cli::kExitOk : cli::kExitFailed;
  if (loaded && !o.out.empty()) {
    std::string path = o.out;
    std::string out_format = o.out_format;
    if (out_format.empty()) {
      out_format = IsPldProtocol(wb.chip.protocol) ? "jed" : cli::ContainsEither(path, ".hex", ".HEX") ? "hex" : "bin";
    }
    if ((out_format == "jed") != IsPldProtocol(wb.chip.protocol)) {
      return Usage("--out-format jed: only for programmable-logic chips, which save nothing else");
    }
    wb.buffers.ActiveArea = AreaOf(o.area);
    const SaveFormat save_format =
        ResolveSavePath(wb.chip.protocol, out_format == "hex" ? kSaveFilterHex : kSaveFilterBin, path);
    if (!SaveFile(wb, path, save_format, notifier)) exit_code = cli::kExitFailed;
  }
  for (const Dump& d : dumps) PrintDump(wb, d);
  if (o.sum) {
    std::printf("BufferSum: %s\n", FormatBufferSum(wb.buffers.BufferSum).c_str());
    std::printf("BufferCrc: 0x%08X\n", ComputeBufferCrc(wb.buffers, wb.chip, wb.config_block));
  }
  return exit_code;
}

cli::VerbRegistration registration("load", [](CLI::App& app, cli::Context& ctx) {
  auto* cmd = app.add_subcommand("load", "Load a binary, Intel HEX or JEDEC file into the buffers of a chip");
  auto o = std::make_shared<Options>();
  cmd->add_option("-c,--chip", o->chip, "Chip name, or SHORTNAME:NAME")->required();
  cmd->add_option("FILE", o->load.file, "File to load")->required();
  cli::AddFileLoadOptions(cmd, o->load);
  auto* out = cmd->add_option("-o,--out", o->out, "Save an area to this file after loading");
  cmd->add_option("--area", o->area, "Area to save: code, data, config or extra")
      ->check(CLI::IsMember({"code", "data", "config", "extra"}))
      ->needs(out);
  cmd->add_option("--out-format", o->out_format, "bin, hex or jed (default: from the extension)")
      ->check(CLI::IsMember({"bin", "hex", "jed"}))
      ->needs(out);
  cmd->add_option("--dump", o->dumps, "Print AREA[:START[:LENGTH]] (hexadecimal) as hex lines")
      ->allow_extra_args(false);
  cmd->add_flag("--sum", o->sum, "Print BufferSum and BufferCrc");
  cmd->callback([&ctx, o] { ctx.exit_code = Run(ctx, *o); });
});

}  // namespace
