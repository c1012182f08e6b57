#ifndef VARLO_RECOGNITION_CONFIGURATION_SEARCH_H
#define VARLO_RECOGNITION_CONFIGURATION_SEARCH_H

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "image/image.h"

namespace varlo {

class ChemicalStructureRecognizer;
class Molecule;

// One way of running the pipeline on a page: a configuration, optionally with another
// binarisation level or pre-filter and another reader of labels, on the page resampled by a
// factor.
struct RecognitionVariant {
  // -1: the session's settings as the host left them.
  int config = -1;
  // Overrides of the configuration's own values, when set.
  bool overrideLevel = false;
  int level = 0;
  std::string filter;
  double scale = 1.0;
  // Ink specks of at most this many pixels are erased after binarisation (0: none).
  int despeckle = 0;
  // Above 0: binarised with the gaps between letters and bonds cut open, seeded at this darker
  // level (GapCutter).
  int gapSeedLevel = 0;
  // Above 0: the pale patches of blurred strokes that binarisation dropped and this paler level
  // keeps are put back as ink (FaintStrokes).
  int paleLevel = 0;
  // Labels are read by the letter classifier instead of the font's descriptors.
  bool letterClassifier = false;
  // Letters touching the line work are cut out of it (LabelCarver).
  bool carveLabels = false;
  // A grey page is cleaned of specks and sharpened before any resampling (ScanCleaner); on a
  // page of two levels the variant is not run.
  bool cleanScan = false;

  // "session", "config 3", "config 3, level 160, x2, letters" ...
  std::string name() const;
};

// What one variant gave.
struct VariantOutcome {
  std::string name;
  bool recognised = false;
  // The plausibility penalty of the reading (lower is better); meaningless unless recognised.
  double score = 0;
  double seconds = 0;
  std::string error;
  // What the reading says (readingKey); 0 unless recognised.
  std::uint64_t key = 0;
};

// Runs the pipeline over an ordered list of variants and keeps the most plausible reading, or,
// when none scores at most the goal, the one most passes agree on among the best-scored
// (consensus). It stops as soon as a reading scores at most the goal, or that many passes later
// (setConfirmationPasses; a few more while those readings disagree, setTieBreakPasses), so a
// clean drawing costs a pass or two, and it starts no variant that would end after the time
// budget (the first pass always runs), nor one that cannot help the page (a variant for grey
// pages on a page of two levels, one enlarging a large page). The session's
// settings afterwards are those the winning variant ran with. A reading whose drawing holds
// under 30 % of the page's ink scores 10 more than the scorer says: it read part of the page;
// one that misses the goal and leaves ink of the drawing unexplained (UnexplainedInk) scores a
// little more.
//
// With several threads the first variant still runs alone (it reads most clean drawings); if it
// does not end the search, the others run at once, each thread with a session of its own, and
// are taken in list order as they finish. The winner, the session's settings, the outcomes and
// the log are those of a run on one thread: only variants that such a run would never have
// reached are run in vain, and their results are dropped. The threads no pass holds are lent to the
// running passes' stages that share out their work (carving letters, finding hash strokes),
// which read the same either way.
class ConfigurationSearch {
 public:
  // Called on the thread that ran the pass: with several threads, on several at once.
  using Scorer = std::function<double(const Molecule &)>;

  ConfigurationSearch(ChemicalStructureRecognizer &recognizer, Scorer scorer);

  // The variants in the order they are tried: the session's own settings first, then those that
  // read most drawings of the public sets that the first one missed.
  static std::vector<RecognitionVariant> defaultVariants();

  void setVariants(std::vector<RecognitionVariant> variants) { _variants = std::move(variants); }
  void setGoal(double goal) { _goal = goal; }
  // How many variants still run after the first reading that reaches the goal; of the readings
  // that reach it, the one with the most drawn features (drawnFeatures) is kept.
  // 0 stops at the first.
  void setConfirmationPasses(int count) { _confirmationPasses = count; }
  // How many more variants may run when the plausible readings with the most such bonds still
  // disagree after the confirming passes, none of them made twice; the reading that two of them
  // make is then kept over the first. 0 (the default) never runs more.
  void setTieBreakPasses(int count) { _tieBreakPasses = count < 0 ? 0 : count; }
  void setTimeBudget(double seconds) { _budget = seconds; }
  // Repairs of the line work that the configurations leave alone (bonds broken behind others
  // joined, CrossingBridger; the bond graph's clean-up repairs, Skeleton::modifyGraph), in every
  // variant; on by default.
  void setLineRepairs(bool on) { _lineRepairs = on; }
  // Threads that run variants, the caller's included; 1 (the default) runs them one after the
  // other on the caller's thread. A session that saves debug pictures always uses one.
  void setThreads(int threads) { _threads = threads < 1 ? 1 : threads; }

  // Leaves the best reading of `page` in `molecule`. Returns false when no variant recognised
  // anything; `lastError` then holds the last variant's failure text.
  bool run(const Image &page, Molecule &molecule);

  // Where no reading is plausible, the passes agreeing on a reading tell more than small
  // differences of score: among the recognised readings of `outcomes` scoring at most 0.5 above
  // the winner's (the best-scored one), the reading most of them made (same key) wins, the
  // best-scored of equal groups first, then the earliest; its best-scored outcome, the earliest
  // of equals, is returned. A reading made only once, or by no more outcomes than the winner's,
  // leaves `winner`.
  static int consensus(const std::vector<VariantOutcome> &outcomes, int winner);

  // What a plausible reading found beyond plain single bonds: its double, triple and aromatic
  // bonds, and one wedge per atom they begin at. A wedge tells its centre's configuration; a
  // second one from the same atom is mostly a line some pass took for a wedge, and must not
  // make that reading outweigh one that read the line as a line.
  static int drawnFeatures(const Molecule &molecule);

  const std::vector<VariantOutcome> &outcomes() const { return _outcomes; }
  // Index into outcomes() of the reading kept; -1 when none.
  int winner() const { return _winner; }
  const std::string &lastError() const { return _lastError; }

 private:
  ChemicalStructureRecognizer &_recognizer;
  Scorer _scorer;
  std::vector<RecognitionVariant> _variants;
  double _goal = 0;
  int _confirmationPasses = 0;
  int _tieBreakPasses = 0;
  int _threads = 1;
  double _budget = 0;
  bool _lineRepairs = true;
  std::vector<VariantOutcome> _outcomes;
  int _winner = -1;
  std::string _lastError;
};

}  // namespace varlo

#endif
