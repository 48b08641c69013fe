#pragma once
#include "platform/engine/Log.h"
#include "tracking/Interpreter.h"

namespace wreckroom {

class InterpreterExtension {
 public:
  // One line per input and per output tensor.
  static void LogIOInfo(const Interpreter& interpreter, engine::Log& log);
};

}  // namespace wreckroom
