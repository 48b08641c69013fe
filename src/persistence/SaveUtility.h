#pragma once
// Records to encrypted files and back. A record becomes JSON text, the JSON text (as UTF-16)
// is encrypted with AES-128-CBC under a key derived from the key text, and the file holds the
// save text: eight UTF-16 units of IV text followed by the ciphertext in Base64, as UTF-8.
// Texts are UTF-16 (`std::u16string`) and always handled by length: the IV text may hold NUL.
// Every failure throws SaveError; nothing is caught, retried or returned half-done. Files are
// read and written through a FileSystem: the real disk unless the caller gives another.
#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "persistence/SaveError.h"
#include "persistence/SaveRecord.h"
#include "platform/engine/FileSystem.h"

namespace persistence {

class SaveUtility {
 public:
  SaveUtility() = delete;

  // JSON text of `data`, encrypted, written to `fileName` (created, or replaced whole and
  // atomically: a failure or a crash part-way leaves the old file as it was).
  template <SaveRecord T>
  static void SerializeEncriptWriteToFile(const std::filesystem::path& fileName, const T& data,
                                          engine::FileSystem& fileSystem = engine::diskFileSystem()) {
    writeFile(fileSystem, fileName, encodeFileText(EncryptAES(SerializeJSON(data))));
  }

  // The whole file read, decrypted and parsed. Does not test for the file first.
  template <SaveRecord T>
  static T ReadDecryptDeserialize(const std::filesystem::path& fileName,
                                  engine::FileSystem& fileSystem = engine::diskFileSystem()) {
    return DecryptDeserialize<T>(readFile(fileSystem, fileName));
  }
  // The same from the file's bytes.
  template <SaveRecord T>
  static T DecryptDeserialize(std::string_view fileBytes) {
    return DeserializeJSON<T>(DecryptAES(decodeFileText(fileBytes)));
  }

  static bool doesFileExist(const std::filesystem::path& fileName,
                            engine::FileSystem& fileSystem = engine::diskFileSystem());

  // Fresh IV each call, so two encryptions of one text differ.
  static std::u16string EncryptAES(std::u16string_view data);
  static std::u16string DecryptAES(std::u16string_view text);

  // One JSON object, no white space, one member per field in declaration order. Reading takes
  // members in any order, skips unknown ones and leaves missing fields at their zero value.
  template <SaveRecord T>
  static std::u16string SerializeJSON(const T& data) {
    T copy = data;
    const auto fields = copy.fields();
    return jsonOf(fields);
  }
  template <SaveRecord T>
  static T DeserializeJSON(std::u16string_view text) {
    T record{};
    const auto fields = record.fields();
    readJson(text, fields, JsonReading::Lenient);
    return record;
  }
  // For records typed in by hand: every field must have its member and no other member may be
  // there, so that a misspelt name is refused instead of read as a field left at zero.
  template <SaveRecord T>
  static T DeserializeCompleteJSON(std::u16string_view text) {
    T record{};
    const auto fields = record.fields();
    readJson(text, fields, JsonReading::Complete);
    return record;
  }

  // XML declaration (version "1.0", encoding "utf-16"), root element named after the type
  // with the xsi and xsd namespace declarations, one element per field; no indentation.
  template <SaveRecord T>
  static std::u16string SerializeXML(const T& inputData) {
    T copy = inputData;
    const auto fields = copy.fields();
    return xmlOf(T::typeName, fields);
  }
  template <SaveRecord T>
  static T DeserializeXML(std::u16string_view data) {
    T record{};
    const auto fields = record.fields();
    readXml(data, T::typeName, fields);
    return record;
  }

  // The file's bytes: the save text as UTF-8 without a byte-order mark, and back. Decoding
  // skips nothing, so bytes EF BB BF at the start are U+FEFF, the first unit of the IV text.
  static std::string encodeFileText(std::u16string_view saveText);
  static std::u16string decodeFileText(std::string_view fileBytes);

  // A save file is about a hundred bytes; a file longer than this is not one and is not read
  // into memory.
  static constexpr std::size_t kMaxFileBytes = std::size_t{1} << 20;

  // The key text: WRECKROOM_SAVE_KEY when set and not empty, the build's default otherwise.
  static std::u16string nameOfGame();

  // The buffers of the latest EncryptAES or DecryptAES.
  static const std::array<std::uint8_t, 16>& currentIV() { return ivBytes; }
  static const std::array<std::uint8_t, 16>& currentKey() { return keyBytes; }

 private:
  static void GenerateIVBytes();
  static void GenerateKeyBytes();

  // File failures become SaveErrors of kind File.
  static void writeFile(engine::FileSystem& fileSystem, const std::filesystem::path& fileName, std::string_view bytes);
  static std::string readFile(engine::FileSystem& fileSystem, const std::filesystem::path& fileName);

  enum class JsonReading { Lenient, Complete };
  static std::u16string jsonOf(std::span<const RecordField> fields);
  static void readJson(std::u16string_view text, std::span<const RecordField> fields, JsonReading reading);
  static std::u16string xmlOf(std::string_view typeName, std::span<const RecordField> fields);
  static void readXml(std::u16string_view data, std::string_view typeName,
                      std::span<const RecordField> fields);

  static std::array<std::uint8_t, 16> ivBytes;
  static std::array<std::uint8_t, 16> keyBytes;
};

}  // namespace persistence
