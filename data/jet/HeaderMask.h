// The mask over the header page's fixed region: from offset 0x18 the page is RC4-encrypted
// with a key every Access version shares. The code page, the database key, the password and
// the creation date lie under it. The reader takes the mask off, the writer (tools/mdbwriter)
// puts it on: the same operation, kept here once.
#pragma once

#include <cstddef>
#include <cstdint>

namespace jet {

constexpr std::size_t kHeaderMaskStart = 0x18;
constexpr std::size_t kHeaderMaskLengthJet3 = 126;
constexpr std::size_t kHeaderMaskLength = 128; // Jet 4 and ACE

// XORs the mask's keystream onto `length` bytes that start at offset kHeaderMaskStart of a
// header page; a second call restores them.
void applyHeaderMask(std::uint8_t* bytes, std::size_t length);

} // namespace jet
