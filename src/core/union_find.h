#ifndef VARLO_CORE_UNION_FIND_H
#define VARLO_CORE_UNION_FIND_H

#include <cstddef>
#include <utility>
#include <vector>

namespace varlo {

// Disjoint sets over the numbers 0, 1, 2, ... in the order they are added. The root of a set is
// always its smallest number, so callers that number things in walk order get each set named by
// its first member. Paths are halved on every lookup.
class UnionFind {
 public:
  void reserve(int count) { _parent.reserve(static_cast<std::size_t>(count)); }

  // Adds the next number as a set of its own and returns it.
  int add() {
    _parent.push_back(static_cast<int>(_parent.size()));
    return _parent.back();
  }

  int find(int i) {
    while (_parent[i] != i) i = _parent[i] = _parent[_parent[i]];
    return i;
  }

  // Merges the sets of a and b under the smaller of their roots.
  void join(int a, int b) {
    a = find(a);
    b = find(b);
    if (a < b)
      _parent[b] = a;
    else if (b < a)
      _parent[a] = b;
  }

  // For every number, the index of its set when the sets are counted in the order of their
  // roots; the structure is left empty. Done in place: a parent is always smaller than its
  // child, so when a number is reached its parent already holds the set's index.
  std::vector<int> takeSetIndices() {
    int sets = 0;
    for (std::size_t i = 0; i < _parent.size(); i++) {
      const int parent = _parent[i];
      _parent[i] = parent == static_cast<int>(i) ? sets++ : _parent[static_cast<std::size_t>(parent)];
    }
    return std::move(_parent);
  }

 private:
  std::vector<int> _parent;
};

}  // namespace varlo

#endif
