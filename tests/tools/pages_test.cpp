// The command line's reading of whole files: every page of a PDF (rendered by the PDF renderer
// module, which the reading opens with dlopen) or of a multi-page TIFF, with its page numbers,
// and the SD and JSON records of the structures.
#include "pages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/session_fixture.h"
#include "varlo_c.h"
#include "writers.h"

using namespace varlo_tool;

namespace {

std::string pages(const std::string &name) {
  return std::string(VARLO_TEST_DATA_DIR) + "/pages/" + name;
}

struct TrueStructure {
  int page, x, y, w, h, atoms, bonds;
};

// Reads lines of the form "structure page x y w h atoms bonds" in file order and skips lines of
// another kind. A file that cannot be opened gives an empty list.
std::vector<TrueStructure> trueStructures(const std::string &name) {
  std::ifstream in(pages(name + ".truth"));
  std::vector<TrueStructure> all;
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string kind;
    TrueStructure t{};
    words >> kind >> t.page >> t.x >> t.y >> t.w >> t.h >> t.atoms >> t.bonds;
    if (kind == "structure") all.push_back(t);
  }
  return all;
}

// Shared area divided by the area of the union: 1 for equal boxes, 0 for disjoint ones. Two 100 x
// 100 boxes shifted by 10 pixels share 9000 of 11000, about 0.82.
double overlap(const StructureRecord &a, const TrueStructure &b) {
  const int w = std::min(a.x + a.width, b.x + b.w) - std::max(a.x, b.x);
  const int h = std::min(a.y + a.height, b.y + b.h) - std::max(a.y, b.y);
  // Boxes apart in both directions have two negative extents, whose product would look like a real
  // overlap.
  if (w <= 0 || h <= 0) return 0;
  const double both = static_cast<double>(w) * h;
  return both / (static_cast<double>(a.width) * a.height + static_cast<double>(b.w) * b.h - both);
}

// Reads the counts line of a V3000 molfile, where atoms come first and bonds second; field 0 asks
// for the atoms, another value for the bonds. The 14 is the length of the searched prefix.
int countOf(const std::string &molfile, int field) {
  std::istringstream words(molfile.substr(molfile.find("M  V30 COUNTS ") + 14));
  int atoms = -1, bonds = -1;
  words >> atoms >> bonds;
  return field == 0 ? atoms : bonds;
}

std::vector<char> fileBytes(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class WholeFiles : public SessionTest {
 protected:
  // Collects the records in the order they are delivered and returns them even when the reading
  // fails. The message stays in _error for the caller to inspect.
  std::vector<StructureRecord> readAll(const std::string &file, int dpi, bool expectOk = true) {
    std::vector<StructureRecord> records;
    // A message left by an earlier call must not satisfy the next check.
    _error.clear();
    const bool ok = readAllStructures(
        pages(file), dpi, [&](const StructureRecord &r) { records.push_back(r); }, _error);
    EXPECT_EQ(ok, expectOk) << _error;
    return records;
  }

  std::string _error;
};

// The PDF holds the pages of the TIFF at 150 dpi: rendered at that resolution, both give the
// same structures, each with its page number, box and atoms.
TEST_F(WholeFiles, EveryPageOfAPdfAndOfAMultiPageTiffGivesItsStructures) {
  const std::vector<TrueStructure> truth = trueStructures("two_pages");
  for (const char *file : {"two_pages.pdf", "two_pages.tif"}) {
    SCOPED_TRACE(file);
    const std::vector<StructureRecord> records = readAll(file, 150);
    ASSERT_EQ(records.size(), truth.size());
    // Records are compared by index, so they must come in the order of the truth file.
    for (size_t i = 0; i < records.size(); i++) {
      EXPECT_EQ(records[i].page, truth[i].page);
      EXPECT_EQ(records[i].file, pages(file));
      EXPECT_GE(overlap(records[i], truth[i]), 0.8) << records[i].x << ", " << records[i].y;
      EXPECT_EQ(countOf(records[i].molfile, 0), truth[i].atoms);
      EXPECT_EQ(countOf(records[i].molfile, 1), truth[i].bonds);
    }
    // Structure numbers start again at 1 on a new page.
    EXPECT_EQ(records[0].structure, 1);
    EXPECT_EQ(records[1].structure, 2);
    EXPECT_EQ(records[2].structure, 1);
  }
  // At twice the resolution the boxes of the PDF's pages double.
  const std::vector<StructureRecord> fine = readAll("two_pages.pdf", 300);
  ASSERT_EQ(fine.size(), truth.size());
  EXPECT_NEAR(fine[0].x, 2 * truth[0].x, 4);
  EXPECT_NEAR(fine[0].width, 2 * truth[0].w, 6);
}

TEST_F(WholeFiles, BrokenAndAbsurdDocumentsFailWithTheirReason) {
  struct Case {
    const char *file;
    int dpi;
    const char *message;
  } cases[] = {
      {"truncated.pdf", 150, "truncated.pdf"},
      {"huge_page.pdf", 72, "beyond the limit"},
      {"two_pages.pdf", 20, "resolution must be from 36 to 1200 dpi"},
      {"../formats/truncated_file.tif", 150, "TIFF"},
      {"../formats/not_an_image.txt", 150, "Unknown image format"},
  };
  // Names are relative to the pages folder, so "../formats/" reaches its neighbour. The file
  // two_pages.pdf is readable at 150 dpi, so here only the resolution of 20 makes it fail.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.file);
    readAll(c.file, c.dpi, false);
    EXPECT_NE(_error.find(c.message), std::string::npos) << _error;
  }
}

