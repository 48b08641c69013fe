/*
 * Ties the persistence components to the names under which the engine's type registry knows them,
 * together with the methods and fields it may reach.
 */
#include "persistence/Registration.h"

#include "persistence/EncriptionTest.h"
#include "persistence/SerializationAndEncryption.h"
#include "persistence/UnlockManager.h"
#include "platform/engine/Types.h"

namespace persistence {

void registerComponents() {
  engine::types().registerModule("persistence", [](engine::TypeRegistry& t) {
    t.component<UnlockManager>("UnlockManager")
        .method("makeNextLevelPlayable", &UnlockManager::makeNextLevelPlayable)
        .method("resetProgress", &UnlockManager::resetProgress)
        .method("printCurrentSafedInfo", &UnlockManager::printCurrentSafedInfo);
    // Names are given as strings beside the member pointers, so renaming a C++ member does not by
    // itself change its registered name.
    t.component<SerializationAndEncryption>("SerializationAndEncryption")
        .field("text", &SerializationAndEncryption::text)
        .field("serialize", &SerializationAndEncryption::serialize)
        .field("usingXML", &SerializationAndEncryption::usingXML)
        .field("encrypt", &SerializationAndEncryption::encrypt);
    t.component<EncriptionTest>("EncriptionTest");
  });
}

}  // namespace persistence
