#pragma once
// Self-test: runs a WeaponInfo through serialisation, encryption, decryption and
// deserialisation in memory, showing each stage in a label and in the log.
#include "platform/engine/Engine.h"
#include "platform/ui/Ui.h"

namespace persistence {

class SerializationAndEncryption : public engine::Component {
 public:
  engine::Ref<ui::Text> text;
  bool serialize = false;
  bool usingXML = false;  // XML instead of JSON
  bool encrypt = false;

 protected:
  void start() override;
};

}  // namespace persistence
