// Whole pages through the C interface: pages of every format, every structure of a page, its
// box, its selection.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/recognition_settings.h"
#include "core/session_manager.h"
#include "core/settings_keys.h"
#include "support/result_atoms.h"
#include "support/session_fixture.h"
#include "varlo_c.h"

namespace {

std::string pages(const std::string &name) {
  return std::string(VARLO_TEST_DATA_DIR) + "/pages/" + name;
}

struct Box {
  int x = 0, y = 0, w = 0, h = 0;
};

// One line of a truth file. The page counts from 1, unlike the page index of the C interface, and
// the last three fields are filled only for the kind "structure".
struct Truth {
  std::string kind;
  int page = 0;
  Box box;
  int atoms = 0, bonds = 0;
  std::string smiles;
};

// Fields are separated by white space and the entries keep the order of the file, which
// expectPageRead relies on. A missing file gives an empty list rather than an error.
std::vector<Truth> readTruth(const std::string &name) {
  std::ifstream in(pages(name + ".truth"));
  std::vector<Truth> all;
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    Truth t;
    words >> t.kind >> t.page >> t.box.x >> t.box.y >> t.box.w >> t.box.h;
    if (t.kind == "structure") words >> t.atoms >> t.bonds >> t.smiles;
    all.push_back(t);
  }
  return all;
}

// Shared area divided by the area of the union, from 0 for separate boxes to 1 for equal ones. Two
// 10 x 10 boxes shifted sideways by 5 share 50 of 150, which gives 0.33.
double overlap(const Box &a, const Box &b) {
  const int w = std::min(a.x + a.w, b.x + b.w) - std::max(a.x, b.x);
  const int h = std::min(a.y + a.h, b.y + b.h) - std::max(a.y, b.y);
  // Boxes apart have a negative width or height here; without this test two negatives would
  // multiply to a positive area.
  if (w <= 0 || h <= 0) return 0;
  return static_cast<double>(w) * h /
         (static_cast<double>(a.w) * a.h + static_cast<double>(b.w) * b.h -
          static_cast<double>(w) * h);
}

// Boxes that merely touch along an edge share no area and don't count as intersecting.
bool intersects(const Box &a, const Box &b) { return overlap(a, b) > 0; }

// The atom and bond counts of the current result's molfile.
std::pair<int, int> counts() {
  char *molfile = nullptr;
  int length = 0;
  EXPECT_EQ(varloSaveMolToBuffer(&molfile, &length), 1) << varloGetLastError();
  std::string text = molfile == nullptr ? "" : molfile;
  varloFreeMolBuffer(molfile);
  const size_t at = text.find("M  V30 COUNTS ");
  // No real count is negative, so a molfile without the counts line can't pass for an empty
  // molecule, which gives 0 and 0.
  if (at == std::string::npos) return {-1, -1};
  // The searched text is 14 characters long, so reading starts at the atom count, followed by the
  // bond count.
  std::istringstream words(text.substr(at + 14));
  int atoms = -1, bonds = -1;
  words >> atoms >> bonds;
  return {atoms, bonds};
}

Box selectedBox() {
  Box b;
  EXPECT_EQ(varloGetStructureBox(&b.x, &b.y, &b.w, &b.h), 1) << varloGetLastError();
  return b;
}

// Reads page `page` of `file` whole and checks it against the truth of that page: every
// structure found in its box (reading order: these pages hold one row) and read with all its
// atoms and bonds, and nothing found over text, a table or an arrow.
void expectPageRead(const std::string &file, const std::string &truthName, int page) {
  // A failed ASSERT leaves only this helper; the calling test carries on with its next line.
  ASSERT_EQ(varloLoadImageFromFile(pages(file).c_str(), page), 1) << varloGetLastError();
  ASSERT_EQ(varloRecognizeAll(), 1) << varloGetLastError();
  std::vector<Truth> structures, others;
  // Page index 0 takes the truth lines marked 1. Structures keep their order in the file, so entry
  // i must describe the structure that the reading numbers i.
  for (const Truth &t : readTruth(truthName))
    if (t.page == page + 1) (t.kind == "structure" ? structures : others).push_back(t);
  // Without other items on the page the check for false finds would test nothing. This also
  // catches a truth file that can't be read.
  ASSERT_FALSE(others.empty());
  int count = -1;
  ASSERT_EQ(varloGetStructureCount(&count), 1);
  // Has to stop here on a mismatch, since the loop uses the result's count to index the truth.
  ASSERT_EQ(count, static_cast<int>(structures.size()));
  for (int i = 0; i < count; i++) {
    SCOPED_TRACE(structures[static_cast<size_t>(i)].smiles);
    ASSERT_EQ(varloSelectStructure(i), 1) << varloGetLastError();
    const Box box = selectedBox();
    // Leaves room for a few pixels of difference: a 100 x 100 box found as 100 x 95 scores 0.95
    // and passes, while 100 x 85 scores 0.85 and fails.
    EXPECT_GE(overlap(box, structures[static_cast<size_t>(i)].box), 0.9);
    for (const Truth &o : others)
      EXPECT_FALSE(intersects(box, o.box)) << o.kind << " at " << o.box.x << ", " << o.box.y;
    const std::pair<int, int> read = counts();
    EXPECT_EQ(read.first, structures[static_cast<size_t>(i)].atoms);
    EXPECT_EQ(read.second, structures[static_cast<size_t>(i)].bonds);
    // Starts below the accepted range, so a call that leaves the value unwritten is noticed.
    double confidence = -1;
    EXPECT_EQ(varloGetConfidence(&confidence), 1);
    EXPECT_GE(confidence, 0);
  }
}

}  // namespace

