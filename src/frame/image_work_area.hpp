// The image work area: an 80-byte header followed by room for the zero head record and every block that a
// chain walk can yield. The chain-order rewrite lays the blocks out here from byte 80, the block rollback
// copy takes its first 320000 bytes, and the converters leave the header of the image they build at its
// start for the frame to load as the file header.
#pragma once

#include "store/host.hpp"

#include <cstddef>
#include <cstdint>
#include <span>

namespace sc {

inline constexpr std::size_t image_header_bytes = 80;
inline constexpr std::size_t image_work_records = block_capacity + 2; // the head and what a chain walk yields
inline constexpr std::size_t image_work_bytes = image_header_bytes + image_work_records * sizeof(block_record);

std::span<std::uint8_t, image_work_bytes> image_work_area();
// The records from byte 80 on, where a chain walk writes the head record and the blocks after it.
std::span<block_record, image_work_records> image_work_blocks();

} // namespace sc
