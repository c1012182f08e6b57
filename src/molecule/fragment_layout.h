#ifndef VARLO_MOLECULE_FRAGMENT_LAYOUT_H
#define VARLO_MOLECULE_FRAGMENT_LAYOUT_H

#include <vector>

#include "molecule/fragment.h"
#include "vector/vec2d.h"

namespace varlo {

// 2D coordinates for the atoms of an expanded group, in bond lengths: the attachment atom at
// `anchor`, the rest growing away from the molecule along `outward` (a unit vector). Chains
// zigzag at 120 degrees, sp atoms stay straight, rings are regular polygons and fused rings
// share an edge, as a chemist would draw them.
class FragmentLayout {
 public:
  static std::vector<Vec2d> place(const Fragment &fragment, const Vec2d &anchor,
                                  const Vec2d &outward);
};

}  // namespace varlo

#endif
