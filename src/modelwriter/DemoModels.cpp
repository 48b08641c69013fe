// The built-in models: the usual 300 × 300 mobile detector and a small one of the same shape, in
// float32 and quantised from a calibration pass.
#include <functional>
#include <map>
#include <stdexcept>

#include "modelwriter/Calibration.h"
#include "modelwriter/MobileSsd.h"

namespace wreckroom::modelwriter {
namespace {

// The count and seed are fixed, so every quantised demo asks for its calibration pictures with the
// same arguments.
constexpr int kCalibrationPictures = 16;
constexpr unsigned kCalibrationSeed = 300;

// Builds the float model first, then hands it to calibratedModel with pictures as large as the
// network's input. The input's quantisation comes from the description.
std::vector<std::uint8_t> quantised(const SsdDescription& d, QuantisedType type) {
  const QuantiseOptions options{.type = type, .input = d.inputQuant};
  return calibratedModel(
      floatSsd(d), calibrationPictures(d.inputSize, d.inputSize, kCalibrationPictures, kCalibrationSeed), options);
}

using Maker = std::function<std::vector<std::uint8_t>()>;

// The table is made on the first call and holds functions rather than models, so listing the names
// builds no network.
const std::map<std::string, Maker>& demos() {
  static const std::map<std::string, Maker> table{
      {"mobile-ssd-300-uint8", [] { return quantised(SsdDescription::mobile300(), QuantisedType::UInt8); }},
      {"mobile-ssd-300-int8", [] { return quantised(SsdDescription::mobile300(), QuantisedType::Int8); }},
      {"mobile-ssd-300-float", [] { return floatSsd(SsdDescription::mobile300()); }},
      {"small-ssd-uint8", [] { return quantised(SsdDescription::small64(), QuantisedType::UInt8); }},
      {"small-ssd-int8", [] { return quantised(SsdDescription::small64(), QuantisedType::Int8); }},
      {"small-ssd-float", [] { return floatSsd(SsdDescription::small64()); }},
  };
  return table;
}

}  // namespace

// The names come out in the map's sorted order, not in the order written above:
// "mobile-ssd-300-float" is first.
std::vector<std::string> demoModelNames() {
  std::vector<std::string> names;
  for (const auto& entry : demos()) names.push_back(entry.first);
  return names;
}

// Runs the maker anew on each call, since nothing keeps the finished bytes. The name has to match
// a key exactly.
std::vector<std::uint8_t> demoModel(const std::string& name) {
  const auto found = demos().find(name);
  if (found == demos().end()) throw std::invalid_argument("no built-in model called '" + name + "'");
  return found->second();
}

}  // namespace wreckroom::modelwriter
