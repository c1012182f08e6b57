#include "recognition/chemical_structure_recognizer.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/exception.h"
#include "core/log.h"
#include "core/recognition_settings.h"
#include "core/session_manager.h"
#include "core/settings_keys.h"
#include "graph/crossing_bridger.h"
#include "graph/wedge_bond_extractor.h"
#include "image/binarizer.h"
#include "image/convolver.h"
#include "image/faint_strokes.h"
#include "image/gap_cutter.h"
#include "image/image_utils.h"
#include "molecule/elements.h"
#include "molecule/molecule.h"
#include "ocr/font.h"
#include "ocr/label_combiner.h"
#include "ocr/label_logic.h"
#include "ocr/signed_letters.h"
#include "ocr/stacked_labels.h"
#include "ocr/touching_letters.h"
#include "recognition/adjacent_labels.h"
#include "recognition/crossed_plus_signs.h"
#include "recognition/cut_labels.h"
#include "recognition/dark_wedges.h"
#include "recognition/double_bond_stubs.h"
#include "recognition/faint_wedges.h"
#include "recognition/glued_tails.h"
#include "recognition/graph_letters.h"
#include "recognition/label_stubs.h"
#include "recognition/misread_labels.h"
#include "recognition/nitrogen_wedges.h"
#include "recognition/overlapping_hydrogens.h"
#include "recognition/overvalent_vertices.h"
#include "recognition/pale_bridges.h"
#include "recognition/pale_hashed_lines.h"
#include "recognition/pale_minus_signs.h"
#include "recognition/pale_wedge_ends.h"
#include "recognition/split_line_ends.h"
#include "recognition/stereo_hydrogens.h"
#include "recognition/subscript_strokes.h"
#include "recognition/touching_signs.h"
#include "recognition/traced_stems.h"
#include "recognition/valence_charges.h"
#include "segmentation/label_carver.h"
#include "segmentation/scoped_segments.h"
#include "segmentation/segmentator.h"
#include "segmentation/separator.h"
#include "segmentation/stray_strokes.h"
#include "vector/graph_extractor.h"
#include "vector/graphics_detector.h"

