#include "varlo_c.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <utility>

#include "api/c_guard.h"
#include "api/session_record.h"
#include "core/exception.h"
#include "core/recognition_settings.h"
#include "core/session_manager.h"
#include "core/settings_keys.h"
#include "image/image.h"
#include "image/image_utils.h"
#include "image/png_loader.h"
#include "io/output.h"
#include "io/scanner.h"
#include "molecule/group_dictionary.h"
#include "molecule/molfile_saver.h"
#include "recognition/chemical_structure_recognizer.h"

using namespace varlo;

namespace {

constexpr const char *kNoSessionText = "No session selected";

void requireNotNull(const void *pointer, const char *what) {
  if (pointer == nullptr) throw NullPointerException("%s is null", what);
}

GroupDictionary &groupsOf(SessionRecord &record) {
  if (!record.groups) record.groups.reset(new GroupDictionary(GroupDictionary::builtIn()));
  return *record.groups;
}

bool groupExpansion() {
  const RecognitionSettings &settings = getSettings();
  return settings.has(keys::kGroupExpansion) && settings.get(keys::kGroupExpansion).boolValue;
}

// The session's molecule in the form the host chose.
void saveMolecule(SessionRecord &record, Output &output) {
  if (groupExpansion())
    MolfileSaver(output, groupsOf(record)).saveMolecule(record.molecule);
  else
    MolfileSaver(output).saveMolecule(record.molecule);
}

}  // namespace

extern "C" {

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
    if (session != nullptr && !session->record) session->record.reset(new SessionRecord());
  });
}

void varloReleaseSessionId(uint64_t id) {
  guardedCall([&] { SessionManager::getInstance().releaseSID(id); });
}

const char *varloGetLastError(void) {
  try {
    SessionRecord *record = currentRecordOrNull();
    return record == nullptr ? kNoSessionText : record->lastError.c_str();
  } catch (...) {
    return kNoSessionText;
  }
}

int varloSetSessionSpecificData(void *data) {
  return guardedCall([&] { currentRecord().specificData = data; });
}

int varloGetSessionSpecificData(void **data) {
  return guardedCall([&] {
    if (data == nullptr) return;
    *data = currentRecord().specificData;
  });
}

int varloGetConfigsCount(void) { return RecognitionSettings::kConfigsCount; }

int varloSetConfigNumber(int number) {
  return guardedCall([&] {
    currentRecord();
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
    std::swap(record.image, page);
  });
}

int varloLoadGreyscaleRawImage(const unsigned char *data, int width, int height) {
  return guardedCall([&] {
    SessionRecord &record = currentRecord();
    requireNotNull(data, "image data");
    // Sizes are checked before anything changes, so a refused page leaves the last one loaded.
    Image page;
    page.init(width, height);
    std::copy(data, data + static_cast<size_t>(width) * static_cast<size_t>(height), page.pixels());
    std::swap(record.image, page);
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
    std::swap(record.image, page);
  });
}

int varloSavePngImageToFile(const char *path) {
  return guardedCall([&] {
    SessionRecord &record = currentRecord();
    requireNotNull(path, "path");
    if (record.image.isInit()) ImageUtils::saveImageToFile(record.image, path);
  });
}

int varloRecognize(void) {
  return guardedCall([&] {
    SessionRecord &record = currentRecord();
    ChemicalStructureRecognizer &recognizer = getRecognizer();
    recognizer.setImage(record.image);
    recognizer.recognize(record.molecule);
  });
}

int varloSaveMolToFile(const char *path) {
  return guardedCall([&] {
    SessionRecord &record = currentRecord();
    requireNotNull(path, "path");
    FileOutput output(path);
    saveMolecule(record, output);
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
    if (text.size() > static_cast<size_t>(INT_MAX)) throw IOException("molfile too large");
    // The text always ends with a line feed, which the terminating zero replaces.
    char *buffer = new char[text.size()];
    std::copy(text.begin(), text.end(), buffer);
    buffer[text.size() - 1] = '\0';
    *out = buffer;
    *outLength = static_cast<int>(text.size());
  });
}

void varloFreeMolBuffer(char *buffer) { delete[] buffer; }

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
    groupsOf(record).loadFile(path);
  });
}

}  // extern "C"
