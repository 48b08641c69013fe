#pragma once
#include <stdexcept>
#include <string>

namespace engine {

// The engine's one error type: a none reference used, bad scene data, a missing asset.
class EngineError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace engine