namespace varlo {

namespace {

constexpr int kNormalWindowSize = 3;

// The built-in fonts font selection chooses from.
constexpr int kSansSerifFont = 0;
constexpr int kSerifFont = 2;
// Symbols wider than this share of their height are no capitals worth comparing.
constexpr double kMaxCapitalRatio = 1.15;
// The capitals A to Z are the font's first items.
constexpr int kCapitalsBegin = 0;
constexpr int kCapitalsEnd = 26;

// Draws every segment of a layer onto a blank page of `page`'s size and saves it.
void saveLayer(const SegmentDeque &layer, const Image &page, const char *path) {
  Image picture;
  picture.emptyCopy(page);
  for (const Segment *s : layer) ImageUtils::putSegment(picture, *s, true);
  ImageUtils::saveImageToFile(picture, path);
}

// A piece of the drawing that the window left apart has a box at least this share of the
// drawing's box; smaller ones are captions, numbers and specks.
constexpr double kMinPartShare = 0.1;

// The first of the largest boxes: later stages see nothing outside it.
const Segment *largest(const SegmentDeque &segments) {
  const Segment *best = nullptr;
  long long bestArea = 0;
  for (const Segment *s : segments) {
    long long area = static_cast<long long>(s->getWidth()) * s->getHeight();
    if (area > bestArea) {
      bestArea = area;
      best = s;
    }
  }
  return best;
}

// Whether `s` lies within `reach` of `near` and is large enough to be a part of the drawing.
bool isPart(const Segment &s, const Rectangle &near, double minArea, int reach) {
  return static_cast<double>(s.getWidth()) * s.getHeight() >= minArea &&
         Rectangle::distance(near, s.getRectangle()) <= reach;
}

bool inside(const Rectangle &r, const Rectangle &box) {
  return r.x >= box.x && r.y >= box.y && r.x + r.width <= box.x + box.width &&
         r.y + r.height <= box.y + box.height;
}

// Whether some ink of `part` lies within `reach` of the box of `s`.
bool inkNear(const Segment &part, const Segment &s, int reach) {
  const int x0 = std::max(s.getX() - reach, part.getX());
  const int y0 = std::max(s.getY() - reach, part.getY());
  const int x1 = std::min(s.getX() + s.getWidth() + reach, part.getX() + part.getWidth());
  const int y1 = std::min(s.getY() + s.getHeight() + reach, part.getY() + part.getHeight());
  for (int y = y0; y < y1; y++)
    for (int x = x0; x < x1; x++)
      if (part.isInk(x - part.getX(), y - part.getY())) return true;
  return false;
}

// The pieces of `segments` that make the drawing with `drawing`, itself first: on pages drawn
// large, the gap on either side of a label (an N between two rings) can be wider than the window
// reaches, and the drawing falls into parts. A piece of a sizeable share of the drawing's box
// within a window's width of the parts gathered so far joins it, and so does a smaller one (the
// label) within that width of both the parts and such a piece beyond it. Once parts were
// gathered, so does every piece inside their box within that width of their ink (a label
// between them that bridges nothing new), not a caption's letter the box takes in by chance.
// Returns the box of them all.
Rectangle gatherDrawing(const SegmentDeque &segments, const Segment &drawing, int window,
                        std::vector<const Segment *> &parts) {
  parts.assign(1, &drawing);
  Rectangle box = drawing.getRectangle();
  const double minArea = kMinPartShare * drawing.getWidth() * drawing.getHeight();
  auto gathered = [&parts](const Segment *s) {
    return std::find(parts.begin(), parts.end(), s) != parts.end();
  };
  // Whether a large piece not gathered yet lies within the window's width of `s`.
  auto bridges = [&](const Segment *s) {
    for (const Segment *t : segments)
      if (t != s && !gathered(t) && isPart(*t, s->getRectangle(), minArea, window)) return true;
    return false;
  };
  for (bool grown = true; grown;) {
    grown = false;
    for (const Segment *s : segments) {
      if (gathered(s) || Rectangle::distance(box, s->getRectangle()) > window) continue;
      if (!isPart(*s, box, minArea, window) && !bridges(s)) continue;
      parts.push_back(s);
      box = Rectangle::around(box, s->getRectangle());
      grown = true;
    }
  }
  if (parts.size() > 1) {
    const size_t large = parts.size();
    for (const Segment *s : segments) {
      if (gathered(s) || !inside(s->getRectangle(), box)) continue;
      for (size_t k = 0; k < large; k++)
        if (inkNear(*parts[k], *s, window)) {
          parts.push_back(s);
          break;
        }
    }
  }
  return box;
}

// The repairs of labels the best-of-variants search asks for ("LabelRepairs").
bool labelRepairs() { return getSettings().isOn(keys::kLabelRepairs); }

}  // namespace

// Every segment list of the run frees what is left in it on every exit path.
struct ChemicalStructureRecognizer::Run {
  // The largest drawing of the page; later stages see nothing outside it.
  Image working;
  // Filled by segmentation, thinned out by the hashed wedges and emptied by separation into the
  // two layers.
  ScopedSegments segments;
  ScopedSegments symbols;
  ScopedSegments graphics;
  // Built on the segment list and the working image; it serves the three wedge stages.
  std::unique_ptr<WedgeBondExtractor> wedges;
  // The centres of the circles drawn inside aromatic rings.
  std::vector<Vec2d> ringCenters;
};

ChemicalStructureRecognizer::ChemicalStructureRecognizer() = default;

ChemicalStructureRecognizer::~ChemicalStructureRecognizer() = default;

void ChemicalStructureRecognizer::setImage(const Image &image) { _img.copy(image); }

void ChemicalStructureRecognizer::image2mol(const Image &image, Molecule &molecule) {
  setImage(image);
  // The caller's page stays as it is while the run reads it: the label repairs read it there
  // instead of from a copy of their own.
  struct Source {
    ChemicalStructureRecognizer &recognizer;
    ~Source() { recognizer._source = recognizer._greyPage = nullptr; }
  } source{*this};
  if (&image != &_img) _source = &image;
  recognize(molecule);
}

void ChemicalStructureRecognizer::recognize(Molecule &molecule) {
  try {
    _recognize(molecule);
  } catch (const Exception &e) {
    throw NoResultException("caused by: %s", e.what());
  }
}

void ChemicalStructureRecognizer::_processFilter() {
  // Without a page the filters raise "Invalid image", the text hosts know.
  RecognitionSettings &settings = getSettings();
  const std::string filter = settings[keys::kFilter].stringValue;
  if (filter == "blur" || filter == "sharp") {
    Convolver convolver(_img);
    if (filter == "blur")
      convolver.initGauss();
    else
      convolver.initSharp();
    convolver.apply();
  }
  const int level = settings[keys::kBinarizationLvl].intValue;
  const int seedLevel =
      settings.has(keys::kGapSeedLevel) ? settings[keys::kGapSeedLevel].intValue : 0;
  if (seedLevel > 0 && level >= 0) {
    GapCutter cutter(_img, std::min(level, 255), seedLevel);
    cutter.apply();
  } else {
    Binarizer binarizer(_img, level);
    binarizer.apply();
  }
  const int paleLevel = settings.has(keys::kPaleLevel) ? settings[keys::kPaleLevel].intValue : 0;
  if (paleLevel > level && _greyPage != nullptr) {
    const int rim = settings.has(keys::kPaleRim) ? settings[keys::kPaleRim].intValue : 1;
    const int patches = FaintStrokes::restore(_img, *_greyPage, level, paleLevel, rim);
    if (patches > 0) getLog().print(false, "Put back %d pale patches of strokes", patches);
  }
  if (settings.has(keys::kDespeckle))
    ImageUtils::removeSpecks(_img, settings[keys::kDespeckle].intValue);
}

// The stages of one run, in order. Stages read and publish measurements through the session's
// settings; the run's working objects pass between them in `run`.
void ChemicalStructureRecognizer::_recognize(Molecule &molecule) {
  Run run;
  _begin(molecule);
  _checkWanted();
  _imageProcessing();
  _checkWanted();
  if (!_superSegmentation(run, molecule)) return;
  _checkWanted();
  _normalSegmentation(run);
  _checkWanted();
  _singleDownBonds(run, molecule);
  _checkWanted();
  _separation(run);
  _checkWanted();
  _labelCombining(run, molecule);
  _ringCenters(run);
  _checkWanted();
  _bondGraph(run, molecule);
  _checkWanted();
  _singleUpBonds(run, molecule);
  _checkWanted();
  _labelReading(run, molecule);
  _checkWanted();
  _aromaticBonds(run, molecule);
  _stereoDirections(run, molecule);
  _finish(run);
}

void ChemicalStructureRecognizer::_checkWanted() const {
  if (_abandon != nullptr && _abandon->load(std::memory_order_relaxed))
    throw LogicException("Run abandoned: its reading is no longer wanted");
}

void ChemicalStructureRecognizer::_begin(Molecule &molecule) {
  Log &log = getLog();
  log.reset();
  molecule.clear();
  // This mark stays until the closing line, which thus carries the time of the whole run.
  log.mark();
  log.print(false, "Let the recognition begin");
}

void ChemicalStructureRecognizer::_imageProcessing() {
  Log &log = getLog();
  log.mark();
  _grey.clear();
  _greyPage = nullptr;
  if (labelRepairs()) {
    if (_source == nullptr) {
      _grey.copy(_img);
      _greyPage = &_grey;
    } else {
      _greyPage = _source;
    }
  }
  if (_greyPage != nullptr && !_greyPage->isInit()) _greyPage = nullptr;
  _processFilter();
  log.print(true, "Image processing");
}

bool ChemicalStructureRecognizer::_superSegmentation(Run &run, Molecule &molecule) {
  Log &log = getLog();
  RecognitionSettings &settings = getSettings();
  log.mark();
  Segmentator::segmentate(_img, run.segments.list(), settings[keys::kSuperSegWndSize].intValue,
                          kInk);
  log.print(true, "Super segmentation");
  if (run.segments.list().empty()) {
    log.print(false, "Image is empty");
    return false;
  }
  const Segment &drawing = *largest(run.segments.list());
  std::vector<const Segment *> parts{&drawing};
  Rectangle box = drawing.getRectangle();
  if (labelRepairs()) {
    box = gatherDrawing(run.segments.list(), drawing, settings[keys::kSuperSegWndSize].intValue,
                        parts);
    if (_greyPage != nullptr)
      for (const Segment *s : PaleBridges::linkedPieces(*_greyPage, run.segments.list(), parts)) {
        parts.push_back(s);
        box = Rectangle::around(box, s->getRectangle());
      }
  }
  if (parts.size() == 1) {
    run.working.copy(drawing);
  } else {
    run.working.init(box.width, box.height);
    run.working.fillWhite();
    for (const Segment *s : parts)
      for (int y = 0; y < s->getHeight(); y++)
        for (int x = 0; x < s->getWidth(); x++)
          if (s->isInk(x, y))
            run.working.getByte(s->getX() - box.x + x, s->getY() - box.y + y) = kInk;
    log.print(false, "Gathered %d pieces of the drawing", static_cast<int>(parts.size()));
  }
  // Every position of the result is relative to the drawing's box; this maps it back.
  PagePlacement placement;
  placement.offset = Vec2d(box.x, box.y);
  molecule.setPlacement(placement);
  settings.set<int>(keys::kImgHeight, run.working.getHeight());
  settings.set<int>(keys::kImgWidth, run.working.getWidth());
  if (debugSession()) ImageUtils::saveImageToFile(run.working, "output/real_img.png");
  run.segments.deleteAll();
  return true;
}

void ChemicalStructureRecognizer::_normalSegmentation(Run &run) {
  Log &log = getLog();
  log.mark();
  Segmentator::segmentate(run.working, run.segments.list(), kNormalWindowSize, kInk);
  log.print(true, "Normal segmentation");
}

// Hash strokes are taken out before separation, so that neither the letters nor the line work
// see them.
void ChemicalStructureRecognizer::_singleDownBonds(Run &run, Molecule &molecule) {
  Log &log = getLog();
  run.wedges = std::make_unique<WedgeBondExtractor>(run.segments.list(), run.working);
  run.wedges->setMultipleBondsKept(labelRepairs());
  run.wedges->setWideEndsInside(labelRepairs());
  run.wedges->setFlanksChecked(labelRepairs());
  log.mark();
  run.wedges->singleDownFetch(molecule.getSkeleton(), _spare);
  log.print(true, "Fetching single-down bonds");
}

// Every segment moves out of the segment list into exactly one of the two layers, which own it
// from then on.
void ChemicalStructureRecognizer::_separation(Run &run) {
  Log &log = getLog();
  {
    Separator separator(run.segments.list(), run.working);
    log.mark();
    separator.firstSeparation(run.symbols.list(), run.graphics.list());
    log.print(true, "Symbols/Graphics elements separation");
  }
  log.print(false, "Symbols: %i, Graphics: %i", static_cast<int>(run.symbols.list().size()),
            static_cast<int>(run.graphics.list().size()));
  if (_carveLabels) {
    _checkWanted();
    log.mark();
    const int carved = LabelCarver::carve(run.symbols.list(), run.graphics.list(),
                                          getSettings()[keys::kCapitalHeight].intValue, _spare);
    log.print(true, "Carved %d letters out of the line work", carved);
  }
  if (labelRepairs()) {
    const int capHeight = getSettings()[keys::kCapitalHeight].intValue;
    const int returned =
        StrayStrokes::returnToGraphics(run.symbols.list(), run.graphics.list(), capHeight);
    if (returned > 0) log.print(false, "Returned %d bond pieces to the line work", returned);
    const int inner = StrayStrokes::returnInnerLines(run.symbols.list(), run.graphics.list(),
                                                     run.working, capHeight);
    if (inner > 0) log.print(false, "Returned %d second lines of double bonds", inner);
    const int parted = TouchingLetters::part(run.symbols.list(), capHeight);
    if (parted > 0) log.print(false, "Parted %d symbols of touching letters", parted);
    const int signed_ = SignedLetters::part(run.symbols.list(), run.graphics.list(), capHeight);
    if (signed_ > 0) log.print(false, "Parted %d plus signs touching the top of a letter", signed_);
  }
  if (debugSession()) {
    saveLayer(run.symbols.list(), run.working, "output/letters.png");
    saveLayer(run.graphics.list(), run.working, "output/graphics.png");
  }
}

void ChemicalStructureRecognizer::_labelCombining(Run &run, Molecule &molecule) {
  Log &log = getLog();
  log.mark();
  if (run.symbols.list().empty()) {
    log.print(true, "No symbols found in image");
    return;
  }
  log.mark();
  _selectFont(run.symbols.list());
  log.print(true, "Selecting font");
  LabelCombiner combiner(run.symbols.list(), run.graphics.list(),
                         getSettings()[keys::kCapitalHeight].intValue, *_font);
  combiner.extractLabels(molecule.getLabels());
  if (debugSession()) saveLayer(run.symbols.list(), run.working, "output/letters2.png");
  log.print(true, "Found %d superatoms", static_cast<int>(molecule.getLabels().size()));
}

void ChemicalStructureRecognizer::_selectFont(const SegmentDeque &symbols) {
  auto serif = std::make_shared<Font>(kSerifFont);
  auto sansSerif = std::make_shared<Font>(kSansSerifFont);
  double serifTotal = 0, sansSerifTotal = 0;
  for (const Segment *s : symbols) {
    if (static_cast<double>(s->getWidth()) / s->getHeight() > kMaxCapitalRatio) continue;
    double serifDistance = 0, sansSerifDistance = 0;
    try {
      serif->findBest(s, kCapitalsBegin, kCapitalsEnd, &serifDistance);
      sansSerif->findBest(s, kCapitalsBegin, kCapitalsEnd, &sansSerifDistance);
    } catch (const NoContourException &) {
      // A symbol without an outline tells nothing about the face; it must not end the run.
      continue;
    }
    serifTotal += serifDistance;
    sansSerifTotal += sansSerifDistance;
  }
  // A tie, an empty layer and one of wide symbols only keep the serif font.
  _font = serifTotal > sansSerifTotal ? sansSerif : serif;
}

void ChemicalStructureRecognizer::_labelReading(Run &run, Molecule &molecule) {
  if (run.symbols.list().empty()) return;
  Log &log = getLog();
  log.mark();
  LabelLogic logic(*_font, getSettings()[keys::kCapHeightErr].doubleValue);
  for (Label &label : molecule.getLabels()) logic.recognizeLabel(label);
  if (labelRepairs()) {
    const int parted = StackedLabels::part(molecule.getLabels(), logic);
    if (parted > 0) log.print(false, "Parted %d labels of atoms drawn one above the other", parted);
    const int beside = AdjacentLabels::part(molecule.getLabels(), logic);
    if (beside > 0) log.print(false, "Parted %d labels of atoms drawn side by side", beside);
    // A mark before a letter read as a mass number no isotope of the element has (an O of
    // mass 2) was a speck or a stroke, not a digit.
    for (Label &label : molecule.getLabels())
      for (Atom &atom : label.satom.atoms)
        if (atom.isotope != 0 && !Elements::isPossibleMassNumber(symbolOf(atom), atom.isotope))
          atom.isotope = 0;
  }
  log.print(true, "Label recognizing");
  molecule.mapLabels(labelRepairs());
  if (labelRepairs()) {
    const int glued = GluedTails::read(getSettings()[keys::kCapitalHeight].intValue, molecule,
                                       run.symbols.list());
    if (glued > 0) log.print(false, "Read %d labels glued to their bonds", glued);
    if (_greyPage != nullptr) {
      const int misread =
          MisreadLabels::reread(*_greyPage, getSettings()[keys::kCapitalHeight].intValue, molecule);
      if (misread > 0) log.print(false, "Read again %d labels read as no element", misread);
      const int traced = GraphLetters::read(*_greyPage, molecule, run.symbols.list(),
                                            getSettings()[keys::kCapitalHeight].intValue);
      if (traced > 0) log.print(false, "Read %d labels traced as bonds", traced);
      const int ends =
          GraphLetters::readEnds(*_greyPage, getSettings()[keys::kCapitalHeight].intValue,
                                 molecule, run.symbols.list());
      if (ends > 0) log.print(false, "Read %d labels traced as the ends of bonds", ends);
      const int centres = OvervalentVertices::read(
          *_greyPage, getSettings()[keys::kCapitalHeight].intValue, molecule, run.symbols.list());
      if (centres > 0) log.print(false, "Read %d letters of atoms of over four bonds", centres);
    }
    const int stems = TracedStems::restore(molecule);
    if (stems > 0) log.print(false, "Read %d Cl labels whose l was traced as a bond", stems);
    const int distant = molecule.mapDistantLabels();
    if (distant > 0) log.print(false, "Placed %d labels set apart from their bonds", distant);
    const int ends = molecule.joinDistantEnds();
    if (ends > 0) log.print(false, "Joined %d bonds ending apart from their labels", ends);
    const int stops = molecule.joinEndsToAtoms();
    if (stops > 0) log.print(false, "Joined %d bonds stopping short of an atom", stops);
    const int across = molecule.joinEndsAcrossParts();
    if (across > 0) log.print(false, "Joined %d bonds stopping short of another part", across);
    const int stubs = molecule.joinStubsToLabels();
    if (stubs > 0) log.print(false, "Joined %d bonds ending at a stroke of their label", stubs);
    const int doubles = DoubleBondStubs::join(molecule);
    if (doubles > 0)
      log.print(false, "Joined %d double bonds ending at a stroke of a label", doubles);
    const int strokes = LabelStubs::remove(getSettings()[keys::kCapitalHeight].intValue, molecule);
    if (strokes > 0) log.print(false, "Took out %d strokes of labels traced as bonds", strokes);
    const int split = SplitLineEnds::join(molecule);
    if (split > 0) log.print(false, "Joined %d lines of multiple bonds begun apart", split);
    const int counts =
        SubscriptStrokes::remove(getSettings()[keys::kCapitalHeight].intValue, molecule);
    if (counts > 0) log.print(false, "Took out %d counts of hydrogens traced as bonds", counts);
    if (_greyPage != nullptr) {
      const int bridged = PaleBridges::restore(*_greyPage, molecule);
      if (bridged > 0) {
        log.print(false, "Bonded %d hashed wedges too pale to keep", bridged);
        // The labels at their wide ends were not yet bonded when labels were read again.
        const int reread = MisreadLabels::reread(
            *_greyPage, getSettings()[keys::kCapitalHeight].intValue, molecule);
        if (reread > 0) log.print(false, "Read again %d labels at pale wedges' ends", reread);
      }
      const int methyls = PaleWedgeEnds::restore(*_greyPage, molecule);
      if (methyls > 0)
        log.print(false, "Bonded %d hashed wedges too pale to keep to a bare end", methyls);
      const int dark = DarkWedges::restore(*_greyPage, molecule);
      if (dark > 0) log.print(false, "Read %d plain bonds to labels as solid wedges", dark);
      const int smeared = PaleHashedLines::restore(*_greyPage, molecule);
      if (smeared > 0) log.print(false, "Read %d pale plain bonds as hashed wedges", smeared);
    }
    const int crossed = CrossedPlusSigns::read(molecule);
    if (crossed > 0) log.print(false, "Read %d plus signs crossed by their bonds", crossed);
    const int signs = TouchingSigns::read(run.working, molecule);
    if (signs > 0) log.print(false, "Found %d charge signs touching bonds", signs);
    if (_greyPage != nullptr) {
      const int pale =
          PaleMinusSigns::read(*_greyPage, getSettings()[keys::kCapitalHeight].intValue, molecule);
      if (pale > 0) log.print(false, "Found %d pale minus signs beside O labels", pale);
    }
    const int cut = CutLabels::restore(_img.getWidth(), _img.getHeight(), molecule);
    if (cut > 0) log.print(false, "Read %d labels the page's edge cuts as carbons", cut);
    const int hydrogens = StereoHydrogens::restore(molecule);
    if (hydrogens > 0) log.print(false, "Read %d labels at wedge ends as H", hydrogens);
    const int pairs = OverlappingHydrogens::part(molecule);
    if (pairs > 0) log.print(false, "Parted %d labels of two H drawn at one place", pairs);
    const int oxygens = ValenceCharges::attachOxygens(molecule);
    if (oxygens > 0) log.print(false, "Bonded %d O labels to the N beside them", oxygens);
    const int doubled = ValenceCharges::raiseBonds(molecule);
    if (doubled > 0) log.print(false, "Raised %d bonds of charged N to double", doubled);
    const int implied = ValenceCharges::infer(molecule);
    if (implied > 0) log.print(false, "Set %d charges the bonds imply", implied);
  }
}

// Ring circles leave the graphics layer before the bond graph is traced from it.
void ChemicalStructureRecognizer::_ringCenters(Run &run) {
  Log &log = getLog();
  log.mark();
  GraphicsDetector().extractRingsCenters(run.graphics.list(), run.ringCenters);
  log.print(true, "Extracting aromatic rings");
  log.print(false, "Found %i rings", static_cast<int>(run.ringCenters.size()));
}

void ChemicalStructureRecognizer::_singleUpBonds(Run &run, Molecule &molecule) {
  Log &log = getLog();
  log.mark();
  run.wedges->singleUpFetch(molecule.getSkeleton());
  log.print(true, "Fetching single-up bonds");
  if (labelRepairs() && _greyPage != nullptr) {
    const int faint = FaintWedges::restore(*_greyPage, molecule);
    if (faint > 0) log.print(false, "Read %d pale solid wedges as hashed", faint);
  }
}

void ChemicalStructureRecognizer::_aromaticBonds(Run &run, Molecule &molecule) {
  molecule.aromatize(run.ringCenters);
}

// After the labels are mapped: the atom at each end decides where a wedge may begin.
void ChemicalStructureRecognizer::_stereoDirections(Run &run, Molecule &molecule) {
  Log &log = getLog();
  log.mark();
  run.wedges->fixStereoCenters(molecule);
  log.print(true, "Fixing stereo bonds directions");
  if (labelRepairs()) {
    const int turned = NitrogenWedges::turn(molecule);
    if (turned > 0) log.print(false, "Turned %d wedges read as beginning at a nitrogen", turned);
  }
}

void ChemicalStructureRecognizer::_bondGraph(Run &run, Molecule &molecule) {
  Log &log = getLog();
  log.mark();
  GraphExtractor::extract(run.graphics.list(), molecule.getSkeleton(), _repairGraph);
  log.print(true, "Extracting molecular graph");
  if (_bridgeCrossings) {
    log.mark();
    const int joined = CrossingBridger::bridge(molecule.getSkeleton());
    log.print(true, "Joined %d bonds broken behind others", joined);
  }
}

void ChemicalStructureRecognizer::_finish(Run &run) {
  Log &log = getLog();
  log.print(false, "Compound recognized with #%i config",
            getSettings()[keys::kCfgNumber].intValue + 1);
  run.symbols.deleteAll();
  run.graphics.deleteAll();
  log.print(true, "Recognition finished");
}

}  // namespace varlo
