/*
 * Pins down the encrypted save text from the inside out: the seeded generator, the key made from
 * it, and the AES text with its IV. A save text is eight UTF-16 units that carry the 16 IV bytes,
 * followed by the Base64 of the ciphertext. The key text comes from the environment or is built
 * in, and ScopedSaveKey swaps it for one scope. `currentKey` and `currentIV` show the state left
 * by the latest operation, so the tests read them straight after encrypting.
 */
#include <gtest/gtest.h>

#include <set>

#include "SaveTestSupport.h"
#include "persistence/SaveUtility.h"
#include "persistence/SubtractiveRandom.h"
#include "persistence/UnlockStates.h"

namespace persistence {
namespace {

using Kind = SaveError::Kind;

// Each call seeds a new generator, so equal seeds give equal bytes no matter how many draws came
// before.
std::array<std::uint8_t, 16> draw16(std::int32_t seed) {
  std::array<std::uint8_t, 16> bytes{};
  SubtractiveRandom(seed).nextBytes(bytes);
  return bytes;
}

// Skips the eight units of IV text. `substr` throws `std::out_of_range` on a shorter text, so this
// is for complete save texts only.
std::u16string base64Part(const std::u16string& saveText) { return saveText.substr(8); }

// Turns the expected exception into its kind. If nothing is thrown, the failure is recorded and
// `Kind::File` is returned, a kind that no case in this file expects, so the caller's comparison
// fails too.
Kind decryptFailure(const std::u16string& text) {
  try {
    SaveUtility::DecryptAES(text);
  } catch (const SaveError& e) {
    EXPECT_FALSE(std::string(e.what()).empty());
    return e.kind();
  }
  ADD_FAILURE() << "decryption succeeded";
  return Kind::File;
}

TEST(SubtractiveRandom, GivesTheReferenceBytesOfTheFileFormat) {
  EXPECT_EQ(draw16(0), (std::array<std::uint8_t, 16>{0x1A, 0x0C, 0x46, 0x6F, 0x5D, 0x75, 0xE4, 0xD8,
                                                     0xAD, 0x67, 0x65, 0xD5, 0xF5, 0x19, 0xDB, 0xC8}));
  EXPECT_EQ(draw16(1), (std::array<std::uint8_t, 16>{0x46, 0xD0, 0x86, 0x82, 0x40, 0x97, 0xE4, 0xA3,
                                                     0x95, 0xCF, 0xFF, 0x46, 0x69, 0x9C, 0x73, 0xC4}));
  EXPECT_EQ(draw16(42), kKeyOfSeed42);
  // Negative seeds fold onto their magnitude, and the most negative seed still gives a stream.
  EXPECT_EQ(draw16(-42), kKeyOfSeed42);
  // The magnitude of this seed, 2147483648, does not fit in 32 bits, so it cannot simply be
  // negated like -42.
  EXPECT_NE(draw16(std::numeric_limits<std::int32_t>::min()), draw16(0));
}

TEST(SaveKey, IsDerivedFromTheSumOfTheKeyTextsCodeUnits) {
  // The sums are 42, 33 + 9 and 21 + 21. Key texts with equal sums share one key, whatever their
  // length or order.
  for (const char* keyText : {"*", "!\t", "\x15\x15"}) {  // 42 each
    const ScopedSaveKey key(keyText);
    // The key is derived during the encryption, so this call must come before `currentKey` is
    // read.
    SaveUtility::EncryptAES(u"x");
    EXPECT_EQ(SaveUtility::currentKey(), kKeyOfSeed42) << keyText;
  }
  {
    // Summing the UTF-8 bytes instead would give 195 + 169 = 364 and so another seed.
    const ScopedSaveKey key("\xC3\xA9");  // U+00E9: one unit of 233, not two UTF-8 bytes
    SaveUtility::DecryptAES(SaveUtility::EncryptAES(u"x"));
    EXPECT_EQ(SaveUtility::currentKey(), draw16(233));
  }
  {
    // A lone 0xFF is not valid UTF-8, so there are no code units to add up and encryption has to
    // refuse.
    const ScopedSaveKey key("\xFF");
    EXPECT_THROW(SaveUtility::EncryptAES(u"x"), SaveError);
  }
}

TEST(SaveKey, EnvironmentOverridesTheBuiltInKeyTextUnlessEmpty) {
  std::u16string builtIn;
  {
    const ScopedSaveKey key(std::nullopt);
    // Kept as the reference for the next block, where a variable that is set but empty must give
    // the same text as one that is not set.
    builtIn = SaveUtility::nameOfGame();
    EXPECT_FALSE(builtIn.empty());
  }
  {
    const ScopedSaveKey key("");
    EXPECT_EQ(SaveUtility::nameOfGame(), builtIn);
  }
  const ScopedSaveKey key("another key");
  EXPECT_EQ(SaveUtility::nameOfGame(), u"another key");
}

TEST(EncryptAES, SaveTextHasTheLengthsOfTheFormat) {
  const std::u16string level2 = u"{\"highestUnlockedLevel\":2}";
  // 26 units are 52 bytes, padded to 64. Base64 turns these into 4 * 22 = 88 characters, and the
  // IV text brings the total to 96. The last group holds a single byte, hence the two fill
  // characters.
  ASSERT_EQ(level2.size(), 26u);
  const std::u16string saveText = SaveUtility::EncryptAES(level2);
  EXPECT_EQ(saveText.size(), 96u);
  EXPECT_EQ(base64Part(saveText).size(), 88u);
  EXPECT_EQ(saveText.substr(94), u"==");

  EXPECT_EQ(SaveUtility::EncryptAES(u"").size(), 32u);  // one whole block of padding
  // 2n a multiple of 16 adds a whole block: 8 units -> 32 bytes -> 44 Base64 characters.
  EXPECT_EQ(SaveUtility::EncryptAES(u"12345678").size(), 8u + 44u);
}

TEST(EncryptAES, RoundTripsAnyTextAndDiffersEachTime) {
  // The explicit length 10 keeps the part after the NUL, which a plain literal would lose. The
  // lone surrogate shows that encryption works on units and does not demand well-formed UTF-16.
  const std::u16string texts[] = {
      u"",
      u"{\"weaponID\":\"Dirty Knife\",\"durability\":5}",
      std::u16string(u"nul\0inside", 10),
      u"Gr\u00F6\u00DFe \U0001F600",
      std::u16string(1, char16_t{0xD800}),  // a lone surrogate is still a text to encrypt
      std::u16string(1000, u'z'),
  };
  for (const auto& text : texts) {
    const std::u16string first = SaveUtility::EncryptAES(text);
    const std::u16string second = SaveUtility::EncryptAES(text);
    // Equal texts must differ when encrypted, because each encryption draws a new IV.
    EXPECT_NE(first, second);
    EXPECT_EQ(SaveUtility::DecryptAES(first), text);
    EXPECT_EQ(SaveUtility::DecryptAES(second), text);
    // Padding takes 2n bytes up to the next multiple of 16, a whole block if they already are one;
    // then each started group of three bytes becomes four characters. For n = 1000: 2000 bytes,
    // padded to 2016, give 672 groups, 2688 characters, and 2696 with the IV text.
    EXPECT_EQ(first.size(), 8 + 4 * ((16 * (2 * text.size() / 16 + 1) + 2) / 3));
  }
}

TEST(EncryptAES, IvTextEncodesBackToTheIvBytesAndHoldsNoSurrogate) {
  // Without redrawing, about one IV in five would hold a surrogate unit.
  std::set<std::array<std::uint8_t, 16>> seen;
  // 2048 of the 65536 unit values are surrogates, so eight random units avoid them with a chance
  // of (31/32)^8, about 0.78. Over 300 rounds a missing redraw would practically be certain to
  // show.
  for (int i = 0; i < 300; ++i) {
    const std::u16string saveText = SaveUtility::EncryptAES(u"x");
    const auto& iv = SaveUtility::currentIV();
    for (std::size_t u = 0; u < 8; ++u) {
      const char16_t unit = saveText[u];
      EXPECT_FALSE(unit >= 0xD800 && unit <= 0xDFFF);
      // The low byte comes first: a unit 0x20AC stands for the IV bytes 0xAC, 0x20.
      EXPECT_EQ(iv[2 * u], unit & 0xFF);
      EXPECT_EQ(iv[2 * u + 1], unit >> 8);
    }
    seen.insert(iv);
  }
  EXPECT_EQ(seen.size(), 300u);
}

TEST(DecryptAES, SkipsWhiteSpaceInTheBase64Text) {
  const std::u16string saveText = SaveUtility::EncryptAES(u"{\"number\":3}");
  // White space is added only behind the eighth unit. Before that, a blank would count as a unit
  // of the IV.
  std::u16string spaced = saveText.substr(0, 8) + u" \r\n";
  for (std::size_t i = 8; i < saveText.size(); ++i) {
    spaced += saveText[i];
    // The first break falls after three Base64 characters, so the reader must be able to skip
    // white space inside a group of four.
    if (i % 10 == 0) spaced += u"\t\n";
  }
  spaced += u"\r\n";
  EXPECT_EQ(SaveUtility::DecryptAES(spaced), u"{\"number\":3}");
}

TEST(DecryptAES, ReportsEachKindOfDamage) {
  const std::u16string good = SaveUtility::EncryptAES(u"{\"number\":3}");
  const std::u16string iv = good.substr(0, 8);
  const std::u16string b64 = base64Part(good);
  struct Case {
    const char* name;
    std::u16string text;
    Kind kind;
  };
  // Malformed Base64 is a Format error, while Base64 that decodes to the wrong number of bytes is
  // a Crypto error: `AAAA` gives 3 bytes and 20 characters give 15, neither of them whole blocks
  // of 16.
  const Case cases[] = {
      {"empty", u"", Kind::OutOfRange},
      {"shorter than the IV text", good.substr(0, 7), Kind::OutOfRange},
      {"IV text only", iv, Kind::Crypto},
      {"character outside the alphabet", iv + b64.substr(0, 4) + u"*" + b64.substr(5), Kind::Format},
      {"non-ASCII in the Base64 text", iv + u"\u00C4" + b64.substr(1), Kind::Format},
      {"length not a multiple of 4", good.substr(0, good.size() - 1), Kind::Format},
      {"fill inside the text", iv + u"AA==" + b64, Kind::Format},
      {"three fill characters", iv + b64.substr(0, b64.size() - 4) + u"A===", Kind::Format},
      {"ciphertext not whole blocks", iv + u"AAAA", Kind::Crypto},
      {"cut after 15 bytes", good.substr(0, 8 + 20), Kind::Crypto},
  };
  for (const Case& c : cases) EXPECT_EQ(decryptFailure(c.text), c.kind) << c.name;
}

TEST(DecryptAES, RejectsTextWrittenUnderAnotherKey) {
  // The padding check catches nearly all; what slips through is garbled and fails later, so
  // the whole read is what must fail.
  for (int i = 0; i < 50; ++i) {
    std::u16string saveText;
    {
      const ScopedSaveKey key("first key");
      saveText = SaveUtility::EncryptAES(u"{\"highestUnlockedLevel\":7}");
    }
    const ScopedSaveKey key("second key");
    // Either call may throw. Wrong padding shows up while decrypting; in the roughly 1 of 256
    // cases where the garbled end looks like padding, the JSON step must reject the text.
    EXPECT_THROW(
        {
          const std::u16string text = SaveUtility::DecryptAES(saveText);
          SaveUtility::DeserializeJSON<unlockStates>(text);
        },
        SaveError);
  }
}

}  // namespace
}  // namespace persistence
