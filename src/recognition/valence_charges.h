#ifndef VARLO_RECOGNITION_VALENCE_CHARGES_H
#define VARLO_RECOGNITION_VALENCE_CHARGES_H

#include "molecule/molecule.h"

namespace varlo {

// The charges the bonds of one-letter atoms imply where no sign was read. Drawing programs set
// the plus of a nitro group's nitrogen small and light, and binarisation loses it, but a
// nitrogen with four bonds is charged; and the minus of its oxygen touches the oxygen's bond.
class ValenceCharges {
 public:
  // Charges every uncharged N of a one-letter label with bonds of order four +1; then, while the
  // label atoms' charges add up to more than 0, gives -1 to an uncharged O of a one-letter label
  // ending one plain bond from such a charged N (a nitro group's, an N-oxide's), one per N.
  // Returns how many charges it set.
  static int infer(Molecule &molecule);
  // Raises to a double bond the plain bond from each N drawn with a plus and bonds of order three
  // to an uncharged one-letter O that has no other bond: the short second line of a nitro
  // group's N=O, drawn between the two letters, is often lost in them, while a charged N with a
  // hydroxyl is rare. One bond per N. Returns how many bonds it raised.
  static int raiseBonds(Molecule &molecule);
  // Bonds each one-letter O label that no bond reached (an O, or an O- with its sign) to the N of a
  // one-letter label whose box lies within 0.6 of the O's height of its own, the nearest such,
  // when the N has bonds of order three or less: a nitro group's O whose short bond was lost in
  // the letters. The bond is double to an uncharged O where the N has room for it as N+ (order
  // two or less), else single. Returns how many labels it bonded.
  static int attachOxygens(Molecule &molecule);
};

}  // namespace varlo

#endif
