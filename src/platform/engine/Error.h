#pragma once
#include <stdexcept>
#include <string>
#include <typeindex>
#include <typeinfo>

namespace engine {

// The engine's one error type: a none reference used, bad scene data, a missing asset.
class EngineError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The readable C++ name of a type, for messages.
std::string readableTypeName(const std::type_info& type);
std::string readableTypeName(std::type_index type);

}  // namespace engine
