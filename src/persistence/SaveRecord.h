#pragma once
// What a record kept in a save file looks like to SaveUtility: a plain structure of public
// fields that lists them, in declaration order, with their names. The names are the keys of
// the JSON text and the element names of the XML text, so they are part of the file format.
#include <concepts>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace persistence {

using RecordFieldRef = std::variant<std::int32_t*, bool*, std::string*>;

struct RecordField {
  std::string_view name;
  RecordFieldRef ref;
};

// A record names its type (`typeName`, the XML root element) and returns its fields from
// `fields()`, e.g. `std::array{RecordField{"durability", &durability}}`. Value-initialised,
// every field holds its zero value (0, false, empty).
template <class T>
concept SaveRecord = std::default_initializable<T> && std::copy_constructible<T> &&
                     requires(T& record) {
                       { T::typeName } -> std::convertible_to<std::string_view>;
                       { record.fields() } -> std::convertible_to<std::span<const RecordField>>;
                     };

}  // namespace persistence
