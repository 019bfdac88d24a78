// Timing helpers of the benchmarks that compare against another program on
// the same input: the best of a few runs, in seconds.
#pragma once

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>

namespace brenvo::bench {

inline double BestSeconds(int runs, const std::function<void()>& work) {
  double best = 1e30;
  for (int i = 0; i < runs; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    work();
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  return best;
}

// A shell command's best wall time and best processor time (user + system,
// its children included) over a few runs, in seconds; both -1 when any run
// failed (the peer is missing, say). On a shared machine the processor time
// is steadier than the wall time.
struct CommandTimes {
  double wall = -1;
  double cpu = -1;
};
inline CommandTimes TimeCommand(int runs, const std::string& cmd) {
  auto children = [] {
    rusage u{};
    ::getrusage(RUSAGE_CHILDREN, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
  };
  CommandTimes best{1e30, 1e30};
  for (int i = 0; i < runs; ++i) {
    const double cpu_before = children();
    const auto t0 = std::chrono::steady_clock::now();
    if (std::system((cmd + " >/dev/null 2>&1").c_str()) != 0) return {};
    best.wall =
        std::min(best.wall, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    best.cpu = std::min(best.cpu, children() - cpu_before);
  }
  return best;
}

inline double Command(int runs, const std::string& cmd) { return TimeCommand(runs, cmd).wall; }

}  // namespace brenvo::bench
