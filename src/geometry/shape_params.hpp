// The shape-sewing parameter record: regeneration fills one per shape and hands it to the shape's handler.
#pragma once

#include "store/host.hpp"

#include <cstdint>

namespace sc {

// The flags word of a shape.
namespace shape_flag {
inline constexpr std::uint16_t joined = 0x01; // passes of a multiple section joined by stitches
inline constexpr std::uint16_t feed_line = 0x02;
inline constexpr std::uint16_t overlap = 0x04;
inline constexpr std::uint16_t backtack = 0x08; // a start or end back-tack
inline constexpr std::uint16_t zigzag = 0x10;
inline constexpr std::uint16_t offset = 0x20;
inline constexpr std::uint16_t multiple = 0x40; // every pass in the same direction
inline constexpr std::uint16_t back_and_forth = 0x80;
inline constexpr std::uint16_t mode_mask = feed_line | offset | multiple | back_and_forth;
} // namespace shape_flag

struct stParaQU {
    std::uint16_t shape_flags = 0;
    std::uint16_t type = 0; // speed bits of the shape's stitches; records are written with code type + 1
    std::uint16_t pitch = 0;
    std::int16_t offset_width = 0; // negative: the other side
    std::uint16_t passes = 1;
    std::uint16_t zigzag_pitch = 0;
    std::uint16_t zigzag_width = 0;
    std::uint16_t zigzag_type = 0; // 0, 1 one-sided; 2, 3 centred
    std::uint16_t start_count = 0;
    std::uint16_t end_count = 0;
    std::uint16_t start_strokes = 0; // 0 to 4
    std::uint16_t end_strokes = 0;
    std::uint16_t overlap_count = 0;
    std::uint16_t overlap_strokes = 0; // overlap mode 0 to 4
    std::uint16_t point_count = 0;     // points in the point list, the start point included
    const quality_data* quality = nullptr;
};

} // namespace sc
