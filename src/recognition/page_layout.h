#ifndef VARLO_RECOGNITION_PAGE_LAYOUT_H
#define VARLO_RECOGNITION_PAGE_LAYOUT_H

#include <vector>

#include "image/image.h"
#include "image/rectangle.h"

namespace varlo {

// Finds the structure drawings of a whole page among its text, tables and arrows.
//
// The page is binarised and cut into connected components, measured in the height of its
// letters. Large components of thin, bent line work seed the drawings; straight ones (arrows,
// rules, underlines) and grids (tables) seed nothing. Each drawing then takes in what lies
// within reach of its ink: atom labels beside bond ends (a fraction of a letter height away),
// the letters of those labels, inner lines of double bonds, wedge hashes, ring circles. Text
// farther away (captions, compound numbers, paragraphs, table cells, reaction conditions) stays
// out, and a group of letters that is a whole line of text is never taken in.
class PageLayout {
 public:
  enum class Kind { Structure, Text, Arrow, Table, Other };

  struct Region {
    Kind kind = Kind::Other;
    // The box of the region's ink on the page.
    Rectangle box;
    // Indices of the components it is made of, into the layout's component list.
    std::vector<int> members;
  };

  // Analyses `page` (grey, 0 ink); the page itself is not kept.
  explicit PageLayout(const Image &page);

  // Structures in reading order (rows top to bottom, left to right within a row), then the
  // other regions.
  const std::vector<Region> &regions() const { return _regions; }
  int structureCount() const { return _structures; }
  // The letter height the page was measured in, and the ink threshold used.
  double letterHeight() const { return _letterHeight; }
  int threshold() const { return _threshold; }
  int componentCount() const { return static_cast<int>(_components.size()); }

  // The grey pixels of `page` in region `index`'s box widened by `margin`, with everything that
  // is not the region's ink (or within two pixels of it, to keep anti-aliased edges) painted
  // white, so that a neighbouring caption reaching into the box is not read with the drawing.
  // `origin` receives the page position of the result's top-left pixel.
  void extract(const Image &page, int index, int margin, Image &target, int &originX,
               int &originY) const;

 private:
  struct Run {
    int y, x0, x1;  // x1 exclusive
  };
  enum class Shape { Speck, Small, LineWork, Straight, Grid, Dense };
  struct Component {
    int x0, y0, x1, y1;  // box, exclusive right and bottom
    long long ink = 0;
    int firstRun = 0, runCount = 0;
    Shape shape = Shape::Small;
    double length = 0;  // the longer side of the box
    int width() const { return x1 - x0; }
    int height() const { return y1 - y0; }
  };

  void _label(const Image &page);
  void _measure();
  void _classify();
  void _cluster();
  void _order();

  // Whether any ink of component `c` lies within `reach` (in both directions) of the box.
  bool _inkNear(int c, int x0, int y0, int x1, int y1, int reach) const;
  bool _inkNear(int c, int other, int reach) const;
  // Share of the ink within `band` of the component's principal axis.
  double _axisShare(int c, double band) const;
  // Share of the ink in horizontal or vertical runs at least `fraction` of the box long.
  double _longRunShare(int c, double fraction) const;

  int _width = 0, _height = 0;
  int _threshold = 0;
  double _letterHeight = 0;
  double _strokeWidth = 1;
  std::vector<Run> _runs;  // grouped by component, each group in row order
  std::vector<Component> _components;
  std::vector<Region> _regions;
  int _structures = 0;
};

}  // namespace varlo

#endif
