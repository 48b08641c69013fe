#pragma once
// Self-test: writes a testData record to an encrypted file of its own, reads it back and
// reports one field.
#include <string>

#include "platform/engine/Engine.h"

namespace persistence {

class EncriptionTest : public engine::Component {
 public:
  // Not the progress file, whose content a test record would replace.
  const std::string saveFile = "encriptionTest.dat";

 protected:
  void start() override;
};

}  // namespace persistence
