#include "recognition/reading_assessment.h"

#include <cmath>

#include "recognition/plausibility.h"

namespace varlo {

namespace {

// The confidence is a logistic curve over log(1 + score), fitted by `bench/calibration --fit` to
// whether the readings of the public drawings were exactly right.
constexpr double kConfidenceIntercept = 0.0;
constexpr double kConfidenceSlope = -1.0;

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
