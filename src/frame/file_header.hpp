// The library's copy of the 80-byte header that heads a pattern image and a pattern file, and the stitch
// count that image and file describe. A build writes the sizes here; the exchange code loads, stamps and
// writes the header out.
#pragma once

#include "frame/image_work_area.hpp"

#include <cstdint>
#include <span>

namespace sc {

// Byte offsets in the header.
namespace file_header_at {
inline constexpr std::size_t block_bytes = 4;  // u32: blocks x 16
inline constexpr std::size_t stitch_bytes = 8; // u32: stitches x 16
inline constexpr std::size_t kept_values = 16; // four u32 from the stream, which a build leaves as loaded
inline constexpr std::size_t tag = 60;         // four bytes, the image tag
} // namespace file_header_at

std::span<std::uint8_t, image_header_bytes> pattern_file_header();
void load_file_header(std::span<const std::uint8_t, image_header_bytes> bytes);
void set_file_header_sizes(std::int16_t stitches, std::int16_t blocks);
void write_image_tag();

// The stitch count of the current image; 0 when a build failed.
std::int16_t image_stitch_count();
void set_image_stitch_count(std::int16_t count);

// Bytes of the image: its header, the stitch list, the blocks and, when there are blocks, the
// correspondence table.
std::uint32_t get_image_size();

} // namespace sc