using PageReading = SessionTest;

TEST_F(PageReading, ThreeDrawingsUnderAParagraphGiveThreeStructuresInTheirBoxes) {
  expectPageRead("three_drawings.png", "three_drawings", 0);
}

TEST_F(PageReading, EveryPageOfAMultiPageFaxTiffGivesItsOwnStructures) {
  expectPageRead("two_pages.tif", "two_pages", 0);
  int pageCount = 0;
  EXPECT_EQ(varloGetPageCount(&pageCount), 1);
  // The count is that of the whole file, although only its first page has been loaded so far.
  EXPECT_EQ(pageCount, 2);
  expectPageRead("two_pages.tif", "two_pages", 1);
  // A page beyond the file fails and keeps the page and its structures.
  EXPECT_EQ(varloLoadImageFromFile(pages("two_pages.tif").c_str(), 2), 0);
  EXPECT_NE(
      std::string(varloGetLastError()).find("TIFF page 2 does not exist: the file has 2 pages"),
      std::string::npos)
      << varloGetLastError();
  int count = 0;
  EXPECT_EQ(varloGetStructureCount(&count), 1);
  // The first page holds two structures and the second one, so 1 shows that the second page's list
  // survived the refused load.
  EXPECT_EQ(count, 1);
}

TEST_F(PageReading, AJpegReadsLikeThePngOfTheSameDrawing) {
  std::vector<std::string> atoms[2];
  std::pair<int, int> sizes[2];
  Box boxes[2];
  const char *files[2] = {"drawing.png", "drawing.jpg"};
  for (int f = 0; f < 2; f++) {
    SCOPED_TRACE(files[f]);
    ASSERT_EQ(varloLoadImageFromFile(pages(files[f]).c_str(), 0), 1) << varloGetLastError();
    // The atoms and counts come from this reading of the page as one drawing. The box needs
    // varloRecognizeAll afterwards, because a single recognition leaves no structure list.
    ASSERT_EQ(varloRecognizeBest(), 1) << varloGetLastError();
    atoms[f] = varlo::test::resultAtomSymbols();
    sizes[f] = counts();
    ASSERT_EQ(varloRecognizeAll(), 1) << varloGetLastError();
    int count = 0;
    varloGetStructureCount(&count);
    ASSERT_EQ(count, 1);
    boxes[f] = selectedBox();
  }
  const Truth truth = readTruth("drawing")[0];
  // Only the PNG is compared with the truth; the JPEG is then held to the PNG's result.
  EXPECT_EQ(sizes[0], std::make_pair(truth.atoms, truth.bonds));
  EXPECT_EQ(atoms[1], atoms[0]);
  EXPECT_EQ(sizes[1], sizes[0]);
  EXPECT_GE(overlap(boxes[0], boxes[1]), 0.95);
}

TEST_F(PageReading, SelectionFollowsTheLastReadingOfTheWholePage) {
  Box box;
  int count = -1;
  EXPECT_EQ(varloGetStructureCount(&count), 1);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(varloRecognizeAll(), 0);  // no page yet
  EXPECT_EQ(varloGetPageCount(&count), 0);
  ASSERT_EQ(varloLoadImageFromFile(pages("three_drawings.png").c_str(), 0), 1);
  // Loading alone gives no structures, so neither a box nor a selection is available until the
  // page has been read.
  EXPECT_EQ(varloGetStructureBox(&box.x, &box.y, &box.w, &box.h), 0);
  EXPECT_EQ(varloSelectStructure(0), 0);

  // The host's settings survive the variants tried on each structure.
  ASSERT_EQ(varloSetBinarizationLevel(190), 1);
  ASSERT_EQ(varloRecognizeAll(), 1) << varloGetLastError();
  EXPECT_EQ(varlo::getSettings()[varlo::keys::kBinarizationLvl].intValue, 190);
  EXPECT_EQ(varlo::getSettings()[varlo::keys::kCfgNumber].intValue, 0);
  // Structure 0 is selected at once; selecting back and forth keeps each molecule whole.
  const std::pair<int, int> first = counts();
  ASSERT_EQ(varloSelectStructure(2), 1);
  const std::pair<int, int> third = counts();
  // The later checks tell the two molecules apart by their counts alone, so these must differ.
  EXPECT_NE(first, third);
  EXPECT_EQ(varloSelectStructure(3), 0);
  EXPECT_NE(std::string(varloGetLastError()).find("No structure 3: the page has 3"),
            std::string::npos);
  // The refused selection leaves structure 2 current instead of clearing it.
  EXPECT_EQ(counts(), third);
  ASSERT_EQ(varloSelectStructure(0), 1);
  EXPECT_EQ(counts(), first);
  ASSERT_EQ(varloSelectStructure(2), 1);
  EXPECT_EQ(counts(), third);

  // Another recognition, or another page, ends the list.
  ASSERT_EQ(varloRecognize(), 1);
  EXPECT_EQ(varloGetStructureCount(&count), 1);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(varloGetStructureBox(&box.x, &box.y, &box.w, &box.h), 0);
  // Fills the list again; otherwise it would already be empty and the load below would prove
  // nothing.
  ASSERT_EQ(varloRecognizeAll(), 1);
  const unsigned char white[4] = {255, 255, 255, 255};
  ASSERT_EQ(varloLoadGreyscaleRawImage(white, 2, 2), 1);
  EXPECT_EQ(varloGetStructureCount(&count), 1);
  EXPECT_EQ(count, 0);
  // A blank page holds no structure: success, and an empty result.
  ASSERT_EQ(varloRecognizeAll(), 1) << varloGetLastError();
  EXPECT_EQ(varloGetStructureCount(&count), 1);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(counts(), std::make_pair(0, 0));
}

