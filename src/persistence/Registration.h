#pragma once

namespace persistence {

// Makes UnlockManager, SerializationAndEncryption and EncriptionTest known to scene data.
void registerComponents();

}  // namespace persistence
