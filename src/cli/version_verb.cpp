// `brenvo-cli version`: the application's version, as the About dialog shows it.
#include "cli/verb.h"
#include "core/common/text.h"

namespace {
brenvo::cli::VerbRegistration registration("version", [](CLI::App& app, brenvo::cli::Context& ctx) {
  auto* cmd = app.add_subcommand("version", "Print the application version");
  cmd->callback([&ctx] {
    std::printf("%s\n", brenvo::Format("Brenvo V%.1d.%.2d", 6, 0).c_str());
    ctx.exit_code = brenvo::cli::kExitOk;
  });
});
}  // namespace
