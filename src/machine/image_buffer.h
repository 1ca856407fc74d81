// An array of 16-bit words that holds one captured screen rectangle in the display's packed
// layout. Operations grow it for their length and shrink it to one element afterwards.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace dovrin {

class ImageBuffer {
public:
    static constexpr std::size_t kWindowElements = 16484;   // one 321x201 window image
    static constexpr std::size_t kRestoreElements = 16901;  // a whole-screen restore chunk

    ImageBuffer() : words_(1, 0) {}

    // Resizes to the given number of elements, every one zero.
    void resize(std::size_t elements) { words_.assign(elements == 0 ? 1 : elements, 0); }

    std::size_t elements() const { return words_.size(); }
    std::size_t byteCapacity() const { return words_.size() * 2; }

    // Byte k of the buffer: the low byte of word k / 2 when k is even, the high byte when odd.
    uint8_t byteAt(std::size_t k) const {
        const uint16_t word = words_[k / 2];
        return static_cast<uint8_t>(k % 2 == 0 ? word & 0xFF : word >> 8);
    }
    void setByte(std::size_t k, uint8_t value) {
        uint16_t& word = words_[k / 2];
        word = k % 2 == 0 ? static_cast<uint16_t>((word & 0xFF00) | value)
                          : static_cast<uint16_t>((word & 0x00FF) | (value << 8));
    }

    // The bytes in their order, for the byte-at-a-time paths: on a little-endian machine the
    // words' memory already holds byte k at address k.
    static_assert(std::endian::native == std::endian::little,
                  "the packed layout is read through the words' memory");
    uint8_t* bytes() { return reinterpret_cast<uint8_t*>(words_.data()); }
    const uint8_t* bytes() const { return reinterpret_cast<const uint8_t*>(words_.data()); }

    const std::vector<uint16_t>& words() const { return words_; }
    std::vector<uint16_t>& words() { return words_; }

private:
    std::vector<uint16_t> words_;
};

}  // namespace dovrin
