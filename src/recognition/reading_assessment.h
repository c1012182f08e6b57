#ifndef VARLO_RECOGNITION_READING_ASSESSMENT_H
#define VARLO_RECOGNITION_READING_ASSESSMENT_H

#include <string>

namespace varlo {

class Molecule;

// How a reading is judged: its plausibility penalty (0 when nothing looks wrong), the
// confidence calibrated from it, and the penalty's terms as JSON text.
struct ReadingAssessment {
  double score = 0;
  double confidence = 0;
  std::string json;
};

ReadingAssessment assessReading(const Molecule &molecule);

// The chance that a reading with this penalty is exactly right, fitted on the public drawings
// (bench/calibration prints the fit).
double confidenceFromScore(double score);

}  // namespace varlo

#endif
