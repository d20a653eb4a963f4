/*
 * Keeps a grid of cells in one vector, and both access operators go through the same
 * bounds-checked index.
 */
#pragma once
// A rectangular two-dimensional array, row-major, as the debug dumps take it.
#include <cstddef>
#include <vector>

#include "common/Errors.h"

namespace Ostrel {

template <class T>
class Array2D {
  public:
    Array2D() = default;
    Array2D(std::size_t rows, std::size_t columns) : rows_(rows), columns_(columns), cells_(rows * columns) {}

    std::size_t Rows() const { return rows_; }
    std::size_t Columns() const { return columns_; }

    T& operator()(std::size_t row, std::size_t column) { return cells_[Index(row, column)]; }
    const T& operator()(std::size_t row, std::size_t column) const { return cells_[Index(row, column)]; }

  private:
    std::size_t Index(std::size_t row, std::size_t column) const {
        // Each bound needs its own test: in a 2 by 3 array, (0, 3) would give index 3, which is
        // inside the vector but belongs to (1, 0).
        if (row >= rows_ || column >= columns_) throw common::IndexOutOfRangeException();
        return row * columns_ + column;
    }

    std::size_t rows_ = 0;
    std::size_t columns_ = 0;
    std::vector<T> cells_;
};

}  // namespace Ostrel
