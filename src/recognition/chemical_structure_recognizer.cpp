#include "recognition/chemical_structure_recognizer.h"

#include "core/exception.h"
#include "core/log.h"
#include "core/recognition_settings.h"
#include "core/session_manager.h"
#include "core/settings_keys.h"
#include "image/binarizer.h"
#include "image/convolver.h"
#include "image/image_utils.h"
#include "molecule/molecule.h"
#include "segmentation/scoped_segments.h"
#include "segmentation/segmentator.h"
#include "segmentation/separator.h"
#include "vector/graph_extractor.h"

namespace varlo {

namespace {

constexpr int kNormalWindowSize = 3;
constexpr unsigned char kInk = 0;

// Draws every segment of a layer onto a blank page of `page`'s size and saves it.
void saveLayer(const SegmentDeque &layer, const Image &page, const char *path) {
  Image picture;
  picture.emptyCopy(page);
  for (const Segment *s : layer) ImageUtils::putSegment(picture, *s, true);
  ImageUtils::saveImageToFile(picture, path);
}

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

}  // namespace

ChemicalStructureRecognizer::ChemicalStructureRecognizer() = default;

ChemicalStructureRecognizer::~ChemicalStructureRecognizer() = default;

void ChemicalStructureRecognizer::setImage(const Image &image) { _img.copy(image); }

void ChemicalStructureRecognizer::image2mol(const Image &image, Molecule &molecule) {
  setImage(image);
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
  if (!_img.isInit()) throw LogicException("No image loaded");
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
  Binarizer binarizer(_img, settings[keys::kBinarizationLvl].intValue);
  binarizer.apply();
}

void ChemicalStructureRecognizer::_recognize(Molecule &molecule) {
  Log &log = getLog();
  RecognitionSettings &settings = getSettings();
  log.reset();
  molecule.clear();

  log.mark();
  log.print(false, "Let the recognition begin");
  log.mark();
  _processFilter();
  log.print(true, "Image processing");

  // Every segment list of the run frees what is left in it on every exit path.
  ScopedSegments segments;
  log.mark();
  Segmentator::segmentate(_img, segments.list(), settings[keys::kSuperSegWndSize].intValue, kInk);
  log.print(true, "Super segmentation");
  if (segments.list().empty()) {
    log.print(false, "Image is empty");
    return;
  }

  Image working;
  working.copy(*largest(segments.list()));
  settings.set<int>(keys::kImgHeight, working.getHeight());
  settings.set<int>(keys::kImgWidth, working.getWidth());
  if (debugSession()) ImageUtils::saveImageToFile(working, "output/real_img.png");
  segments.deleteAll();

  log.mark();
  Segmentator::segmentate(working, segments.list(), kNormalWindowSize, kInk);
  log.print(true, "Normal segmentation");

  // Separation: every segment moves out of the segment list into exactly one of the two
  // layers, which own it from then on.
  ScopedSegments symbols, graphics;
  {
    Separator separator(segments.list(), working);
    log.mark();
    separator.firstSeparation(symbols.list(), graphics.list());
    log.print(true, "Symbols/Graphics elements separation");
  }
  log.print(false, "Symbols: %i, Graphics: %i", static_cast<int>(symbols.list().size()),
            static_cast<int>(graphics.list().size()));
  if (debugSession()) {
    saveLayer(symbols.list(), working, "output/letters.png");
    saveLayer(graphics.list(), working, "output/graphics.png");
  }

  // The bond graph of the line work.
  log.mark();
  GraphExtractor::extract(graphics.list(), molecule.getSkeleton());
  log.print(true, "Extracting molecular graph");

  log.print(false, "Compound recognized with #%i config", settings[keys::kCfgNumber].intValue + 1);
  symbols.deleteAll();
  graphics.deleteAll();
  log.print(true, "Recognition finished");
}

}  // namespace varlo
