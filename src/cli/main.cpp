// brenvo-cli: one subcommand per verb; the verbs register themselves (verb.h).
#include <algorithm>
#include <cstdio>

#include "cli/verb.h"

namespace brenvo::cli {
std::vector<Verb>& Verbs() {
  static std::vector<Verb> verbs;
  return verbs;
}
}  // namespace brenvo::cli

int main(int argc, char** argv) {
  using namespace brenvo::cli;
  CLI::App app{"Brenvo device programmer, command-line interface"};
  app.require_subcommand(1);
  Context ctx;
  auto& verbs = Verbs();
  std::sort(verbs.begin(), verbs.end(), [](const Verb& a, const Verb& b) { return a.name < b.name; });
  for (auto& verb : verbs) verb.setup(app, ctx);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    const int rc = app.exit(e);
    return rc == 0 ? kExitOk : kExitUsage;
  }
  return ctx.exit_code;
}
