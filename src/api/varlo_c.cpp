/*
 * Implements the C interface: the host selects a session, loads a page, has it recognised and
 * reads the result back, with the session's record holding everything between calls. Calls that
 * report 1 or 0 run their work inside guardedCall, so an exception becomes a 0 and a stored
 * message. Loaders replace the page, recognisers replace the molecule and its judgement, and
 * getters and savers read them. A negative confidence means that there is no result. Settings are
 * separate from the record, and the search for the best reading changes them, so the host's own
 * choice is put back before the next search.
 */
#include "varlo_c.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "api/c_guard.h"
#include "api/session_record.h"
#include "core/exception.h"
#include "core/json_text.h"
#include "core/recognition_settings.h"
#include "core/session_manager.h"
#include "core/settings_keys.h"
#include "image/colour_image.h"
#include "image/image.h"
#include "image/image_file.h"
#include "image/image_utils.h"
#include "image/png_loader.h"
#include "image/png_saver.h"
#include "io/output.h"
#include "io/scanner.h"
#include "molecule/group_dictionary.h"
#include "molecule/molfile_saver.h"
#include "molecule/reading_overlay.h"
#include "recognition/chemical_structure_recognizer.h"
#include "recognition/configuration_search.h"
#include "recognition/page_reader.h"
#include "recognition/reading_assessment.h"

using namespace varlo;

