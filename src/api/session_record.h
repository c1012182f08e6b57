#ifndef VARLO_API_SESSION_RECORD_H
#define VARLO_API_SESSION_RECORD_H

#include <memory>
#include <string>
#include <vector>

#include "core/recognition_settings.h"
#include "image/image.h"
#include "image/rectangle.h"
#include "molecule/group_dictionary.h"
#include "molecule/molecule.h"

namespace varlo {

// One structure that the reading of a whole page found.
struct PageStructure {
  // The box of its ink on the page.
  Rectangle box;
  // Empty while the structure is selected: its molecule is then the record's.
  Molecule molecule;
  double confidence = 0;
  std::string diagnostics;
};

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
  // The number of pages of the file the page came from; 0 before any page is loaded.
  int pageCount = 0;
  // What the last reading of the whole page found, in reading order, and which one is the
  // current result (-1: none). Loading a page or any other recognition empties the list.
  std::vector<PageStructure> structures;
  int selectedStructure = -1;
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
  // Threads the search for the best reading runs its variants on, the caller's included.
  int searchThreads = 1;
};

}  // namespace varlo

#endif
