#pragma once
// Timing for the bench programs: the median of repeated runs, in milliseconds.
#include <algorithm>
#include <chrono>
#include <vector>

namespace bench {

template <class F>
double medianMilliseconds(int runs, F&& f) {
  std::vector<double> ms;
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    f();
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(ms.begin(), ms.end());
  return runs % 2 ? ms[runs / 2] : (ms[runs / 2 - 1] + ms[runs / 2]) / 2;
}

}  // namespace bench