namespace {

constexpr const char *kNoSessionText = "No session selected";

// The kind word comes from the exception, so a null `path` is reported as "NullPointerException:
// path is null".
void requireNotNull(const void *pointer, const char *what) {
  if (pointer == nullptr) throw NullPointerException("%s is null", what);
}

// A reading this plausible ends the search for a better one, one pass later: a pass that misses
// a second line or a wedge can still read the rest of a clean drawing plausibly, and the next
// pass seldom misses the same line.
constexpr double kPlausibleEnough = 0.05;
constexpr int kConfirmationPasses = 1;
// Plausible readings that disagree with the same features found are settled by a vote of up to
// this many more passes.
constexpr int kTieBreakPasses = 2;

// A new zero-terminated copy of `text` for the host; `length` counts the zero.
char *newText(const std::string &text, int *length) {
  // The limit is one byte tighter than INT_MAX because the length counts the zero: a text of
  // INT_MAX bytes would need a length of INT_MAX + 1, which an int cannot hold.
  if (text.size() >= static_cast<size_t>(INT_MAX)) throw IOException("text too large");
  // The host owns this array and gives it back through varloFreeMolBuffer, whose delete[] matches
  // the new[] here.
  char *buffer = new char[text.size() + 1];
  std::copy(text.begin(), text.end(), buffer);
  buffer[text.size()] = '\0';
  *length = static_cast<int>(text.size() + 1);
  return buffer;
}

// The confidence of a reading and its diagnostics as JSON; `search` names the ways tried when
// the reading came from the search for the best one.
std::pair<double, std::string> judgement(const Molecule &molecule,
                                         const ConfigurationSearch *search) {
  const ReadingAssessment assessment = assessReading(molecule);
  char number[64];
  std::string json = "{\"confidence\":";
  std::snprintf(number, sizeof number, "%.4f", assessment.confidence);
  json += number;
  // The assessment is already JSON and goes in unquoted; names and errors are plain text and need
  // appendJsonString.
  json += ",\"plausibility\":" + assessment.json;
  if (search != nullptr) {
    // The winner is used as an index without a test, so a search may be passed only once it has
    // one: after run() has returned true, or from the page reader's callback.
    const VariantOutcome &won = search->outcomes()[static_cast<size_t>(search->winner())];
    json += ",\"variant\":";
    appendJsonString(json, won.name);
    json += ",\"variants\":[";
    for (size_t i = 0; i < search->outcomes().size(); i++) {
      const VariantOutcome &v = search->outcomes()[i];
      json += i == 0 ? "{\"name\":" : ",{\"name\":";
      appendJsonString(json, v.name);
      // Each entry carries either a score or an error, and the format for the seconds closes its
      // brace. A recognised variant may read {"name":"a","score":0.0312,"seconds":1.250}.
      if (v.recognised) {
        std::snprintf(number, sizeof number, ",\"score\":%.4f", v.score);
        json += number;
      } else {
        json += ",\"error\":";
        appendJsonString(json, v.error);
      }
      std::snprintf(number, sizeof number, ",\"seconds\":%.3f}", v.seconds);
      json += number;
    }
    json += "]";
  } else {
    json += ",\"variant\":\"session\"";
  }
  json += "}";
  return {assessment.confidence, json};
}

// A search leaves its winner's settings in the session. Unless the host has chosen anew since,
// the next search starts from what the host had chosen, so that no reading depends on the pages
// read before it.
void backToHostChoice(SessionRecord &record, RecognitionSettings &settings) {
  // The comparison uses choices(), which leaves out what recognition measures on a page; otherwise
  // reading a page would look like a new choice by the host. If the host chose level 150 and the
  // winner left 220, finding 220 and all other choices unchanged brings back 150, while a level of
  // 180 set since then is kept.
  const RecognitionSettings::Snapshot chosen = settings.choices();
  if (record.choicesAfterBest.empty() || !(chosen == record.choicesAfterBest)) return;
  // The host's earlier choice again, with the measurements as they stand.
  RecognitionSettings::Snapshot restored = record.choicesBeforeBest;
  // `chosen` lacks the measurement keys, so the entries added here are the current measurements;
  // the choices themselves come from before the search.
  for (const auto &entry : settings.snapshot())
    if (chosen.count(entry.first) == 0) restored[entry.first] = entry.second;
  settings.restore(restored);
}

// Judges the record's result and writes its confidence and diagnostics.
void judge(SessionRecord &record, const ConfigurationSearch *search) {
  // The judgement is complete before either field is assigned, so an exception while judging
  // leaves both as forgetResults set them.
  std::tie(record.confidence, record.diagnostics) = judgement(record.molecule, search);
}

// Forgets the current result and the structures of the last reading of the whole page.
void forgetResults(SessionRecord &record) {
  // Recognisers call this before they start, so a recognition that throws leaves a negative
  // confidence and the getters refuse to hand out the previous page's judgement. The molecule
  // itself is not cleared here.
  record.confidence = -1;
  record.diagnostics.clear();
  record.structures.clear();
  record.selectedStructure = -1;
}

// Makes `page` the record's page, with the number of pages of its file.
void replacePage(SessionRecord &record, Image &page, int pages) {
  std::swap(record.image, page);
  record.pageCount = pages;
  record.structures.clear();
  // The selection must go together with the list: selectStructure uses any index from 0 up to
  // reach into the list without checking it again.
  record.selectedStructure = -1;
}

// Makes structure `index` the current result. The selected structure's molecule lives in the
// record's molecule, so selection swaps the previous one back first.
void selectStructure(SessionRecord &record, int index) {
  // The range is checked before anything moves, so a refused index leaves the current selection
  // intact.
  if (index < 0 || index >= static_cast<int>(record.structures.size()))
    throw OutOfBoundsException("No structure %d: the page has %d", index,
                               static_cast<int>(record.structures.size()));
  // With 0 selected and 2 wanted, this swap returns molecule 0 to its entry and leaves the empty
  // one in the record; the next swap takes molecule 2 and parks the empty one in entry 2.
  // Selecting the same index again puts the molecule back and takes it out once more.
  if (record.selectedStructure >= 0)
    record.molecule.swap(record.structures[static_cast<size_t>(record.selectedStructure)].molecule);
  PageStructure &chosen = record.structures[static_cast<size_t>(index)];
  record.molecule.swap(chosen.molecule);
  record.selectedStructure = index;
  record.confidence = chosen.confidence;
  // Confidence and diagnostics are copied, not swapped, so the entry still has them when it is
  // selected again.
  record.diagnostics = chosen.diagnostics;
}

GroupDictionary &groupsOf(SessionRecord &record) {
  if (!record.groups) record.groups.reset(new GroupDictionary(GroupDictionary::builtIn()));
  return *record.groups;
}

// An absent key counts as off. The test with has() must come first, because get() throws for a
// name that is not set.
bool groupExpansion() {
  const RecognitionSettings &settings = getSettings();
  return settings.has(keys::kGroupExpansion) && settings.get(keys::kGroupExpansion).boolValue;
}

// The session's molecule in the form the host chose.
void saveMolecule(SessionRecord &record, Output &output) {
  // The dictionary is asked for only in this branch, so a plain save never causes it to be built.
  if (groupExpansion())
    MolfileSaver(output, groupsOf(record)).saveMolecule(record.molecule);
  else
    MolfileSaver(output).saveMolecule(record.molecule);
}

}  // namespace

