#ifndef VARLO_RECOGNITION_PLAUSIBILITY_H
#define VARLO_RECOGNITION_PLAUSIBILITY_H

#include <string>
#include <vector>

namespace varlo {

class Molecule;

// One kind of fault that a recognised molecule can show.
struct PlausibilityTerm {
  // Stable snake_case key, used in the JSON text.
  std::string name;
  // Penalty of one fault in a molecule of up to the reference size.
  double weight = 0.0;
  // How many faults of this kind, or how much of it for the terms that measure an amount.
  double count = 0.0;
  // What the term adds to the score.
  double penalty = 0.0;
  // The atoms concerned, numbered as in the molfile (1-based vertex order).
  std::vector<int> atoms;
  // What the atoms alone do not say: label texts, measured values.
  std::vector<std::string> details;
};

// How much a reading looks like a broken one rather than a chemical drawing.
struct Plausibility {
  // 0 when nothing looks wrong; larger is worse, at most kWorstPlausibilityScore.
  double score = 0.0;
  // Every term in a fixed order, also those that found nothing.
  std::vector<PlausibilityTerm> terms;
};

// The score of an empty molecule, and the highest any molecule gets.
constexpr double kWorstPlausibilityScore = 100.0;

// Scores the molecule by itself: no settings, no session, no log, so readings of one page made
// with different settings can be ranked by it, on any thread.
Plausibility scorePlausibility(const Molecule &molecule);

// The result as one line of JSON: {"score":S,"terms":[{"name":...,"weight":W,"count":C,
// "penalty":P,"atoms":[...],"details":[...]},...]}. Pure ASCII whatever the label bytes.
std::string plausibilityToJson(const Plausibility &plausibility);

}  // namespace varlo

#endif