TEST_F(PageReading, ABrokenFileFailsWithItsReasonAndKeepsThePage) {
  // Loads a file of two pages first, so that a page count of 2 after each failure shows the old
  // page is still in place.
  ASSERT_EQ(varloLoadImageFromFile(pages("two_pages.tif").c_str(), 1), 1);
  struct Case {
    const char *file;
    const char *message;
  } cases[] = {{"formats/truncated.jpg", "Premature end of JPEG file"},
               {"formats/absurd_size.tif", "larger than the limit"},
               {"formats/truncated.pgm", "PNM data ends early"},
               {"formats/document.pdf", "render its pages first"},
               {"formats/no_such_file.png", "can't open file"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = std::string(VARLO_TEST_DATA_DIR) + "/" + c.file;
    EXPECT_EQ(varloLoadImageFromFile(path.c_str(), 0), 0);
    EXPECT_NE(std::string(varloGetLastError()).find(c.message), std::string::npos)
        << varloGetLastError();
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The file that doesn't exist yields no bytes, so it is tried by path only. The others must
    // fail with the same reason from memory as from disk.
    if (!bytes.empty()) {
      EXPECT_EQ(varloLoadImageFromBuffer(reinterpret_cast<const unsigned char *>(bytes.data()),
                                         static_cast<int>(bytes.size()), 0),
                0);
      EXPECT_NE(std::string(varloGetLastError()).find(c.message), std::string::npos)
          << varloGetLastError();
    }
    int pageCount = 0;
    EXPECT_EQ(varloGetPageCount(&pageCount), 1);
    EXPECT_EQ(pageCount, 2);
  }
  const unsigned char byte = 0;
  // A negative length, a null buffer and a null path are each refused by the return value.
  EXPECT_EQ(varloLoadImageFromBuffer(&byte, -1, 0), 0);
  EXPECT_EQ(varloLoadImageFromBuffer(nullptr, 1, 0), 0);
  EXPECT_EQ(varloLoadImageFromFile(nullptr, 0), 0);
}

// Sessions on several threads read pages of every format at once (run under ThreadSanitizer):
// the decoders keep their state, error handlers included, per load.
TEST(PageReadingThreads, SessionsReadPagesOfEveryFormatAtOnce) {
  const char *files[] = {"two_pages.tif", "drawing.jpg", "three_drawings.png", "two_pages.tif"};
  const int expected[] = {1, 1, 3, 2};
  std::vector<std::thread> threads;
  // Sized before the threads start, so each one writes its own element and nothing is reallocated.
  // A slot stays at -1 if the load or the reading fails.
  std::vector<int> found(4, -1);
  for (int t = 0; t < 4; t++)
    threads.emplace_back([&, t] {
      // Each thread allocates its own session, makes it current before any other call and releases
      // it at the end, so no page or result is shared.
      const uint64_t id = varloAllocSessionId();
      varloSetSessionId(id);
      varloDisableLog();
      // Thread 0 reads the TIFF's second page while thread 3 reads its first.
      const int page = t == 0 ? 1 : 0;
      if (varloLoadImageFromFile(pages(files[t]).c_str(), page) && varloRecognizeAll())
        varloGetStructureCount(&found[static_cast<size_t>(t)]);
      varloReleaseSessionId(id);
    });
  // The results may be read only after every thread has been joined.
  for (std::thread &thread : threads) thread.join();
  for (int t = 0; t < 4; t++) EXPECT_EQ(found[static_cast<size_t>(t)], expected[t]) << files[t];
}
