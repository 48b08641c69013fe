// The JSON and XML texts of records.
#include <algorithm>
#include <charconv>
#include <limits>
#include <nlohmann/json.hpp>
#include <pugixml.hpp>

#include "persistence/SaveUtility.h"
#include "persistence/Utf.h"

namespace persistence {

namespace {

using Json = nlohmann::ordered_json;
using Kind = SaveError::Kind;

// Inherits the call operator of each lambda it is given, so std::visit picks the branch by the
// pointer type a RecordField holds. Without a matching lambda for a type in RecordFieldRef, the
// visit does not compile.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

// Makes an owning, NUL-terminated copy: a string_view promises no terminator, which pugixml's
// c_str() calls below depend on.
std::string fieldName(const RecordField& field) { return std::string(field.name); }

std::string fieldNames(std::span<const RecordField> fields) {
  std::string names;
  for (const RecordField& field : fields) names += (names.empty() ? "" : ", ") + fieldName(field);
  return names;
}

// --- JSON ---

void readJsonMember(const RecordField& field, const Json& value) {
  std::visit(Overloaded{
                 [&](std::int32_t* out) {
                   // The parser stores non-negative and negative integers as different types, so
                   // each is compared in its own 64-bit form before narrowing. 2147483647 passes,
                   // 2147483648 is refused, and 5.0 is refused because it is stored as floating
                   // point.
                   const bool fits =
                       (value.is_number_unsigned() &&
                        value.get<std::uint64_t>() <= std::numeric_limits<std::int32_t>::max()) ||
                       (value.is_number_integer() && !value.is_number_unsigned() &&
                        value.get<std::int64_t>() >= std::numeric_limits<std::int32_t>::min() &&
                        value.get<std::int64_t>() <= std::numeric_limits<std::int32_t>::max());
                   if (!fits) {
                     throw SaveError(Kind::Parse, "member \"" + fieldName(field) +
                                                      "\" is not a 32-bit integer: " + value.dump());
                   }
                   *out = value.get<std::int32_t>();
                 },
                 [&](bool* out) {
                   if (!value.is_boolean()) {
                     throw SaveError(Kind::Parse, "member \"" + fieldName(field) +
                                                      "\" is not true or false: " + value.dump());
                   }
                   *out = value.get<bool>();
                 },
                 [&](std::string* out) {
                   if (!value.is_string()) {
                     throw SaveError(Kind::Parse, "member \"" + fieldName(field) +
                                                      "\" is not a string: " + value.dump());
                   }
                   *out = value.get<std::string>();
                 },
             },
             field.ref);
}

// --- XML ---

constexpr const char* kXsi = "http://www.w3.org/2001/XMLSchema-instance";
constexpr const char* kXsd = "http://www.w3.org/2001/XMLSchema";

// Collects the bytes pugixml hands over piece by piece and joins them into UTF-16 units. A piece
// may end in the middle of a unit, so the leftover byte is kept for the next call.
struct Utf16LeWriter : pugi::xml_writer {
  std::u16string text;
  std::string pending;  // an odd byte waiting for its partner
  void write(const void* data, std::size_t size) override {
    pending.append(static_cast<const char*>(data), size);
    // Rounds down to an even count: with 5 bytes pending, 4 become two units and 1 stays.
    const std::size_t whole = pending.size() / 2 * 2;
    for (std::size_t i = 0; i < whole; i += 2) {
      // The cast to an unsigned byte comes first because a signed char such as 0xE9 would
      // otherwise widen to a negative number and set the upper bits of the unit.
      text.push_back(static_cast<char16_t>(static_cast<std::uint8_t>(pending[i]) |
                                           (static_cast<std::uint8_t>(pending[i + 1]) << 8)));
    }
    pending.erase(0, whole);
  }
};

std::string_view trimXmlSpace(std::string_view s) {
  const auto first = s.find_first_not_of(" \t\r\n");
  // Empty or all-space text ends here; substr would throw if given npos as its start.
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

// Numbers and booleans may have white space around them, while a string field takes the element's
// text untrimmed. The view points into the parsed document, which therefore has to outlive this
// call.
void readXmlElement(const RecordField& field, const pugi::xml_node& element) {
  const std::string_view raw = element.text().get();
  std::visit(Overloaded{
                 [&](std::int32_t* out) {
                   const std::string_view digits = trimXmlSpace(raw);
                   std::int32_t value = 0;
                   const auto [end, ec] =
                       std::from_chars(digits.data(), digits.data() + digits.size(), value);
                   // from_chars stops at the first character it cannot use, so the end check is
                   // what refuses "5x". It reports a number beyond 32 bits through ec, and it
                   // accepts no leading "+".
                   if (digits.empty() || ec != std::errc{} || end != digits.data() + digits.size()) {
                     throw SaveError(Kind::Xml, "element <" + fieldName(field) +
                                                    "> does not hold a 32-bit integer");
                   }
                   *out = value;
                 },
                 [&](bool* out) {
                   const std::string_view word = trimXmlSpace(raw);
                   // These are the four spellings of an XML Schema boolean; case matters, so
                   // "True" is refused.
                   if (word == "true" || word == "1") {
                     *out = true;
                   } else if (word == "false" || word == "0") {
                     *out = false;
                   } else {
                     throw SaveError(Kind::Xml, "element <" + fieldName(field) +
                                                    "> does not hold true or false");
                   }
                 },
                 [&](std::string* out) { *out = std::string(raw); },
             },
             field.ref);
}

}  // namespace

std::u16string SaveUtility::jsonOf(std::span<const RecordField> fields) {
  Json object = Json::object();
  for (const RecordField& field : fields) {
    // One generic lambda serves the three pointer types. The ordered JSON type keeps insertion
    // order, which is how members come out in declaration order.
    std::visit([&](const auto* value) { object[fieldName(field)] = *value; }, field.ref);
  }
  try {
    // An indent of -1 gives a single line, and the false leaves non-ASCII characters unescaped.
    // The strict handler throws on invalid UTF-8 instead of replacing or dropping bytes, so a
    // damaged text is never written.
    return utf8ToUtf16(object.dump(-1, ' ', false, Json::error_handler_t::strict));
  } catch (const Json::exception& e) {
    throw SaveError(Kind::Format, std::string("record holds a text that is not UTF-8: ") + e.what());
  }
}

// Fields are written one after another, so a throw part-way leaves earlier ones changed. The
// Deserialize templates pass a local record, which is discarded in that case.
void SaveUtility::readJson(std::u16string_view text, std::span<const RecordField> fields, JsonReading reading) {
  Json parsed;
  try {
    parsed = Json::parse(utf16ToUtf8(text));
  } catch (const std::invalid_argument& e) {
    throw SaveError(Kind::Parse, std::string("record text is not UTF-16: ") + e.what());
  } catch (const Json::exception& e) {
    throw SaveError(Kind::Parse, std::string("record text is not JSON: ") + e.what());
  }
  // Texts such as 5 or [1] are valid JSON too. Looking up a member in them finds nothing, so
  // without this check a lenient reading would return a record of zero values.
  if (!parsed.is_object()) {
    throw SaveError(Kind::Parse, std::string("record text is a JSON ") + parsed.type_name() +
                                     ", not an object");
  }
  // Unknown members first: a misspelt name is named as such rather than as a missing field.
  if (reading == JsonReading::Complete) {
    for (const auto& member : parsed.items()) {
      const std::string& name = member.key();
      const auto isField = [&name](const RecordField& field) { return field.name == name; };
      if (std::none_of(fields.begin(), fields.end(), isField)) {
        // Dumping the name as JSON quotes and escapes it, so control characters in it cannot
        // garble the message.
        throw SaveError(Kind::Parse, "record has a member " + Json(name).dump() + ", which is none of its fields (" +
                                         fieldNames(fields) + ")");
      }
    }
  }
  for (const RecordField& field : fields) {
    const auto member = parsed.find(field.name);
    // Lenient reading forgives a missing member, not a wrong one: "durability": null is present
    // and still throws in readJsonMember.
    if (member != parsed.end()) {
      readJsonMember(field, *member);
    } else if (reading == JsonReading::Complete) {
      throw SaveError(Kind::Parse, "record has no member \"" + fieldName(field) + "\"");
    }
  }
}

std::u16string SaveUtility::xmlOf(std::string_view typeName, std::span<const RecordField> fields) {
  pugi::xml_document doc;
  pugi::xml_node declaration = doc.append_child(pugi::node_declaration);
  declaration.append_attribute("version") = "1.0";
  declaration.append_attribute("encoding") = "utf-16";
  pugi::xml_node root = doc.append_child(std::string(typeName).c_str());
  // readXml compares only the root's name, so it also accepts a text without these two
  // declarations.
  root.append_attribute("xmlns:xsi") = kXsi;
  root.append_attribute("xmlns:xsd") = kXsd;
  for (const RecordField& field : fields) {
    pugi::xml_text text = root.append_child(fieldName(field).c_str()).text();
    std::visit(Overloaded{
                   [&](const std::int32_t* value) { text.set(*value); },
                   [&](const bool* value) { text.set(*value); },
                   [&](const std::string* value) {
                     // XML has no form for NUL; cutting the text there would lose it silently.
                     if (value->find('\0') != std::string::npos) {
                       throw SaveError(Kind::Xml, "field \"" + fieldName(field) +
                                                      "\" holds a NUL character, which XML cannot hold");
                     }
                     // An empty string adds no text node, leaving an empty element that
                     // readXmlElement reads back as an empty string.
                     if (!value->empty()) text.set(value->c_str());
                   },
               },
               field.ref);
  }
  Utf16LeWriter writer;
  // The flag only suppresses pugixml's default declaration; the node appended above is still
  // written. The byte order is fixed as little-endian because Utf16LeWriter joins the bytes that
  // way, whatever the host.
  doc.save(writer, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf16_le);
  // A member of a local object is not moved implicitly on return, hence the explicit move.
  return std::move(writer.text);
}

void SaveUtility::readXml(std::u16string_view data, std::string_view typeName,
                          std::span<const RecordField> fields) {
  // Lays the units out as little-endian bytes, independent of the host: U+20AC becomes AC 20. This
  // matches the encoding named to load_buffer, so pugixml need not detect one.
  std::string bytes;
  bytes.reserve(data.size() * 2);
  for (const char16_t unit : data) {
    bytes.push_back(static_cast<char>(unit & 0xFF));
    bytes.push_back(static_cast<char>(unit >> 8));
  }
  pugi::xml_document doc;
  const pugi::xml_parse_result result =
      doc.load_buffer(bytes.data(), bytes.size(), pugi::parse_default, pugi::encoding_utf16_le);
  if (!result) {
    throw SaveError(Kind::Xml, std::string("XML text could not be read: ") + result.description() +
                                   " at byte " + std::to_string(result.offset));
  }
  const pugi::xml_node root = doc.document_element();
  if (root.name() != typeName) {
    throw SaveError(Kind::Xml, "XML root element is <" + std::string(root.name()) + ">, not <" +
                                   std::string(typeName) + ">");
  }
  for (const RecordField& field : fields) {
    // Finds the first child of that name, in whatever order the elements stand. Later duplicates
    // and unknown elements are ignored, and a missing element leaves its field as it was.
    const pugi::xml_node element = root.child(fieldName(field).c_str());
    if (element) readXmlElement(field, element);
  }
}

}  // namespace persistence
