// Arbitrary bytes as a save file: reading must fail with a SaveError or give a record, never
// crash. The same bytes are then encrypted as a text, so the JSON reader behind the cipher
// sees them too, and must get back exactly what was encrypted.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "persistence/SaveUtility.h"
#include "persistence/TestRecords.h"
#include "persistence/UnlockStates.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace persistence;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  try {
    SaveUtility::DecryptDeserialize<unlockStates>(bytes);
  } catch (const SaveError&) {
  }

  std::u16string text;
  for (std::size_t i = 0; i + 1 < size; i += 2) {
    text.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
  }
  const std::string file = SaveUtility::encodeFileText(SaveUtility::EncryptAES(text));
  if (SaveUtility::DecryptAES(SaveUtility::decodeFileText(file)) != text) __builtin_trap();
  try {
    SaveUtility::DecryptDeserialize<testData>(file);
  } catch (const SaveError&) {
  }
  return 0;
}
