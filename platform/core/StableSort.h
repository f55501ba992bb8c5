#pragma once
#include <iterator>
#include <utility>

namespace nb {

// A stable sort in place that never allocates (std::stable_sort takes a temporary buffer from the
// heap): for the short lists sorted while the game plays (gradient keys, canvases). Quadratic, so
// meant for tens of elements, and linear on a list already in order.
template <class It, class Less>
void stableSortSmall(It first, It last, Less less) {
    if (first == last) return;
    for (It i = std::next(first); i != last; ++i) {
        auto value = std::move(*i);
        It j = i;
        while (j != first) {
            It prev = std::prev(j);
            if (!less(value, *prev)) break;
            *j = std::move(*prev);
            j = prev;
        }
        *j = std::move(value);
    }
}

}  // namespace nb
