#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace wreckroom {

// The lines of a label map, split at every line feed; empty entries stay and nothing is trimmed,
// so a map that ends with a line feed has an empty last entry.
std::vector<std::string> splitLabelMap(std::string_view text);

// The name of class `id`: "?" for a negative id and for the last entry and beyond.
std::string labelName(const std::vector<std::string>& labels, int id);

}  // namespace wreckroom
