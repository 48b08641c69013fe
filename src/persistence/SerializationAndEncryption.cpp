/*
 * Sends one fixed weapon through the stages that are switched on, then back in the opposite order,
 * logging each result. A SaveError from any stage is not caught here.
 */
#include "persistence/SerializationAndEncryption.h"

#include "persistence/SaveUtility.h"
#include "persistence/TestRecords.h"
#include "persistence/Utf.h"

namespace persistence {

void SerializationAndEncryption::start() {
  const WeaponInfo weapon{"Dirty Knife", 5};
  // A reference, so each assignment below changes the text component itself.
  std::string& label = text->text;

  label = std::string(WeaponInfo::typeName);
  log().write("Weapon ID: " + weapon.weaponID);
  if (serialize) {
    label = utf16ToUtf8(usingXML ? SaveUtility::SerializeXML(weapon) : SaveUtility::SerializeJSON(weapon));
    log().write("Serialized: " + label);
  }
  if (encrypt) {
    label = utf16ToUtf8(SaveUtility::EncryptAES(utf8ToUtf16(label)));
    log().write("Encrypted: " + label);
  }
  // Starts the way back from the UTF-8 label, so the conversion is exercised as well.
  std::u16string result = utf8ToUtf16(label);
  if (encrypt) {
    result = SaveUtility::DecryptAES(result);
    log().write("Decrypted: " + utf16ToUtf8(result));
  }
  if (serialize) {
    const WeaponInfo back = usingXML ? SaveUtility::DeserializeXML<WeaponInfo>(result)
                                     : SaveUtility::DeserializeJSON<WeaponInfo>(result);
    log().write("Deserialized: " + back.weaponID);
  }
}

}  // namespace persistence
