// The file header copy and the image stitch count. The header is written field by field at its byte
// offsets, little-endian, as the image and the file store it.
#include "frame/file_header.hpp"

#include "store/host.hpp"

#include <algorithm>
#include <array>

namespace sc {
namespace {

std::array<std::uint8_t, image_header_bytes> file_header;
std::int16_t stitch_count_of_image;

constexpr std::array<std::uint8_t, 4> image_tag{'D', 'L', 'L', 'Q'};
constexpr std::uint32_t record_bytes = 16;
constexpr std::uint32_t correspondence_bytes = 4;

void put_u32(std::size_t at, std::uint32_t v) {
    for (std::size_t i = 0; i < 4; ++i) file_header[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Sizes are kept in 32 bits as the header stores them; a negative count keeps its bit pattern.
std::uint32_t bytes_of(std::int16_t count, std::uint32_t size) {
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(count)) * size;
}

} // namespace

std::span<std::uint8_t, image_header_bytes> pattern_file_header() { return file_header; }

void load_file_header(std::span<const std::uint8_t, image_header_bytes> bytes) {
    std::copy(bytes.begin(), bytes.end(), file_header.begin());
}

void set_file_header_sizes(std::int16_t stitches, std::int16_t blocks) {
    put_u32(file_header_at::stitch_bytes, bytes_of(stitches, record_bytes));
    put_u32(file_header_at::block_bytes, bytes_of(blocks, record_bytes));
}

void write_image_tag() { std::copy(image_tag.begin(), image_tag.end(), file_header.begin() + file_header_at::tag); }

std::int16_t image_stitch_count() { return stitch_count_of_image; }
void set_image_stitch_count(std::int16_t count) { stitch_count_of_image = count; }

std::uint32_t get_image_size() {
    const std::int16_t blocks = header().block_count;
    std::uint32_t size = static_cast<std::uint32_t>(image_header_bytes) +
                         bytes_of(stitch_count_of_image, record_bytes) + bytes_of(blocks, record_bytes);
    if (blocks != 0) size += bytes_of(stitch_count_of_image, correspondence_bytes);
    return size;
}

} // namespace sc
