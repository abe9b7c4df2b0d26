#include "data/jet/ByteView.h"

namespace jet::detail {

void throwFormatError(const std::string& what) {
    throw FormatError(what);
}

void ByteView::outOfRange(std::size_t offset, std::size_t length) const {
    throwFormatError(std::to_string(length) + " bytes at offset " + std::to_string(offset) +
                     " run past the end of a " + std::to_string(size_) + "-byte block");
}

} // namespace jet::detail
