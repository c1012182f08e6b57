#ifndef VARLO_RECOGNITION_CHEMICAL_STRUCTURE_RECOGNIZER_H
#define VARLO_RECOGNITION_CHEMICAL_STRUCTURE_RECOGNIZER_H

#include <atomic>
#include <memory>

#include "image/image.h"
#include "segmentation/segment.h"

namespace varlo {

class Font;
class Molecule;
class SpareThreads;

// Turns one page image into one molecule: filtering, binarisation, the largest drawing on the
// page, segmentation, hashed wedges, separation of letters from line work, atom labels, ring
// circles, the bond graph, filled wedges, aromatic rings and stereo directions, in a fixed
// order. Any failure of a stage reaches the caller as a NoResultException.
class ChemicalStructureRecognizer {
 public:
  ChemicalStructureRecognizer();
  ~ChemicalStructureRecognizer();
  ChemicalStructureRecognizer(const ChemicalStructureRecognizer &) = delete;
  ChemicalStructureRecognizer &operator=(const ChemicalStructureRecognizer &) = delete;

  // Keeps a copy of `image`; the caller's pixels are never changed.
  void setImage(const Image &image);
  void recognize(Molecule &molecule);
  void image2mol(const Image &image, Molecule &molecule);

  // Cut letters that touch the line work out of it after separation (LabelCarver). Off unless
  // the best-of-variants search turns it on for a variant; the configurations never do.
  void setLabelCarving(bool on) { _carveLabels = on; }
  bool labelCarving() const { return _carveLabels; }
  // Join bonds broken where they pass behind another bond (CrossingBridger). Off unless the
  // best-of-variants search turns it on; the configurations never do.
  void setCrossingBridging(bool on) { _bridgeCrossings = on; }
  bool crossingBridging() const { return _bridgeCrossings; }
  // Repairs of the bond graph's clean-up (Skeleton::modifyGraph): double bonds whose second line
  // was joined onto the atoms of the first, bonds broken into two short pieces. Off unless the
  // best-of-variants search turns them on; the configurations never do.
  void setGraphRepairs(bool on) { _repairGraph = on; }
  bool graphRepairs() const { return _repairGraph; }
  // While `flag` is given and set, a run stops at its next stage with a LogicException: the
  // best-of-variants search no longer wants the reading. Null (the default): runs always end.
  void setAbandonFlag(const std::atomic<bool> *flag) { _abandon = flag; }
  // Threads the stages that share out their work may borrow while `spare` is given; null (the
  // default): every stage runs on the caller's thread. The reading is the same either way.
  void setSpareThreads(SpareThreads *spare) { _spare = spare; }

 private:
  // The working objects of one run, handed from stage to stage.
  struct Run;

  void _recognize(Molecule &molecule);
  // Pre-filters and binarises `_img` in place, as the settings ask.
  void _processFilter();
  // Chooses between the serif and the sans-serif built-in font by how well the capitals of the
  // symbol layer match each.
  void _selectFont(const SegmentDeque &symbols);

  // The stages, in the order `_recognize` runs them. Each one marks, logs and saves its debug
  // picture itself. A stage that returns false ends the run early, as a success.
  void _begin(Molecule &molecule);
  void _imageProcessing();
  bool _superSegmentation(Run &run, Molecule &molecule);
  void _normalSegmentation(Run &run);
  void _singleDownBonds(Run &run, Molecule &molecule);
  void _separation(Run &run);
  void _labelCombining(Run &run, Molecule &molecule);
  void _ringCenters(Run &run);
  void _bondGraph(Run &run, Molecule &molecule);
  void _singleUpBonds(Run &run, Molecule &molecule);
  void _labelReading(Run &run, Molecule &molecule);
  void _aromaticBonds(Run &run, Molecule &molecule);
  void _stereoDirections(Run &run, Molecule &molecule);
  void _finish(Run &run);
  // Throws when the run's reading is no longer wanted.
  void _checkWanted() const;

  // The font of the last font selection; kept until the next run with symbols.
  std::shared_ptr<Font> _font;
  Image _img;
  // The page before binarisation, for the search's label repairs (letters traced as bonds are
  // read from it): the caller's own page while image2mol runs, else a copy in `_grey`; null
  // without label repairs or pixels.
  const Image *_greyPage = nullptr;
  Image _grey;
  // The page image2mol was given, while it runs.
  const Image *_source = nullptr;
  bool _carveLabels = false;
  bool _bridgeCrossings = false;
  bool _repairGraph = false;
  const std::atomic<bool> *_abandon = nullptr;
  SpareThreads *_spare = nullptr;
};

}  // namespace varlo

#endif
