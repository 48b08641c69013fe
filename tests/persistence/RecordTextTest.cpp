/*
 * Checks how SaveUtility turns records into JSON and XML text and back. The text is UTF-16 while
 * the records hold narrow strings, so several cases carry characters outside ASCII. Accepted input
 * is compared with an expected record or exact text, and refused input by the kind of SaveError,
 * mostly through failureOf. JSON has two readers, a lenient one and a complete one that insists on
 * the exact set of fields. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include "persistence/SaveUtility.h"
#include "persistence/TestRecords.h"
#include "persistence/UnlockStates.h"

namespace persistence {
namespace {

using Kind = SaveError::Kind;

// Runs the call and returns the kind of the SaveError it throws. An exception of another type
// passes through and fails the test.
template <class T>
Kind failureOf(const T& call) {
  try {
    call();
  } catch (const SaveError& e) {
    EXPECT_FALSE(std::string(e.what()).empty());
    return e.kind();
  }
  ADD_FAILURE() << "no error";
  // A value is needed after the failure is recorded; no test here expects File, so the caller's
  // comparison fails as well.
  return Kind::File;
}

TEST(RecordJson, IsCompactWithMembersInDeclarationOrder) {
  EXPECT_EQ(SaveUtility::SerializeJSON(unlockStates{2}), u"{\"highestUnlockedLevel\":2}");
  EXPECT_EQ(SaveUtility::SerializeJSON(WeaponInfo{"Dirty Knife", 5}),
            u"{\"weaponID\":\"Dirty Knife\",\"durability\":5}");
  EXPECT_EQ(SaveUtility::SerializeJSON(testData{"Hallo Welt", 3, true}),
            u"{\"greeting\":\"Hallo Welt\",\"number\":3,\"booli\":true}");
  // The quote and the line feed are escaped, while the umlaut and the emoji are written as
  // themselves, the emoji as a surrogate pair in UTF-16.
  EXPECT_EQ(SaveUtility::SerializeJSON(testData{"\"q\"\n\u00E4\U0001F600", -7, false}),
            u"{\"greeting\":\"\\\"q\\\"\\n\u00E4\U0001F600\",\"number\":-7,\"booli\":false}");
}

TEST(RecordJson, ReadsMembersInAnyOrderSkipsUnknownOnesAndZeroesMissingOnes) {
  struct Case {
    std::u16string json;
    testData expected;
  };
  const Case cases[] = {
      {u"{\"booli\":true,\"number\":3,\"greeting\":\"Hallo Welt\"}", {"Hallo Welt", 3, true}},
      {u"{\"greeting\":\"Hallo Welt\",\"extra\":[1,{\"x\":null}],\"number\":3,\"booli\":true}",
       {"Hallo Welt", 3, true}},
      {u"{\"number\":-2147483648}", {"", -2147483648, false}},
      {u"{ \"greeting\" : \"\\u00e4\\ud83d\\ude00\" }", {"\u00E4\U0001F600", 0, false}},
      {u"{}", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SaveUtility::DeserializeJSON<testData>(c.json), c.expected)
        << std::string(c.json.begin(), c.json.end());
  }
}

TEST(RecordJson, RejectsTextThatIsNotTheRecord) {
  // 2147483648 is one more than the largest 32-bit integer, and 3.0 is refused although its value
  // is whole. In the last text the unknown member alone would be skipped, so it is the trailing
  // word that makes it fail.
  const std::u16string bad[] = {
      u"", u"{", u"null", u"[1]", u"\"text\"", u"{\"number\":\"3\"}", u"{\"number\":3.0}",
      u"{\"number\":2147483648}", u"{\"booli\":1}", u"{\"greeting\":5}", u"{\"a\":1} trailing",
  };
  for (const auto& json : bad) {
    EXPECT_EQ(failureOf([&] { SaveUtility::DeserializeJSON<testData>(json); }), Kind::Parse)
        << std::string(json.begin(), json.end());
  }
  // The byte FF never occurs in UTF-8, so this record cannot be written; that is reported as
  // Format, not Parse.
  EXPECT_EQ(failureOf([] { SaveUtility::SerializeJSON(WeaponInfo{"\xFF", 1}); }), Kind::Format);
}

TEST(RecordJson, CompleteReadingWantsEveryFieldAndNothingElse) {
  // An empty greeting counts as present; only a missing member is an error.
  EXPECT_EQ(SaveUtility::DeserializeCompleteJSON<testData>(u"{\"booli\":true,\"number\":3,\"greeting\":\"\"}"),
            (testData{"", 3, true}));
  struct Case {
    std::u16string json;
    std::string message;
  };
  // With several fields missing, the first in declaration order is named. The misspelt "numbr"
  // also leaves "number" missing, yet the unknown member is what gets reported.
  const Case cases[] = {
      {u"{}", "record has no member \"greeting\""},
      {u"{\"greeting\":\"\",\"number\":3}", "record has no member \"booli\""},
      {u"{\"greeting\":\"\",\"numbr\":3,\"booli\":true}",
       "record has a member \"numbr\", which is none of its fields (greeting, number, booli)"},
      {u"{\"greeting\":\"\",\"number\":3,\"booli\":true,\"extra\":1}", "a member \"extra\""},
      {u"{\"greeting\":\"\",\"number\":\"3\",\"booli\":true}", "is not a 32-bit integer"},
      {u"[]", "not an object"},
  };
  for (const Case& c : cases) {
    try {
      SaveUtility::DeserializeCompleteJSON<testData>(c.json);
      ADD_FAILURE() << "read " << std::string(c.json.begin(), c.json.end());
    } catch (const SaveError& e) {
      EXPECT_EQ(e.kind(), Kind::Parse);
      // The expected message need only be part of the text, so wording around it may change.
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

TEST(RecordXml, HasTheDeclarationNamespacesAndOneElementPerField) {
  EXPECT_EQ(SaveUtility::SerializeXML(WeaponInfo{"Dirty Knife", 5}),
            u"<?xml version=\"1.0\" encoding=\"utf-16\"?>"
            u"<WeaponInfo xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
            u"xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\">"
            u"<weaponID>Dirty Knife</weaponID><durability>5</durability></WeaponInfo>");
}

TEST(RecordXml, RoundTrips) {
  const testData records[] = {{"Hallo Welt", 3, true}, {"<&>\"' \u00E4\U0001F600", -1, false}, {}};
  for (const testData& record : records) {
    EXPECT_EQ(SaveUtility::DeserializeXML<testData>(SaveUtility::SerializeXML(record)), record);
  }
  // Blanks around a number, an unknown element and a different order of elements are all accepted.
  EXPECT_EQ(SaveUtility::DeserializeXML<WeaponInfo>(
                u"<WeaponInfo><durability> 7 </durability><other/><weaponID>k</weaponID></WeaponInfo>"),
            (WeaponInfo{"k", 7}));
}

TEST(RecordXml, RejectsTextThatIsNotTheRecord) {
  // Besides malformed text, this covers a well-formed document whose root names another record,
  // and a number too large for 32 bits.
  const std::u16string bad[] = {
      u"",
      u"<WeaponInfo><durability>5</WeaponInfo>",
      u"<testData><number>5</number></testData>",
      u"<WeaponInfo><durability>five</durability></WeaponInfo>",
      u"<WeaponInfo><durability>99999999999</durability></WeaponInfo>",
  };
  for (const auto& xml : bad) {
    EXPECT_EQ(failureOf([&] { SaveUtility::DeserializeXML<WeaponInfo>(xml); }), Kind::Xml)
        << std::string(xml.begin(), xml.end());
  }
  EXPECT_EQ(failureOf([] { SaveUtility::DeserializeXML<testData>(u"<testData><booli>yes</booli></testData>"); }),
            Kind::Xml);
  // The explicit length 3 keeps the zero character inside the string, which would otherwise end
  // after "a". XML cannot represent that character, so writing fails.
  EXPECT_EQ(failureOf([] { SaveUtility::SerializeXML(WeaponInfo{std::string("a\0b", 3), 1}); }), Kind::Xml);
}

}  // namespace
}  // namespace persistence
