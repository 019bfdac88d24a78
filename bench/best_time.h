// Timing helpers of the benchmarks that compare against another program on
// the same input: the best of a few runs, in seconds.
#pragma once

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

}  // namespace brenvo::bench
