/*
 * Passes a printf-style message to the caller's function when one is set, and otherwise writes it
 * to stderr.
 */
#include "Reporter.h"

#include <cstdio>

namespace wreckroom::tflite {

void Reporter::report(const char* format, ...) const {
  va_list args;
  va_start(args, format);
  if (m_function) {
    m_function(m_userData, format, args);
  } else {
    std::fputs("ERROR: ", stderr);
    std::vfprintf(stderr, format, args);
    std::fputc('\n', stderr);
  }
  va_end(args);
}

}  // namespace wreckroom::tflite
