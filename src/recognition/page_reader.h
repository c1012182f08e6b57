#ifndef VARLO_RECOGNITION_PAGE_READER_H
#define VARLO_RECOGNITION_PAGE_READER_H

#include <functional>

#include "image/image.h"
#include "image/rectangle.h"
#include "recognition/configuration_search.h"

namespace varlo {

class ChemicalStructureRecognizer;
class Molecule;

// Reads every structure drawing of a page: the page layout finds them, and each one, cut out
// with only its own ink, is read by a search for its most plausible reading.
class PageReader {
 public:
  // Called for each structure read, in reading order, with its box on the page, the molecule
  // (which the sink may take) and the search that read it.
  using Sink = std::function<void(const Rectangle &box, Molecule &molecule,
                                  const ConfigurationSearch &search)>;

  PageReader(ChemicalStructureRecognizer &recognizer, ConfigurationSearch::Scorer scorer);

  // As for ConfigurationSearch; the budget is for each structure.
  void setGoal(double goal) { _goal = goal; }
  void setConfirmationPasses(int count) { _confirmationPasses = count; }
  void setTieBreakPasses(int count) { _tieBreakPasses = count; }
  void setTimeBudget(double seconds) { _budget = seconds; }
  void setThreads(int threads) { _threads = threads; }

  // Returns the number of structure regions the layout found; those that no variant read, or
  // read as nothing, are logged and not passed to the sink. The session's settings are the
  // same afterwards as before.
  int read(const Image &page, const Sink &sink);

 private:
  ChemicalStructureRecognizer &_recognizer;
  ConfigurationSearch::Scorer _scorer;
  double _goal = 0;
  int _confirmationPasses = 0;
  int _tieBreakPasses = 0;
  double _budget = 0;
  int _threads = 1;
};

}  // namespace varlo

#endif
