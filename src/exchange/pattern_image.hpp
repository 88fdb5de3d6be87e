// The pattern image: the form in which a converted pattern goes back to the host. An 80-byte header that
// describes the pattern, then its blocks, its correspondence table and its stitch list, back to back:
//
//     0        80                 80 + 16 b            80 + 16 b + 4 s        80 + 16 b + 20 s
//     | header | b blocks         | s owner records    | s stitch records     |
//
// with b the block count (header word 1, slot 0 included) and s the stitch count. The pattern file has the
// same header.
#pragma once

#include "frame/file_header.hpp"
#include "frame/image_work_area.hpp"
#include "store/host.hpp"

#include <cstddef>
#include <cstdint>

namespace sc {

// The largest image: every block and every stitch of a full pattern. A host's image buffer holds this much.
inline constexpr std::size_t image_buffer_size =
    image_header_bytes + block_capacity * sizeof(block_record) +
    stitch_capacity * (sizeof(correspondence_record) + sizeof(stitch_record));
static_assert(image_buffer_size == SC_IMAGE_CAPACITY);

// Byte 13 of every image the library builds.
inline constexpr std::uint8_t image_marker = 0x60;

// Little-endian like every host buffer. Fields that the library leaves zero are named for their bytes.
struct image_header {
    std::uint8_t identification[4];
    std::uint32_t block_bytes;  // header word 1 x 16
    std::uint32_t stitch_bytes; // stitch count x 16
    std::uint8_t stream_byte_6;
    std::uint8_t marker; // image_marker
    std::uint8_t zero_14_15[2];
    std::uint32_t stream_values[4];
    char version[8];                // "0_01_00_"
    std::uint16_t last_origin_mark; // the last stitch record of code byte 6, or 0
    std::uint16_t stream_word_42;
    std::uint16_t stitch_count;
    std::uint16_t needle_drops;   // stitch records of code byte 7, or of code 1 with any speed bits
    std::uint16_t longest_stitch; // the longest of those stitches, truncated
    std::uint8_t zero_50_51[2];
    // The box of the needle's path, always holding the origin.
    std::int16_t max_x;
    std::int16_t min_x;
    std::int16_t max_y;
    std::int16_t min_y;
    char tag[4]; // "DLLQ"
    std::uint8_t stream_bytes_32_39[8];
    std::uint8_t zero_72_79[8];
};
static_assert(sizeof(image_header) == image_header_bytes);
static_assert(offsetof(image_header, block_bytes) == file_header_at::block_bytes);
static_assert(offsetof(image_header, stitch_bytes) == file_header_at::stitch_bytes);
static_assert(offsetof(image_header, stream_values) == file_header_at::kept_values);
static_assert(offsetof(image_header, version) == 32);
static_assert(offsetof(image_header, last_origin_mark) == 40);
static_assert(offsetof(image_header, max_x) == 52);
static_assert(offsetof(image_header, tag) == file_header_at::tag);
static_assert(offsetof(image_header, stream_bytes_32_39) == 64);

// The host's struct of the same header lies on this one byte for byte.
static_assert(sizeof(sc_image_header) == sizeof(image_header));
static_assert(offsetof(sc_image_header, block_bytes) == offsetof(image_header, block_bytes));
static_assert(offsetof(sc_image_header, stitch_bytes) == offsetof(image_header, stitch_bytes));
static_assert(offsetof(sc_image_header, stream_byte_6) == offsetof(image_header, stream_byte_6));
static_assert(offsetof(sc_image_header, marker) == offsetof(image_header, marker));
static_assert(offsetof(sc_image_header, stream_values) == offsetof(image_header, stream_values));
static_assert(offsetof(sc_image_header, version) == offsetof(image_header, version));
static_assert(offsetof(sc_image_header, last_origin_mark) == offsetof(image_header, last_origin_mark));
static_assert(offsetof(sc_image_header, stream_word_42) == offsetof(image_header, stream_word_42));
static_assert(offsetof(sc_image_header, stitch_count) == offsetof(image_header, stitch_count));
static_assert(offsetof(sc_image_header, needle_drops) == offsetof(image_header, needle_drops));
static_assert(offsetof(sc_image_header, longest_stitch) == offsetof(image_header, longest_stitch));
static_assert(offsetof(sc_image_header, max_x) == offsetof(image_header, max_x));
static_assert(offsetof(sc_image_header, min_x) == offsetof(image_header, min_x));
static_assert(offsetof(sc_image_header, max_y) == offsetof(image_header, max_y));
static_assert(offsetof(sc_image_header, min_y) == offsetof(image_header, min_y));
static_assert(offsetof(sc_image_header, tag) == offsetof(image_header, tag));
static_assert(offsetof(sc_image_header, stream_bytes_32_39) == offsetof(image_header, stream_bytes_32_39));
static_assert(offsetof(sc_image_header, zero_72_79) == offsetof(image_header, zero_72_79));

// The fields that describe the bound pattern: its sizes, the marker, the version text and the tag, and
// the summary of its stitch list (bytes 40-41 and 44-59). The fields that come from a stream stay as they
// are.
void fill_image_header(image_header& h);

// Writes the image of the bound pattern, headed by `h`, into `out`, which must hold image_buffer_size
// bytes; answers its length, 80 + 16 x header word 1 + 20 x the stitch count.
std::uint32_t write_pattern_image(const image_header& h, std::uint8_t* out);

} // namespace sc
