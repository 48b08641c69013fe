// Where the runtime's error and diagnostic messages go, and the error that refuses a model.
#pragma once
#include <cstdarg>
#include <stdexcept>
#include <string>

namespace wreckroom::tflite {

using ReporterFunction = void (*)(void* userData, const char* format, va_list args);

class Reporter {
 public:
  Reporter() = default;
  Reporter(ReporterFunction function, void* userData) : m_function(function), m_userData(userData) {}
  // One message; a line of its own on stderr when no reporter function is set.
  void report(const char* format, ...) const __attribute__((format(printf, 2, 3)));

 private:
  ReporterFunction m_function = nullptr;
  void* m_userData = nullptr;
};

// Thrown while a model is read, checked or set up; the message says what is wrong with it.
class ModelError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace wreckroom::tflite
