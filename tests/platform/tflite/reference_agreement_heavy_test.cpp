// The usual 300 × 300 mobile detector, as the model writer makes it, in the project's runtime and
// in the reference backend. Heavy: the reference takes seconds per run.
#include "DetectorAgreement.h"

namespace agreement {
namespace {

// Arm NN's reference backend requantises every layer's result through float, the project's
// kernels in fixed point: the two round a value differently now and then, by a step, and each such
// step reaches many values of the next layer. Over the 28 layers of this detector they add up to a
// few steps in the heads' results (about ten of the scores' 1/256 where the logistic is steepest),
// and on a noisy picture to most values a step apart: within a step on average. (Layer by layer
// the two agree within one step: the small models' tests.)
INSTANTIATE_TEST_SUITE_P(Pictures, DetectorAgreement,
                         ::testing::ValuesIn(detectorCases({"mobile-ssd-300-uint8", "mobile-ssd-300-int8"},
                                                           {Pattern::Blocks, Pattern::Noise}, 12, 1.0)),
                         detectorCaseName);

}  // namespace
}  // namespace agreement