// The reading of PDF pages above went through the module that the process opened by itself:
// the build's own, in the folder beside libvarlo_c.
TEST(PdfModule, TheProcessOpensTheModuleOfItsBuild) {
  const PdfModule &module = PdfModule::shared();
  ASSERT_TRUE(module.loaded()) << module.error();
  EXPECT_TRUE(module.error().empty());
  EXPECT_TRUE(std::filesystem::equivalent(module.path(), VARLO_PDF_MODULE_FILE)) << module.path();
  EXPECT_EQ(&PdfModule::shared(), &module);
}

// A module that cannot be opened, or that lacks the entry point, fails the reading of a PDF with
// its name and the dynamic loader's reason, before any page.
TEST(PdfModule, AModuleThatCannotBeLoadedFailsPdfReadingWithTheLoadersReason) {
  const std::vector<char> bytes = fileBytes(pages("two_pages.pdf"));
  ASSERT_FALSE(bytes.empty());
  struct Case {
    std::string path;
    const char *reason;  // in dlerror()'s text
  } cases[] = {
      {"/nonexistent/varlo/varlo_pdf.so", "/nonexistent/varlo/varlo_pdf.so"},
      {VARLO_C_LIBRARY_FILE, VARLO_PDF_RENDER_PAGES},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.path);
    const PdfModule module(c.path);
    EXPECT_FALSE(module.loaded());
    std::string error;
    int pagesSeen = 0;
    EXPECT_FALSE(renderPdfPages(
        bytes, "doc.pdf", 150, [&](int, const unsigned char *, int, int) { return ++pagesSeen; },
        error, module));
    EXPECT_EQ(pagesSeen, 0);
    EXPECT_EQ(error.rfind("doc.pdf: cannot load the PDF renderer module varlo_pdf.so: ", 0), 0u)
        << error;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
}

// The renderer is C: what the page sink throws must not unwind through it, yet reaches the
// caller as thrown, and the renderer stays usable.
TEST(PdfModule, WhatThePageSinkThrowsReachesTheCaller) {
  const std::vector<char> bytes = fileBytes(pages("two_pages.pdf"));
  std::string error;
  int pagesSeen = 0;
  EXPECT_THROW(renderPdfPages(
                   bytes, "doc.pdf", 72,
                   [&](int page, const unsigned char *, int, int) -> bool {
                     pagesSeen = page;
                     throw std::runtime_error("sink failed");
                   },
                   error),
               std::runtime_error);
  EXPECT_EQ(pagesSeen, 1);
  pagesSeen = 0;
  EXPECT_TRUE(renderPdfPages(
      bytes, "doc.pdf", 72,
      [&](int page, const unsigned char *grey, int width, int height) {
        EXPECT_EQ(page, ++pagesSeen);
        EXPECT_TRUE(grey != nullptr && width > 0 && height > 0);
        return true;
      },
      error))
      << error;
  EXPECT_EQ(pagesSeen, 2);
}

TEST_F(WholeFiles, RecordsCarryPageBoxAndConfidence) {
  StructureRecord r;
  r.file = "dir/page.tif";
  r.page = 2;
  r.structure = 3;
  r.x = 10;
  r.y = 20;
  r.width = 30;
  r.height = 40;
  r.confidence = 0.25;
  // The molfile begins with an empty title line, which the SD record fills in and the JSON record
  // leaves empty.
  r.molfile = "\n  -VARLO- 01010100002D\n\n  0  0  0  0  0  0  0  0  0  0999 V3000\nM  END\n";
  r.diagnostics = "{\"confidence\":0.2500}";
  EXPECT_EQ(sdfRecord(r),
            "page.tif page 2 structure 3\n  -VARLO- 01010100002D\n\n  0  0  0  0  0  0  0  0  0  "
            "0999 V3000\nM  END\n> <file>\ndir/page.tif\n\n> <page>\n2\n\n> <structure>\n3\n\n"
            "> <box>\n10 20 30 40\n\n> <confidence>\n0.2500\n\n$$$$\n");
  // The molfile becomes a string with escaped line breaks, but the diagnostics are already JSON
  // and go in unquoted as an object.
  EXPECT_EQ(
      jsonLine(r),
      "{\"file\":\"dir/page.tif\",\"page\":2,\"structure\":3,\"box\":[10,20,30,40],\"ok\":true,"
      "\"molfile\":\"\\n  -VARLO- 01010100002D\\n\\n  0  0  0  0  0  0  0  0  0  0999 V3000\\nM  "
      "END\\n\",\"confidence\":0.2500,\"diagnostics\":{\"confidence\":0.2500}}\n");
  // Quotes and line breaks are escaped in both the name and the message, so the record stays on
  // one line.
  EXPECT_EQ(jsonErrorLine("a\"b", "bad\n"),
            "{\"file\":\"a\\\"b\",\"ok\":false,\"error\":\"bad\\n\"}\n");
}

}  // namespace
