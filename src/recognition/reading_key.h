#ifndef VARLO_RECOGNITION_READING_KEY_H
#define VARLO_RECOGNITION_READING_KEY_H

#include <cstdint>

#include "molecule/molecule.h"

namespace varlo {

// A key of what a reading says, wherever on the page it lies: two readings with the same atoms
// (labels with their counts, charges and mass numbers, or plain vertices), bonds (types, and
// which end a wedge starts at) and connections get the same key, and readings that differ get
// different keys but for a rare collision. Made by refining every atom's label with those of its
// neighbours a few times and hashing the sorted result, so the order in which a pass made the
// atoms does not count.
std::uint64_t readingKey(const Molecule &molecule);

}  // namespace varlo

#endif
