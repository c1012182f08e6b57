#include "recognition/configuration_search.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <utility>

#include "core/exception.h"
#include "core/log.h"
#include "core/recognition_settings.h"
#include "core/session_manager.h"
#include "core/settings_keys.h"
#include "image/image_utils.h"
#include "image/scan_cleaner.h"
#include "molecule/molecule.h"
#include "recognition/chemical_structure_recognizer.h"

namespace varlo {

namespace {

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

RecognitionVariant variant(int config, double scale = 1.0) {
  RecognitionVariant v;
  v.config = config;
  v.scale = scale;
  return v;
}

// The double, triple, aromatic and stereo bonds of a reading: the lines that a pass can miss
// while the rest of the drawing is read right.
int drawnFeatures(const Molecule &molecule) {
  int count = 0;
  for (const Skeleton::Edge &e : molecule.getEdges())
    if (molecule.getBondType(e) != SINGLE) count++;
  return count;
}

RecognitionVariant carved(RecognitionVariant v) {
  v.carveLabels = true;
  return v;
}

RecognitionVariant cleaned(RecognitionVariant v) {
  v.cleanScan = true;
  return v;
}

RecognitionVariant withLevel(int config, int level, double scale = 1.0) {
  RecognitionVariant v = variant(config, scale);
  v.overrideLevel = true;
  v.level = level;
  return v;
}

}  // namespace

std::string RecognitionVariant::name() const {
  std::string text = config < 0 ? "session" : "config " + std::to_string(config);
  if (overrideLevel) text += ", level " + std::to_string(level);
  if (!filter.empty()) text += ", filter " + filter;
  if (despeckle > 0) text += ", specks " + std::to_string(despeckle);
  if (cleanScan) text += ", cleaned";
  if (carveLabels) text += ", carved";
  if (scale != 1.0) {
    char factor[32];
    std::snprintf(factor, sizeof factor, ", x%g", scale);
    text += factor;
  }
  if (letterClassifier) text += ", letters";
  return text;
}

ConfigurationSearch::ConfigurationSearch(ChemicalStructureRecognizer &recognizer, Scorer scorer)
    : _recognizer(recognizer), _scorer(std::move(scorer)), _variants(defaultVariants()) {}

std::vector<RecognitionVariant> ConfigurationSearch::defaultVariants() {
  // Chosen on the public drawings, greedily: each variant is the one that adds most exact
  // readings to those before it, the best reading being picked by its plausibility. Twice the
  // size with a lower binarisation level comes first: most drawings of drawing programs are
  // smaller than the thresholds assume, and at 120 the thin anti-aliased gaps between letters
  // and bonds stay open. Blurring (configurations 1 and 4) pays only on scans. Where they stay
  // closed (bold lines, bonds ending inside their letter), the carved variants cut the letters
  // out; they come after the plain ones, which read most drawings alone at lower cost. Blurred
  // grey scans with salt-and-pepper specks are cleaned and sharpened last, enlarged (their
  // letters are small) and carved at the lower level of configuration 3, which keeps the gaps
  // the blur leaves: these run only on grey pages that no earlier reading met the goal on
  // (two-level pages skip them).
  std::vector<RecognitionVariant> list = {variant(-1),
                                          withLevel(0, 120, 2.0),
                                          withLevel(0, 180, 2.0),
                                          variant(0, 2.0),
                                          carved(variant(0, 2.0)),
                                          carved(withLevel(0, 120, 2.0)),
                                          carved(variant(-1)),
                                          variant(3, 3.0),
                                          withLevel(0, 120),
                                          variant(3, 0.5),
                                          variant(3),
                                          variant(3, 1.5),
                                          variant(2, 2.0),
                                          variant(2, 1.5),
                                          withLevel(0, -1),
                                          variant(4),
                                          variant(1),
                                          carved(cleaned(variant(3, 2.0))),
                                          carved(cleaned(variant(3, 1.5)))};
  // The letter classifier reads the labels of every variant, the session's own too: on the
  // public drawings it reads more of them right than the descriptors, in clean drawings and
  // scans alike, and variants reading with the descriptors added no exact reading to it.
  for (RecognitionVariant &v : list) v.letterClassifier = true;
  return list;
}

bool ConfigurationSearch::run(const Image &page, Molecule &molecule) {
  RecognitionSettings &settings = getSettings();
  Log &log = getLog();
  // Carving and the line repairs belong to the search: whatever ends it, the recognizer is left
  // as it was found.
  struct OptionsRestorer {
    ChemicalStructureRecognizer &recognizer;
    bool carving, bridging, graphRepairs;
    ~OptionsRestorer() {
      recognizer.setLabelCarving(carving);
      recognizer.setCrossingBridging(bridging);
      recognizer.setGraphRepairs(graphRepairs);
    }
  } optionsRestorer{_recognizer, _recognizer.labelCarving(), _recognizer.crossingBridging(),
                    _recognizer.graphRepairs()};
  const auto start = std::chrono::steady_clock::now();
  const RecognitionSettings::Snapshot base = settings.snapshot();
  RecognitionSettings::Snapshot winnerSettings = base;
  _outcomes.clear();
  _winner = -1;
  _lastError.clear();

  Molecule best, candidate;
  // The pages the variants read, by whether the page was cleaned and by scale.
  std::map<std::pair<bool, double>, Image> resampled;
  Image cleanedPage;
  int cleanable = -1;  // unknown until a variant asks
  double slowestPass = 0;
  int firstPlausible = -1, winnerFeatures = 0;
  bool passed = false;
  for (size_t i = 0; i < _variants.size(); i++) {
    const RecognitionVariant &v = _variants[i];
    // A variant that would end after the budget is not started; the first pass always runs.
    if (passed && secondsSince(start) + slowestPass > _budget) {
      log.print(false, "Time budget of %.1f s reached after %d variants", _budget,
                static_cast<int>(i));
      break;
    }
    if (v.cleanScan && cleanable < 0) {
      cleanable = 0;
      if (page.isInit()) {
        cleanedPage.copy(page);
        ScanCleaner cleaner(cleanedPage);
        cleaner.apply();
        cleanable = cleaner.applies() ? 1 : 0;
      }
    }
    if (v.cleanScan && cleanable == 0) {
      // Recorded, unrecognised, so that outcomes stay in step with the variants.
      VariantOutcome skipped;
      skipped.name = v.name();
      skipped.error = "skipped: the page has no grey levels";
      log.print(false, "Variant %d (%s): %s", static_cast<int>(i + 1), skipped.name.c_str(),
                skipped.error.c_str());
      _outcomes.push_back(skipped);
      continue;
    }
    const auto passStart = std::chrono::steady_clock::now();
    VariantOutcome outcome;
    outcome.name = v.name();
    try {
      settings.restore(base);
      if (v.config >= 0) settings.initConfig(v.config);
      if (v.overrideLevel) settings.set<int>(keys::kBinarizationLvl, v.level);
      if (!v.filter.empty()) settings.set<std::string>(keys::kFilter, v.filter);
      if (v.despeckle > 0) settings.set<int>(keys::kDespeckle, v.despeckle);
      if (v.letterClassifier) settings.set<int>(keys::kLetterClassifier, 1);
      settings.set<int>(keys::kLabelRepairs, 1);
      // The window that gathers the drawing is a distance on the page: resampled, a label set
      // apart from its bond by a gap would fall outside it and be lost with its atom.
      if (v.scale != 1.0)
        settings.set<int>(
            keys::kSuperSegWndSize,
            static_cast<int>(std::lround(settings[keys::kSuperSegWndSize].intValue * v.scale)));
      const Image &source = v.cleanScan ? cleanedPage : page;
      const Image *image = &source;
      if (v.scale != 1.0) {
        const std::pair<bool, double> key(v.cleanScan, v.scale);
        auto it = resampled.find(key);
        if (it == resampled.end()) {
          it = resampled.emplace(key, Image()).first;
          ImageUtils::resample(source, v.scale, it->second);
        }
        image = &it->second;
      }
      _recognizer.setLabelCarving(v.carveLabels);
      _recognizer.setCrossingBridging(_lineRepairs);
      _recognizer.setGraphRepairs(_lineRepairs);
      _recognizer.image2mol(*image, candidate);
      if (image != &page) {
        // The reading's positions are on the resampled page; the host's page is the original.
        PagePlacement placement = candidate.getPlacement();
        placement.factorX = static_cast<double>(page.getWidth()) / image->getWidth();
        placement.factorY = static_cast<double>(page.getHeight()) / image->getHeight();
        candidate.setPlacement(placement);
      }
      outcome.recognised = true;
      outcome.score = _scorer(candidate);
    } catch (const Exception &e) {
      outcome.error = e.what();
      _lastError = e.what();
    }
    outcome.seconds = secondsSince(passStart);
    passed = true;
    slowestPass = std::max(slowestPass, outcome.seconds);
    _outcomes.push_back(outcome);
    if (outcome.recognised)
      log.print(false, "Variant %d (%s): score %.3f", static_cast<int>(i + 1), outcome.name.c_str(),
                outcome.score);
    else
      log.print(false, "Variant %d (%s): %s", static_cast<int>(i + 1), outcome.name.c_str(),
                outcome.error.c_str());
    if (!outcome.recognised) continue;
    const bool plausible = outcome.score <= _goal;
    const int features = drawnFeatures(candidate);
    bool better = _winner < 0;
    if (!better) {
      const VariantOutcome &held = _outcomes[static_cast<size_t>(_winner)];
      if (plausible && held.score <= _goal)
        // Plausible readings differ mostly by what one of them missed: a second line, a wedge.
        // The one that found more of them is kept, the first of equals.
        better = features > winnerFeatures;
      else
        better = outcome.score < held.score;
    }
    if (better) {
      _winner = static_cast<int>(i);
      winnerFeatures = features;
      best.swap(candidate);
      winnerSettings = settings.snapshot();
    }
    if (plausible && firstPlausible < 0) firstPlausible = static_cast<int>(i);
    if (firstPlausible >= 0 && static_cast<int>(i) - firstPlausible >= _confirmationPasses) break;
  }

  settings.restore(_winner >= 0 ? winnerSettings : base);
  if (_winner < 0) return false;
  molecule.swap(best);
  const VariantOutcome &won = _outcomes[static_cast<size_t>(_winner)];
  log.print(false, "Best reading: variant %d (%s), score %.3f, after %d passes", _winner + 1,
            won.name.c_str(), won.score, static_cast<int>(_outcomes.size()));
  return true;
}

}  // namespace varlo
