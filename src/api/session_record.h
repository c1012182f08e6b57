#ifndef VARLO_API_SESSION_RECORD_H
#define VARLO_API_SESSION_RECORD_H

#include <memory>
#include <string>

#include "core/recognition_settings.h"
#include "image/image.h"
#include "molecule/group_dictionary.h"
#include "molecule/molecule.h"

namespace varlo {

// What the C layer keeps for one session between calls.
struct SessionRecord {
  // The page as the host loaded it; recognition works on a copy.
  Image image;
  // The result of the last recognition.
  Molecule molecule;
  std::string molfileBuffer;
  // How the current result was judged, set by every recognition: its confidence (negative when
  // there is no result) and its diagnostics as JSON text.
  double confidence = -1;
  std::string diagnostics;
  // Always a complete message; c_str() hands it out zero-terminated.
  std::string lastError = "No error";
  void *specificData = nullptr;
  // The groups that expanded molfiles read labels with: the built-in ones and what the host
  // loaded. Made on first use, so sessions that never expand groups never parse them.
  std::unique_ptr<GroupDictionary> groups;
  // The search for the best reading leaves the winner's settings in the session. It keeps what
  // the host had chosen before and what it left, so that the next search starts from the host's
  // choice again, not from the last page's winner, unless the host has chosen anew since.
  RecognitionSettings::Snapshot choicesBeforeBest;
  RecognitionSettings::Snapshot choicesAfterBest;
};

}  // namespace varlo

#endif
