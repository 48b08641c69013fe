/*
 * Writes the name, type, shape and quantization of a model's tensors to the log, inputs before
 * outputs; a disposed interpreter raises InterpreterError at the first count.
 */
#include "tracking/InterpreterExtension.h"

#include <string>

namespace wreckroom {

void InterpreterExtension::LogIOInfo(const Interpreter& interpreter, engine::Log& log) {
  for (int i = 0; i < interpreter.GetInputTensorCount(); ++i) {
    log.write("intput " + std::to_string(i) + ": " + interpreter.GetInputTensorInfo(i).ToString());
  }
  for (int i = 0; i < interpreter.GetOutputTensorCount(); ++i) {
    log.write("output " + std::to_string(i) + ": " + interpreter.GetOutputTensorInfo(i).ToString());
  }
}

}  // namespace wreckroom
