/*
 * Raises the exception for a store that does not fit, naming its width, its position and the
 * array's length.
 */
#include "common/Quarvel.h"

#include <string>

#include "common/Errors.h"

namespace common {

void Quarvel::Refuse(std::size_t width, int p, std::size_t length) {
    throw ArgumentOutOfRangeException("MoveToBytes: a " + std::to_string(width) + "-byte store at position " +
                                      std::to_string(p) + " does not fit in an array of " +
                                      std::to_string(length) + " bytes");
}

}  // namespace common
