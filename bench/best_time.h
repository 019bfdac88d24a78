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

// A shell command's best wall time, or -1 when any run failed (the peer is
// missing, say).
inline double Command(int runs, const std::string& cmd) {
  bool ok = true;
  const double t =
      BestSeconds(runs, [&] { ok = ok && std::system((cmd + " >/dev/null 2>&1").c_str()) == 0; });
  return ok ? t : -1;
}

// What a command costs in processor time (user + system, its children
// included), the best of a few runs; -1 when a run failed. On a shared machine
// this is steadier than the wall time.
inline double CommandCpu(int runs, const std::string& cmd) {
  auto children = [] {
    rusage u{};
    ::getrusage(RUSAGE_CHILDREN, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
  };
  double best = 1e30;
  for (int i = 0; i < runs; ++i) {
    const double before = children();
    if (std::system((cmd + " >/dev/null 2>&1").c_str()) != 0) return -1;
    best = std::min(best, children() - before);
  }
  return best;
}

}  // namespace brenvo::bench
