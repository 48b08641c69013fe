#pragma once
#include <stdexcept>
#include <string>

namespace persistence {

// Every failure of reading or writing a save text, a save file or a record's text.
class SaveError : public std::runtime_error {
 public:
  enum class Kind {
    File,        // missing, unreadable or unwritable file
    OutOfRange,  // save text too short to hold the IV text
    Format,      // not UTF-8, malformed Base64, a text that cannot be written
    Crypto,      // bad ciphertext length, padding that does not verify, no key or IV
    Parse,       // decrypted text that is not the record's JSON
    Xml,         // XML text that does not hold the record
  };

  SaveError(Kind kind, const std::string& what) : std::runtime_error(what), m_kind(kind) {}
  Kind kind() const { return m_kind; }

 private:
  Kind m_kind;
};

}  // namespace persistence
