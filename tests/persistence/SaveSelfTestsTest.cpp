/*
 * Runs the self-test components in a real game runtime and compares what they log and show with
 * fixed texts. The work happens while the runtime steps, so objects and their switches must be set
 * up first, and the log is read afterwards. Encrypted texts differ on each run because of their
 * random IV, so they are checked by prefix, by length or by decrypting them again.
 */
#include <gtest/gtest.h>

#include "SaveTestSupport.h"
#include "persistence/SaveUtility.h"
#include "persistence/EncriptionTest.h"
#include "persistence/SerializationAndEncryption.h"
#include "persistence/Utf.h"
#include "platform/ui/Ui.h"
#include "support/GameRuntime.h"

namespace persistence {
namespace {

// Compared as text, so the order of the members and the lack of blanks matter, not just the
// values.
constexpr const char* kJson = "{\"weaponID\":\"Dirty Knife\",\"durability\":5}";

// Searching backwards from position 0 can match only at the very start, so the rest of the string
// is not searched.
bool startsWith(const std::string& s, std::string_view prefix) { return s.rfind(prefix, 0) == 0; }

TEST(SaveSelfTestsScene, RunsBothSelfTestsAndReportsALossFreeChain) {
  TempFolder data;
  auto runtime = testsupport::makeGameRuntime(WRECKROOM_TEST_ASSETS_DIR, data.path());
  runtime->loadScene("SaveFileSelfTests");
  runtime->step(0.02f);  // the scene loads at the end of this step
  runtime->step(0.02f);  // first frames
  const auto& lines = runtime->log().lines();
  // An ASSERT, since the fixed indices below would run past the end of a shorter log. The 13 lines
  // are five for JSON, five for XML and three for the file test.
  ASSERT_EQ(lines.size(), 13u) << ::testing::PrintToString(lines);

  // JSON, both switches set.
  EXPECT_EQ(lines[0], "Weapon ID: Dirty Knife");
  EXPECT_EQ(lines[1], std::string("Serialized: ") + kJson);
  ASSERT_TRUE(startsWith(lines[2], "Encrypted: "));
  // 11 is the length of "Encrypted: ". The log is UTF-8, in which an IV unit can take up to three
  // bytes, so the text is converted back before its units are counted.
  const std::u16string saveText = utf8ToUtf16(lines[2].substr(11));
  // 41 characters are 82 bytes, padded to 96, which give 128 Base64 characters and 136 units with
  // the IV text.
  EXPECT_EQ(saveText.size(), 8u + 4 * ((16 * (2 * std::string_view(kJson).size() / 16 + 1) + 2) / 3));
  EXPECT_EQ(lines[3], std::string("Decrypted: ") + kJson);
  EXPECT_EQ(lines[4], "Deserialized: Dirty Knife");
  // The label keeps the encrypted text even though decrypting and deserialising come after it.
  EXPECT_EQ(runtime->find("Canvas/JsonLabel")->getComponent<ui::Text>()->text, lines[2].substr(11));

  // XML, both switches set.
  EXPECT_EQ(lines[5], "Weapon ID: Dirty Knife");
  ASSERT_TRUE(startsWith(lines[6], "Serialized: <?xml version=\"1.0\" encoding=\"utf-16\"?><WeaponInfo "));
  EXPECT_NE(lines[6].find("<weaponID>Dirty Knife</weaponID><durability>5</durability></WeaponInfo>"),
            std::string::npos);
  EXPECT_TRUE(startsWith(lines[7], "Encrypted: "));
  // 12 is the length of "Serialized: ", so the decrypted XML must equal the whole serialised text,
  // not just begin alike.
  EXPECT_EQ(lines[8], "Decrypted: " + lines[6].substr(12));
  EXPECT_EQ(lines[9], "Deserialized: Dirty Knife");

  const std::string testFile = (data / "encriptionTest.dat").string();
  EXPECT_EQ(lines[10], "Path: " + testFile);
  EXPECT_EQ(lines[11], "data testData");
  EXPECT_EQ(lines[12], "its True!");
  EXPECT_FALSE(SaveUtility::doesFileExist(data / "saveFile.dat"));  // progress is not touched
}

TEST(SerializationAndEncryption, EachSwitchAddsItsStages) {
  struct Case {
    bool serialize, usingXML, encrypt;
    // One entry per expected log line, in order; the number of entries is checked as well, so a
    // stage that should be off must log nothing.
    std::vector<std::string> prefixes;
    std::string label;  // empty: the label holds an encrypted text
  };
  // `usingXML` has no effect unless `serialize` is set, so the first two cases expect the same.
  // With encryption alone, the text that goes through is the name `WeaponInfo`, and there is no
  // record to deserialise at the end.
  const Case cases[] = {
      {false, false, false, {"Weapon ID: Dirty Knife"}, "WeaponInfo"},
      {false, true, false, {"Weapon ID: Dirty Knife"}, "WeaponInfo"},
      {true, false, false, {"Weapon ID: Dirty Knife", std::string("Serialized: ") + kJson, "Deserialized: Dirty Knife"}, kJson},
      {false, false, true, {"Weapon ID: Dirty Knife", "Encrypted: ", "Decrypted: WeaponInfo"}, ""},
      {true, true, false, {"Weapon ID: Dirty Knife", "Serialized: <?xml", "Deserialized: Dirty Knife"}, "<?xml"},
  };
  for (const Case& c : cases) {
    TempFolder data;
    auto runtime = testsupport::makeGameRuntime(WRECKROOM_TEST_ASSETS_DIR, data.path());
    engine::SceneObject& o = runtime->createObject("SelfTest");
    auto& label = o.addComponent<ui::Text>();
    auto& test = o.addComponent<SerializationAndEncryption>();
    test.text = label;
    // Set after the component is added but before the first step, which is when the self-test
    // reads them.
    test.serialize = c.serialize;
    test.usingXML = c.usingXML;
    test.encrypt = c.encrypt;
    runtime->step(0.02f);
    const auto& lines = runtime->log().lines();
    ASSERT_EQ(lines.size(), c.prefixes.size()) << ::testing::PrintToString(lines);
    for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_TRUE(startsWith(lines[i], c.prefixes[i])) << lines[i];
    if (c.label.empty()) {
      // The random IV rules out a fixed expected text, so the label is decrypted and the result is
      // compared.
      EXPECT_EQ(utf16ToUtf8(SaveUtility::DecryptAES(utf8ToUtf16(label.text))), "WeaponInfo");
    } else {
      EXPECT_TRUE(startsWith(label.text, c.label)) << label.text;
    }
  }
}

TEST(EncriptionTest, FailureGoesToTheLogAndEndsTheRun) {
  TempFolder scratch;
  writeBytes(scratch / "file", "");
  // The data folder cannot exist below a file: the run ends before any path is used, saying why.
  const std::filesystem::path folder = scratch / "file" / "data";
  auto runtime = testsupport::makeGameRuntime(WRECKROOM_TEST_ASSETS_DIR, folder);
  runtime->createObject("Test").addComponent<EncriptionTest>();
  runtime->step(0.02f);
  // The whole log is compared, so the run must end with this single line, which names the
  // component, its method and the object it sits on.
  EXPECT_EQ(runtime->log().lines(),
            std::vector<std::string>{"EncriptionTest.start on 'Test': cannot create the folder '" + folder.string() +
                                     "': Not a directory"});
}

}  // namespace
}  // namespace persistence
