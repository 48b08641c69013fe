/*
 * Splits label text into lines and looks names up by index, so a class id is simply its line
 * number counted from zero.
 */
#include "tracking/LabelMap.h"

namespace wreckroom {

std::vector<std::string> splitLabelMap(std::string_view text) {
  std::vector<std::string> labels;
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find('\n', start);
    labels.emplace_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) return labels;
    start = end + 1;
  }
}

std::string labelName(const std::vector<std::string>& labels, int id) {
  if (id < 0) return "?";
  // With "car\ndog\n" there are 3 entries: id 1 gives 2 < 3 and "dog", id 2 gives "?".
  if (static_cast<std::size_t>(id) + 1 < labels.size()) return labels[static_cast<std::size_t>(id)];
  return "?";
}

}  // namespace wreckroom
