/*
 * Splits a page into regions, runs a separate configuration search on each structure region and
 * hands each non-empty molecule to the caller's sink in page coordinates. The regions share one
 * recognizer and the session's settings, so the settings are captured before the layout is made,
 * put back before each search and put back again at the end. A region that fails or comes back
 * empty is skipped without stopping the rest.
 */
#include "recognition/page_reader.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/log.h"
#include "core/recognition_settings.h"
#include "core/session_manager.h"
#include "molecule/molecule.h"
#include "recognition/page_layout.h"

namespace varlo {

namespace {

// Paper kept around each drawing, in letter heights: the pipeline's binarisation and its first
// segmentation want white around the ink.
constexpr double kMarginLetters = 1.0;
constexpr int kMinMargin = 8;

const char *kindName(PageLayout::Kind kind) {
  switch (kind) {
    case PageLayout::Kind::Structure:
      return "structure";
    case PageLayout::Kind::Text:
      return "text";
    case PageLayout::Kind::Arrow:
      return "arrow or rule";
    case PageLayout::Kind::Table:
      return "table or frame";
    default:
      return "other";
  }
}

}  // namespace

// The recognizer is held by reference, so it must outlive the reader.
PageReader::PageReader(ChemicalStructureRecognizer &recognizer, ConfigurationSearch::Scorer scorer)
    : _recognizer(recognizer), _scorer(std::move(scorer)) {}

int PageReader::read(const Image &page, const Sink &sink) {
  Log &log = getLog();
  RecognitionSettings &settings = getSettings();
  const RecognitionSettings::Snapshot base = settings.snapshot();
  log.mark();
  PageLayout layout(page);
  // Indexed by the numeric value of the kind, so the enum's values must stay within 0 to 4 and in
  // the order the message below prints them.
  int counts[5] = {};
  for (const PageLayout::Region &r : layout.regions()) counts[static_cast<int>(r.kind)]++;
  log.print(true,
            "Page layout: %d components, letter height %.1f, ink below %d: %d structures, %d "
            "text, %d arrows or rules, %d tables or frames, %d other",
            layout.componentCount(), layout.letterHeight(), layout.threshold(), counts[0],
            counts[1], counts[2], counts[3], counts[4]);
  for (const PageLayout::Region &r : layout.regions())
    if (r.kind != PageLayout::Kind::Text)
      log.print(false, "Region (%d, %d, %d x %d): %s", r.box.x, r.box.y, r.box.width, r.box.height,
                kindName(r.kind));

  // A letter height of 12.4 gives a margin of 12 pixels; one of 5 gives 8, the minimum.
  const int margin =
      std::max(kMinMargin, static_cast<int>(std::lround(kMarginLetters * layout.letterHeight())));
  // Indexing the regions by structure number relies on the layout listing its structures before
  // all other kinds.
  for (int i = 0; i < layout.structureCount(); i++) {
    const Rectangle &box = layout.regions()[static_cast<size_t>(i)].box;
    Image region;
    int originX = 0, originY = 0;
    layout.extract(page, i, margin, region, originX, originY);
    // Every structure starts from the settings the host chose, not the last one's winner.
    settings.restore(base);
    ConfigurationSearch search(_recognizer, _scorer);
    search.setGoal(_goal);
    search.setConfirmationPasses(_confirmationPasses);
    search.setTieBreakPasses(_tieBreakPasses);
    search.setTimeBudget(_budget);
    search.setThreads(_threads);
    Molecule molecule;
    log.print(false, "Structure region %d at (%d, %d, %d x %d)", i + 1, box.x, box.y, box.width,
              box.height);
    if (!search.run(region, molecule)) {
      log.print(false, "Structure region %d not read: %s", i + 1, search.lastError().c_str());
      continue;
    }
    if (molecule.getVerticesCount() == 0) {
      log.print(false, "Structure region %d read as nothing", i + 1);
      continue;
    }
    // The run placed the molecule on the region it was given; the host wants its page.
    PagePlacement placement = molecule.getPlacement();
    // The origin is in page pixels while the offset is counted before scaling, hence the division:
    // an origin of 300 with a factor of 2 adds 150.
    placement.offset.x += originX / placement.factorX;
    placement.offset.y += originY / placement.factorY;
    molecule.setPlacement(placement);
    // The box belongs to the layout, and the molecule and search to this pass of the loop, so the
    // sink must not keep references to them.
    sink(box, molecule, search);
  }
  settings.restore(base);
  return layout.structureCount();
}

}  // namespace varlo
