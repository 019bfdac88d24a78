// `brenvo-cli info CHIP`: the SelectedChip a chip selection would produce,
// one "field: value" line per field, then its manufacturer. CHIP is a name
// (case-insensitive, exact) or SHORTNAME:NAME.
#include <cstdio>
#include <string>

#include "cli/stderr_notifier.h"
#include "cli/verb.h"
#include "core/catalogue/catalogue.h"

namespace {
brenvo::cli::VerbRegistration registration("info", [](CLI::App& app, brenvo::cli::Context& ctx) {
  auto* cmd = app.add_subcommand("info", "Show the parameters of one chip");
  auto name = std::make_shared<std::string>();
  cmd->add_option("CHIP", *name, "Chip name, or SHORTNAME:NAME when makers share a name")->required();
  cmd->callback([&ctx, name] {
    brenvo::cli::StderrNotifier notifier;
    auto catalogue = brenvo::Catalogue::Load(notifier, ctx.workbench.LanguageFlag);
    if (!catalogue) {
      ctx.exit_code = brenvo::cli::kExitFailed;
      return;
    }
    std::string error;
    const auto where = catalogue->FindChip(*name, &error);
    const auto chip = where ? catalogue->Record(*where) : std::nullopt;
    const auto maker = where ? catalogue->Manufacturer(where->mfc) : std::nullopt;
    if (!chip || !maker) {
      std::fprintf(stderr, "%s\n", error.empty() ? "the chip record cannot be read" : error.c_str());
      ctx.exit_code = brenvo::cli::kExitFailed;
      return;
    }
    const brenvo::SelectedChip& c = *chip;
    std::printf("protocol: %u\n", c.protocol);
    std::printf("chip_type: %u\n", c.chip_type);
    std::printf("name: %.*s\n", static_cast<int>(c.Name().size()), c.Name().data());
    std::printf("variant: %u\n", c.variant);
    std::printf("code_size: %u\n", c.code_size);
    std::printf("data_size: %u\n", c.data_size);
    std::printf("extra_size: %u\n", c.extra_size);
    std::printf("config_kind: %u\n", c.config_kind);
    std::printf("read_block: %u\n", c.read_block);
    std::printf("write_block: %u\n", c.write_block);
    std::printf("voltage_a: %u\n", c.voltage_a);
    std::printf("voltage_b: %u\n", c.voltage_b);
    std::printf("param_c: %u\n", c.param_c);
    std::printf("param_d: %u\n", c.param_d);
    std::printf("chip_id: 0x%08X\n", c.chip_id);
    std::printf("id_length: %d\n", c.id_length);
    std::printf("config_index: %u\n", c.config_index);
    std::printf("package: 0x%08X\n", c.package);
    std::printf("flags: 0x%08X\n", c.flags);
    std::printf("manufacturer: %s\n", maker->short_name.c_str());
    ctx.exit_code = brenvo::cli::kExitOk;
  });
});
}  // namespace
