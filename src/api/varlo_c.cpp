#include "varlo_c.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "api/c_guard.h"
#include "api/session_record.h"
#include "core/exception.h"
#include "core/recognition_settings.h"
#include "core/session_manager.h"
#include "image/image.h"
#include "image/png_loader.h"
#include "io/scanner.h"

using namespace varlo;

namespace {

constexpr const char *kNoSessionText = "No session selected";

void requireNotNull(const void *pointer, const char *what) {
  if (pointer == nullptr) throw NullPointerException("%s is null", what);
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
    getSettings().set<const char *>("Filter", name);
  });
}

int varloSetBinarizationLevel(int level) {
  return guardedCall([&] {
    currentRecord();
    getSettings().set<int>("BinarizationLvl", level);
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
    currentRecord();
    requireNotNull(path, "path");
    throw LogicException("varloLoadPngImageFromFile is not available in this build yet");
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
    currentRecord();
    requireNotNull(path, "path");
    throw LogicException("varloSavePngImageToFile is not available in this build yet");
  });
}

int varloRecognize(void) {
  return guardedCall([&] {
    currentRecord();
    throw LogicException("varloRecognize is not available in this build yet");
  });
}

int varloSaveMolToFile(const char *path) {
  return guardedCall([&] {
    currentRecord();
    requireNotNull(path, "path");
    throw LogicException("varloSaveMolToFile is not available in this build yet");
  });
}

int varloSaveMolToBuffer(char **out, int *outLength) {
  return guardedCall([&] {
    currentRecord();
    requireNotNull(out, "output pointer");
    requireNotNull(outLength, "output length pointer");
    throw LogicException("varloSaveMolToBuffer is not available in this build yet");
  });
}

void varloFreeMolBuffer(char *buffer) { delete[] buffer; }

}  // extern "C"
