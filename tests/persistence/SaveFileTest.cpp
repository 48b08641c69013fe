/*
 * Follows whole records to disk and back: a record becomes JSON, then encrypted text, then UTF-8
 * bytes in a file, and reading undoes these steps in reverse. The tests build files that are valid
 * but unusual, damaged at one particular step, or out of reach, and expect a SaveError whose kind
 * tells which step refused. They also check what is left in the folder, since a failed read or
 * write must neither change the old file nor leave extra ones. Each test has its own temporary
 * folder.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "SaveTestSupport.h"
#include "persistence/SaveUtility.h"
#include "persistence/TestRecords.h"
#include "persistence/UnlockStates.h"

namespace persistence {
namespace {

using Kind = SaveError::Kind;

class SaveFile : public ::testing::Test {
 protected:
  // Returns the kind of error that reading `file` as a `T` raises. Some callers expect
  // `Kind::File`, which is also the value returned after an unexpected success, so for them only
  // the recorded failure reveals that nothing was thrown.
  template <class T>
  Kind readFailure(const std::filesystem::path& file) {
    try {
      SaveUtility::ReadDecryptDeserialize<T>(file);
    } catch (const SaveError& e) {
      EXPECT_FALSE(std::string(e.what()).empty());
      return e.kind();
    }
    ADD_FAILURE() << "reading " << file << " succeeded";
    return Kind::File;
  }

  TempFolder folder;
  // Only a path: the file does not exist until a test writes it.
  const std::filesystem::path file = folder / "saveFile.dat";
};

TEST_F(SaveFile, RecordsRoundTripThroughFiles) {
  SaveUtility::SerializeEncriptWriteToFile(file, unlockStates{2});
  EXPECT_EQ(SaveUtility::ReadDecryptDeserialize<unlockStates>(file), unlockStates{2});
  // The file holds the save text and nothing else: no byte-order mark, nothing after it.
  const std::u16string saveText = SaveUtility::decodeFileText(readBytes(file));
  EXPECT_EQ(saveText.size(), 96u);
  // Decoding and decrypting by hand shows the exact JSON in the file, which a round trip through
  // the same record type would not reveal.
  EXPECT_EQ(SaveUtility::DecryptAES(saveText), u"{\"highestUnlockedLevel\":2}");

  // The emoji lies outside the 16-bit range: it takes a surrogate pair in the encrypted text and
  // four bytes in UTF-8, so both conversions are exercised.
  const testData test{"Hallo Welt \U0001F600", -3, true};
  SaveUtility::SerializeEncriptWriteToFile(file, test);  // replaces the file whole
  EXPECT_EQ(SaveUtility::ReadDecryptDeserialize<testData>(file), test);
  const WeaponInfo weapon{"Dirty Knife", 5};
  SaveUtility::SerializeEncriptWriteToFile(file, weapon);
  EXPECT_EQ(SaveUtility::ReadDecryptDeserialize<WeaponInfo>(file), weapon);
  // Any temporary file that a write left behind would show up as a second entry.
  EXPECT_EQ(folder.entries(), std::vector<std::string>{"saveFile.dat"});
}

TEST_F(SaveFile, ReadsFilesWithAnyIvTextAndATrailingLineBreak) {
  // "*" has the code 42, so the reader derives `kKeyOfSeed42`, the key that the files below are
  // encrypted with.
  const ScopedSaveKey key("*");
  struct Case {
    const char* name;
    std::string ivTextUtf8;  // eight UTF-16 units, as UTF-8
    // Must be the UTF-16 units of `ivTextUtf8` with the low byte first, since the two are written
    // out separately. The emoji is the pair D83D DE00, hence 3D D8 00 DE.
    std::array<std::uint8_t, 16> iv;
    std::string after;
  };
  // In the first case U+FEFF is a unit of the IV, not a byte-order mark. A reader that dropped it
  // would be left with seven units and would take the eighth from the Base64 text.
  const Case cases[] = {
      {"starts with U+FEFF", "\xEF\xBB\xBF" "abcdefg",
       {0xFF, 0xFE, 'a', 0, 'b', 0, 'c', 0, 'd', 0, 'e', 0, 'f', 0, 'g', 0}, ""},
      {"NUL characters", std::string(8, '\0'), {}, ""},
      {"control characters", "\x01\x02\x7F\n\r\t \x1F",
       {1, 0, 2, 0, 0x7F, 0, '\n', 0, '\r', 0, '\t', 0, ' ', 0, 0x1F, 0}, ""},
      {"a surrogate pair", "\xF0\x9F\x98\x80" "abcdef",
       {0x3D, 0xD8, 0x00, 0xDE, 'a', 0, 'b', 0, 'c', 0, 'd', 0, 'e', 0, 'f', 0}, ""},
      {"three-byte characters", "\xE2\x82\xAC\xE2\x82\xAC\xEF\xBF\xBF\xE4\xB8\x80" "1234",
       {0xAC, 0x20, 0xAC, 0x20, 0xFF, 0xFF, 0x00, 0x4E, '1', 0, '2', 0, '3', 0, '4', 0}, ""},
      {"line break after the Base64 text", "abcdefgh",
       {'a', 0, 'b', 0, 'c', 0, 'd', 0, 'e', 0, 'f', 0, 'g', 0, 'h', 0}, "\r\n"},
  };
  for (const Case& c : cases) {
    // The ciphertext comes from the tests' own encryption, so the reader is not merely checked
    // against the writer it shares its code with.
    writeBytes(file, c.ivTextUtf8 +
                         encryptForTest(u"{\"highestUnlockedLevel\":12}", kKeyOfSeed42, c.iv) +
                         c.after);
    EXPECT_EQ(SaveUtility::ReadDecryptDeserialize<unlockStates>(file).highestUnlockedLevel, 12)
        << c.name;
    EXPECT_EQ(SaveUtility::currentIV(), c.iv) << c.name;
  }
}

TEST_F(SaveFile, RejectsDamagedFilesAndLeavesThemUntouched) {
  SaveUtility::SerializeEncriptWriteToFile(file, unlockStates{4});
  const std::string good = readBytes(file);
  std::string flipped = good;
  // Swapping A and B keeps the Base64 valid and is sure to change the character. The fifth from
  // the end belongs to the group before the last, so the change lands in the final block of the
  // ciphertext.
  flipped[flipped.size() - 5] = flipped[flipped.size() - 5] == 'A' ? 'B' : 'A';
  std::string foreign;
  {
    // The same record under another key; the scope ends before the cases are read, so they are
    // read under the usual key.
    const ScopedSaveKey key("a key of another build");
    SaveUtility::SerializeEncriptWriteToFile(file, unlockStates{4});
    foreign = readBytes(file);
  }
  // Puts faulty JSON into a correctly encrypted and encoded file, so the fault can only surface
  // when the text is parsed.
  const auto encrypted = [](const std::u16string& plain) {
    return SaveUtility::encodeFileText(SaveUtility::EncryptAES(plain));
  };
  struct Case {
    const char* name;
    std::string bytes;
    std::optional<Kind> kind;  // nullopt: any kind, the damage decides where it shows
  };
  // Cutting three characters leaves 85 of 88, no multiple of four. 2147483648 is one more than a
  // 32-bit integer holds. An added mark becomes the first IV unit and pushes the eighth into the
  // Base64 text; what happens next depends on that unit, so no kind is fixed.
  const Case cases[] = {
      {"empty file", "", Kind::OutOfRange},
      {"truncated inside the IV text",
       SaveUtility::encodeFileText(SaveUtility::decodeFileText(good).substr(0, 5)), Kind::OutOfRange},
      {"truncated Base64", good.substr(0, good.size() - 3), Kind::Format},
      {"not UTF-8", "\xC0\xAF" + good.substr(2), Kind::Format},
      {"an encoded surrogate", "\xED\xA0\x80" + good.substr(3), Kind::Format},
      {"damaged ciphertext", flipped, std::nullopt},
      {"another key text", foreign, std::nullopt},
      {"not JSON", encrypted(u"highestUnlockedLevel=4"), Kind::Parse},
      {"JSON but not an object", encrypted(u"[4]"), Kind::Parse},
      {"member of the wrong type", encrypted(u"{\"highestUnlockedLevel\":\"4\"}"), Kind::Parse},
      {"value outside 32 bits", encrypted(u"{\"highestUnlockedLevel\":2147483648}"), Kind::Parse},
      {"a fraction", encrypted(u"{\"highestUnlockedLevel\":4.5}"), Kind::Parse},
      {"lone surrogate in the text", encrypted(std::u16string(u"{\"a\":\"") + char16_t{0xDC00} + u"\"}"),
       Kind::Parse},
      {"BOM added before the save text", "\xEF\xBB\xBF" + good, std::nullopt},
  };
  for (const Case& c : cases) {
    writeBytes(file, c.bytes);
    const Kind kind = readFailure<unlockStates>(file);
    if (c.kind) {
      EXPECT_EQ(kind, *c.kind) << c.name;
    }
    // Reading must leave even a useless file byte for byte as it was, since it may still be
    // wanted.
    EXPECT_EQ(readBytes(file), c.bytes) << c.name;
  }
}

TEST_F(SaveFile, MissingOrUnusablePathsAreFileErrors) {
  EXPECT_FALSE(SaveUtility::doesFileExist(file));
  EXPECT_EQ(readFailure<unlockStates>(file), Kind::File);
  // A folder does not count as an existing file, though something is there under that name.
  EXPECT_FALSE(SaveUtility::doesFileExist(folder.path()));
  EXPECT_EQ(readFailure<unlockStates>(folder.path()), Kind::File);
  // Opening a pipe for reading normally blocks until someone writes to it. A reader that did not
  // check the file type first would hang the test here instead of failing it.
  ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0600), 0);
  EXPECT_EQ(readFailure<unlockStates>(folder / "pipe"), Kind::File);  // refused, not waited on
  std::filesystem::remove(folder / "pipe");
  // One byte over the limit, the smallest size that has to be refused.
  writeBytes(folder / "large.dat", std::string(SaveUtility::kMaxFileBytes + 1, 'A'));
  EXPECT_EQ(readFailure<unlockStates>(folder / "large.dat"), Kind::File);  // not read into memory
  std::filesystem::remove(folder / "large.dat");

  try {
    // Writing a record does not create missing folders; the caller has to do that beforehand.
    SaveUtility::SerializeEncriptWriteToFile(folder / "no-such-folder" / "saveFile.dat", unlockStates{1});
    ADD_FAILURE() << "writing into a missing folder succeeded";
  } catch (const SaveError& e) {
    EXPECT_EQ(e.kind(), Kind::File);
    EXPECT_NE(std::string(e.what()).find("no-such-folder"), std::string::npos) << e.what();
  }
  // From here on `file` is a folder, so the write cannot put its result in place. The entry check
  // below also shows that it leaves no temporary file behind.
  std::filesystem::create_directory(file);  // a folder where the file should go
  EXPECT_THROW(SaveUtility::SerializeEncriptWriteToFile(file, unlockStates{1}), SaveError);
  EXPECT_EQ(folder.entries(), std::vector<std::string>{"saveFile.dat"});
}

TEST_F(SaveFile, GoesThroughTheFileSystemItIsGiven) {
  // With no error set, this disk passes its calls on to the real one, so the first write succeeds
  // and `readBytes` can see its result.
  FailingDisk disk;
  SaveUtility::SerializeEncriptWriteToFile(file, unlockStates{3}, disk);
  EXPECT_TRUE(SaveUtility::doesFileExist(file, disk));
  const std::string old = readBytes(file);

  disk.replaceError = std::errc::no_space_on_device;
  try {
    SaveUtility::SerializeEncriptWriteToFile(file, unlockStates{4}, disk);
    ADD_FAILURE() << "writing to a full disk succeeded";
  } catch (const SaveError& e) {
    EXPECT_EQ(e.kind(), Kind::File);
    EXPECT_EQ(std::string(e.what()), "cannot write '" + file.string() + "': No space left on device");
  }
  // `replaceError` is still set, but it concerns writes only and does not disturb the read.
  disk.readError = std::errc::io_error;
  try {
    SaveUtility::ReadDecryptDeserialize<unlockStates>(file, disk);
    ADD_FAILURE() << "reading from a failing disk succeeded";
  } catch (const SaveError& e) {
    EXPECT_EQ(e.kind(), Kind::File);
    EXPECT_NE(std::string(e.what()).find("Input/output error"), std::string::npos) << e.what();
  }
  // `readBytes` opens the file directly, past `disk`, so the injected read error does not hide
  // what is really stored.
  EXPECT_EQ(readBytes(file), old);
}

}  // namespace
}  // namespace persistence
