#include "recognition/reading_assessment.h"

#include <cmath>

#include "recognition/plausibility.h"

namespace varlo {

namespace {

// The confidence is a logistic curve over log(1 + score), fitted (`bench/calibration --fit`) to
// whether the best readings of the 707 public drawings were exactly right: 93 % of those that
// score 0 are, and hardly any that score above 3.
constexpr double kConfidenceIntercept = 2.5964;
constexpr double kConfidenceSlope = -3.5156;

}  // namespace

double confidenceFromScore(double score) {
  if (!(score >= 0)) score = 0;
  const double z = kConfidenceIntercept + kConfidenceSlope * std::log1p(score);
  return 1.0 / (1.0 + std::exp(-z));
}

ReadingAssessment assessReading(const Molecule &molecule) {
  const Plausibility plausibility = scorePlausibility(molecule);
  ReadingAssessment assessment;
  assessment.score = plausibility.score;
  assessment.confidence = confidenceFromScore(plausibility.score);
  assessment.json = plausibilityToJson(plausibility);
  return assessment;
}

}  // namespace varlo