extern "C" {

// The result is the id itself, not 1 or 0, so failure has its own value, UINT64_MAX, and no
// message is stored.
uint64_t varloAllocSessionId(void) {
  try {
    return SessionManager::getInstance().allocSID();
  } catch (...) {
    return UINT64_MAX;
  }
}

void varloSetSessionId(uint64_t id) {
  guardedCall([&] {
    SessionManager &manager = SessionManager::getInstance();
    manager.setSID(id);
    VarloSession *session = manager.currentSession();
    // The record is made the first time a session is selected. Selecting it again keeps its page,
    // result and messages, and a host can switch between sessions without losing anything.
    if (session != nullptr && !session->record) session->record.reset(new SessionRecord());
  });
}

void varloReleaseSessionId(uint64_t id) {
  guardedCall([&] { SessionManager::getInstance().releaseSID(id); });
}

// The text belongs to the record and may change or move when a later call fails, so a host that
// needs it longer must copy it. Successful calls do not reset it, which makes it meaningful only
// right after a 0. It avoids guardedCall because a failure there would overwrite the message being
// asked for.
const char *varloGetLastError(void) {
  try {
    SessionRecord *record = currentRecordOrNull();
    return record == nullptr ? kNoSessionText : record->lastError.c_str();
  } catch (...) {
    return kNoSessionText;
  }
}

// Only the pointer is kept; nothing here reads through it or frees it, so the data stays the
// host's to manage.
int varloSetSessionSpecificData(void *data) {
  return guardedCall([&] { currentRecord().specificData = data; });
}

int varloGetSessionSpecificData(void **data) {
  return guardedCall([&] {
    // A null `data` is accepted as a request for nothing, before the session is even looked up.
    if (data == nullptr) return;
    *data = currentRecord().specificData;
  });
}

int varloGetConfigsCount(void) { return RecognitionSettings::kConfigsCount; }

int varloSetConfigNumber(int number) {
  return guardedCall([&] {
    // Called only for its exception: without a selected session the call fails before any setting
    // is touched. The other setters do the same.
    currentRecord();
    // A configuration also writes the filter and the binarization level, so a host that wants its
    // own values for these must set them after this call.
    getSettings().initConfig(number);
  });
}

int varloSetFilter(const char *name) {
  return guardedCall([&] {
    currentRecord();
    requireNotNull(name, "filter name");
    getSettings().set<const char *>(keys::kFilter, name);
  });
}

int varloSetBinarizationLevel(int level) {
  return guardedCall([&] {
    currentRecord();
    getSettings().set<int>(keys::kBinarizationLvl, level);
  });
}

int varloSetLogPrinter(void (*printer)(const char *line)) {
  return guardedCall([&] {
    currentRecord();
    getLog().setPrinter(printer);
  });
}

int varloDisableLog(void) {
  return guardedCall([&] {
    currentRecord();
    // A null printer is the state in which Log::printing() answers false.
    getLog().setPrinter(nullptr);
  });
}

int varloLoadPngImageFromFile(const char *path) {
  return guardedCall([&] {
    SessionRecord &record = currentRecord();
    requireNotNull(path, "path");
    // Loaded aside and swapped in, so a failed load leaves the last page in place.
    Image page;
    ImageUtils::loadImageFromFile(page, path);
    replacePage(record, page, 1);
  });
}

int varloLoadGreyscaleRawImage(const unsigned char *data, int width, int height) {
  return guardedCall([&] {
    SessionRecord &record = currentRecord();
    requireNotNull(data, "image data");
    // Sizes are checked before anything changes, so a refused page leaves the last one loaded.
    Image page;
    page.init(width, height);
    // The host must supply width * height bytes, one per pixel, with no padding between rows. Both
    // factors are widened before the multiplication: 50000 by 50000 is 2500000000, more than a
    // 32-bit int holds.
    std::copy(data, data + static_cast<size_t>(width) * static_cast<size_t>(height), page.pixels());
    replacePage(record, page, 1);
  });
}

int varloLoadPngImageFromBuffer(const unsigned char *data, int size) {
  return guardedCall([&] {
    SessionRecord &record = currentRecord();
    requireNotNull(data, "PNG data");
    if (size < 0) throw IOException("negative PNG buffer size %d", size);
    BufferScanner scanner(data, size);
    PngLoader loader(scanner);
    Image page;
    loader.loadImage(page);
    replacePage(record, page, 1);
  });
}

int varloSavePngImageToFile(const char *path) {
  return guardedCall([&] {
    SessionRecord &record = currentRecord();
    requireNotNull(path, "path");
    // Without a page no file is written, and the call still returns 1.
    if (record.image.isInit()) ImageUtils::saveImageToFile(record.image, path);
  });
}

int varloRecognize(void) {
  return guardedCall([&] {
    SessionRecord &record = currentRecord();
    ChemicalStructureRecognizer &recognizer = getRecognizer();
    // Comes before the recognition, so that a failure below cannot leave the old confidence
    // standing.
    forgetResults(record);
    recognizer.setImage(record.image);
    recognizer.recognize(record.molecule);
    judge(record, nullptr);
  });
}

int varloSaveMolToFile(const char *path) {
  return guardedCall([&] {
    SessionRecord &record = currentRecord();
    requireNotNull(path, "path");
    FileOutput output(path);
    saveMolecule(record, output);
    // Closing inside the guarded work lets an exception from it turn into a 0 result.
    output.close();
  });
}

int varloSaveMolToBuffer(char **out, int *outLength) {
  return guardedCall([&] {
    SessionRecord &record = currentRecord();
    requireNotNull(out, "output pointer");
    requireNotNull(outLength, "output length pointer");
    ArrayOutput output(record.molfileBuffer);
    saveMolecule(record, output);
    const std::string &text = record.molfileBuffer;
    // INT_MAX itself is allowed here, unlike in newText, because the zero takes the place of the
    // last byte. A molfile of 500 bytes gives a length of 500: 499 characters and the zero.
    if (text.size() > static_cast<size_t>(INT_MAX)) throw IOException("molfile too large");
    // The text always ends with a line feed, which the terminating zero replaces.
    char *buffer = new char[text.size()];
    std::copy(text.begin(), text.end(), buffer);
    buffer[text.size() - 1] = '\0';
    *out = buffer;
    *outLength = static_cast<int>(text.size());
  });
}

// Also releases the text from varloGetDiagnostics, which is allocated the same way. Null is
// allowed, since delete[] ignores it.
void varloFreeMolBuffer(char *buffer) { delete[] buffer; }

int varloRecognizeBest(void) {
  return guardedCall([&] {
    SessionRecord &record = currentRecord();
    forgetResults(record);
    if (!record.image.isInit()) throw NoResultException("caused by: LogicException: Invalid image");
    RecognitionSettings &settings = getSettings();
    // The host's choice must be back before it is recorded on the next line; otherwise the last
    // winner's settings would be saved as if the host had chosen them.
    backToHostChoice(record, settings);
    record.choicesBeforeBest = settings.choices();
    ConfigurationSearch search(getRecognizer(),
                               [](const Molecule &m) { return assessReading(m).score; });
    search.setGoal(kPlausibleEnough);
    search.setConfirmationPasses(kConfirmationPasses);
    search.setTieBreakPasses(kTieBreakPasses);
    search.setTimeBudget(getSettings()[keys::kBestTimeBudget].doubleValue);
    search.setThreads(record.searchThreads);
    if (!search.run(record.image, record.molecule)) {
      // The last variant's own text, without a second kind word in front of it.
      const std::string prefix = "NoResultException: ";
      std::string text = search.lastError();
      // Only this kind word is removed, because the exception below adds it again. A text that
      // starts with another kind, such as "LabelException: ", keeps it.
      if (text.compare(0, prefix.size(), prefix) == 0) text.erase(0, prefix.size());
      // The text goes in as an argument, so a percent sign in it is not taken for a format.
      throw NoResultException("%s", text.c_str());
    }
    // Records what the winner left, for backToHostChoice to compare with when the next search
    // starts.
    record.choicesAfterBest = settings.choices();
    judge(record, &search);
  });
}

int varloSetTimeBudget(double seconds) {
  return guardedCall([&] {
    currentRecord();
    // The negated comparison also refuses NaN, for which every ordering comparison is false;
    // infinity is caught by the second test. Zero is accepted.
    if (!(seconds >= 0) || !std::isfinite(seconds))
      throw LogicException("Invalid time budget %g", seconds);
    getSettings().set<double>(keys::kBestTimeBudget, seconds);
  });
}

int varloSetSearchThreads(int threads) {
  return guardedCall([&] {
    SessionRecord &record = currentRecord();
    if (threads < 0) throw LogicException("Invalid number of search threads %d", threads);
    // Zero asks for one thread per core. The standard library may answer 0 when it cannot tell,
    // which becomes 1, and a detected count is capped: 8 stays 8, 4096 becomes 1024.
    if (threads == 0) {
      const unsigned cores = std::thread::hardware_concurrency();
      threads = cores == 0 ? 1 : static_cast<int>(std::min(cores, 1024u));
    }
    record.searchThreads = threads;
  });
}

int varloGetConfidence(double *confidence) {
  return guardedCall([&] {
    SessionRecord &record = currentRecord();
    requireNotNull(confidence, "confidence pointer");
    if (record.confidence < 0) throw LogicException("No recognition result");
    *confidence = record.confidence;
  });
}

int varloGetDiagnostics(char **json, int *length) {
  return guardedCall([&] {
    SessionRecord &record = currentRecord();
    requireNotNull(json, "output pointer");
    requireNotNull(length, "output length pointer");
    // The outputs are written only after this test and a successful copy. The host releases the
    // text with varloFreeMolBuffer.
    if (record.confidence < 0) throw LogicException("No recognition result");
    *json = newText(record.diagnostics, length);
  });
}

// ---- Groups ---------------------------------------------------------------------------------

int varloSetGroupExpansion(int on) {
  return guardedCall([&] {
    currentRecord();
    getSettings().set<bool>(keys::kGroupExpansion, on != 0);
  });
}

int varloLoadGroupDictionary(const char *path) {
  return guardedCall([&] {
    SessionRecord &record = currentRecord();
    requireNotNull(path, "path");
    // The file can be loaded whether or not expansion is on; its groups wait in the record for the
    // saves that expand labels.
    groupsOf(record).loadFile(path);
  });
}

// ---- A picture of the reading ----------------------------------------------------------------

int varloSaveOverlayToFile(const char *path) {
  return guardedCall([&] {
    SessionRecord &record = currentRecord();
    requireNotNull(path, "path");
    if (record.confidence < 0) throw LogicException("No recognition result");
    if (!record.image.isInit()) throw LogicException("No page loaded");
    ColourImage picture;
    // After a reading of the whole page, the record's molecule is the selected structure's, so the
    // picture shows that one alone.
    ReadingOverlay::draw(record.image, record.molecule, picture);
    FileOutput output(path);
    PngSaver(output).saveImage(picture);
    output.close();
  });
}

// ---- Pages of any format, and every structure on a page -------------------------------------

int varloLoadImageFromFile(const char *path, int page) {
  return guardedCall([&] {
    SessionRecord &record = currentRecord();
    requireNotNull(path, "path");
    FileScanner scanner(path);
    Image image;
    int pages = 0;
    ImageFile::loadPage(scanner, page, image, &pages);
    // Reached only when the page was decoded, so a failed load changes neither the page nor the
    // page count.
    replacePage(record, image, pages);
  });
}

int varloLoadImageFromBuffer(const unsigned char *data, int size, int page) {
  return guardedCall([&] {
    SessionRecord &record = currentRecord();
    requireNotNull(data, "image data");
    if (size < 0) throw IOException("negative image buffer size %d", size);
    BufferScanner scanner(data, size);
    Image image;
    int pages = 0;
    ImageFile::loadPage(scanner, page, image, &pages);
    replacePage(record, image, pages);
  });
}

int varloGetPageCount(int *count) {
  return guardedCall([&] {
    SessionRecord &record = currentRecord();
    requireNotNull(count, "page count pointer");
    if (!record.image.isInit()) throw LogicException("No page loaded");
    *count = record.pageCount;
  });
}

int varloRecognizeAll(void) {
  return guardedCall([&] {
    SessionRecord &record = currentRecord();
    forgetResults(record);
    if (!record.image.isInit()) throw NoResultException("caused by: LogicException: Invalid image");
    // Cleared because a page without structures is not an error: the call then returns 1 with an
    // empty molecule, no selection and a negative confidence.
    record.molecule.clear();
    backToHostChoice(record, getSettings());
    PageReader reader(getRecognizer(), [](const Molecule &m) { return assessReading(m).score; });
    reader.setGoal(kPlausibleEnough);
    reader.setConfirmationPasses(kConfirmationPasses);
    reader.setTieBreakPasses(kTieBreakPasses);
    reader.setTimeBudget(getSettings()[keys::kBestTimeBudget].doubleValue);
    reader.setThreads(record.searchThreads);
    // Built aside and committed at the end: a failure leaves no half list behind.
    std::vector<PageStructure> found;
    reader.read(record.image, [&](const Rectangle &box, Molecule &molecule,
                                  const ConfigurationSearch &search) {
      PageStructure structure;
      structure.box = box;
      // Judged before the swap below, which takes the atoms and bonds out of `molecule`.
      std::tie(structure.confidence, structure.diagnostics) = judgement(molecule, &search);
      structure.molecule.swap(molecule);
      found.push_back(std::move(structure));
    });
    record.structures.swap(found);
    // The first structure becomes the current result at once, so the getters and savers work
    // without a call to varloSelectStructure.
    if (!record.structures.empty()) selectStructure(record, 0);
  });
}

int varloGetStructureCount(int *count) {
  return guardedCall([&] {
    SessionRecord &record = currentRecord();
    requireNotNull(count, "structure count pointer");
    *count = static_cast<int>(record.structures.size());
  });
}

int varloSelectStructure(int index) {
  return guardedCall([&] { selectStructure(currentRecord(), index); });
}

int varloGetStructureBox(int *x, int *y, int *width, int *height) {
  return guardedCall([&] {
    SessionRecord &record = currentRecord();
    requireNotNull(x, "x pointer");
    requireNotNull(y, "y pointer");
    requireNotNull(width, "width pointer");
    requireNotNull(height, "height pointer");
    // Only a reading of the whole page selects structures, so after varloRecognize or
    // varloRecognizeBest there is no box to give.
    if (record.selectedStructure < 0) throw LogicException("No structure selected");
    const Rectangle &box = record.structures[static_cast<size_t>(record.selectedStructure)].box;
    *x = box.x;
    *y = box.y;
    *width = box.width;
    *height = box.height;
  });
}

}  // extern "C"
