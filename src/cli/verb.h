// The verbs of brenvo-cli. Each verb file defines one registration:
//
//   namespace { brenvo::cli::VerbRegistration reg("chips", [](CLI::App& app, brenvo::cli::Context& ctx) {
//     auto* cmd = app.add_subcommand("chips", "...");
//     ...
//     cmd->callback([&ctx, ...] { ctx.exit_code = ...; });
//   }); }
//
// Exit codes shared by every verb: 0 success, 1 the work failed or found a
// difference, 2 a usage error.
#pragma once

#include <CLI/CLI.hpp>

#include <functional>
#include <string>
#include <vector>

#include "core/workbench.h"

namespace brenvo::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

struct Context {
  Workbench workbench;
  int exit_code = kExitOk;
};

using VerbSetup = std::function<void(CLI::App&, Context&)>;

struct Verb {
  std::string name;
  VerbSetup setup;
};

std::vector<Verb>& Verbs();

struct VerbRegistration {
  VerbRegistration(std::string name, VerbSetup setup) { Verbs().push_back({std::move(name), std::move(setup)}); }
};

}  // namespace brenvo::cli
