/*
 * Supplies the text from which GenerateKeyBytes derives the key; a save can be read only while
 * that derivation gives the key it was written under.
 */
#include <cstdlib>
#include <stdexcept>

#include "persistence/SaveUtility.h"
#include "persistence/Utf.h"

namespace persistence {

std::u16string SaveUtility::nameOfGame() {
  const char* fromEnvironment = std::getenv("WRECKROOM_SAVE_KEY");
  // An empty variable counts as unset.
  const bool overridden = fromEnvironment != nullptr && *fromEnvironment != '\0';
  try {
    return utf8ToUtf16(overridden ? fromEnvironment : WRECKROOM_DEFAULT_SAVE_KEY);
  } catch (const std::invalid_argument&) {
    // The key text itself is never repeated in a message.
    throw SaveError(SaveError::Kind::Crypto, overridden ? "WRECKROOM_SAVE_KEY is not UTF-8 text"
                                                        : "the built-in save key text is not UTF-8");
  }
}

}  // namespace persistence
