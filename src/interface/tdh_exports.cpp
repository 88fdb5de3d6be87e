// The tdh editing exports: the sewing settings of a section or of the shape at the cursor (offset, multiple
// sewing, back-tacks, zigzag), and the rotation and the mirror images of the pattern. Each export begins,
// checks the header words of its command and runs it; the command ends the call. A refused check answers its
// host code at once: no command, no end stage, and the pattern as begin rebuilt it.
#include "editing/command_frames.hpp"
#include "editing/edit_commands.hpp"
#include "editing/edit_frame.hpp"
#include "editing/mirror.hpp"
#include "editing/pattern_queries.hpp"
#include "frame/operation_frame.hpp"
#include "store/block_codec.hpp"
#include "store/host.hpp"
#include "store/stitch_records.hpp"

#include <stitchcalc/stitchcalc.h>

#include <cstdint>

using namespace sc;

namespace {

constexpr host_code host_single_stitch_shape = SC_RESULT_SINGLE_STITCH_SHAPE;

constexpr int widest_offset = 200;
constexpr int fewest_passes = 2;
constexpr int most_passes = 9;
constexpr int narrowest_zigzag = 2;
constexpr int widest_zigzag = 190;
constexpr int shortest_zigzag_pitch = 2;
constexpr int longest_zigzag_pitch = 100;
constexpr int most_backtack_stitches = 99;
constexpr int smallest_angle = 1; // tenths of a degree
constexpr int largest_angle = 1800;

// Back-tack modes of word 15: 2 puts in a start and an end back-tack, 3 an overlap; either checks the
// overlap count.
constexpr std::int16_t all_backtacks = 2;
constexpr std::int16_t overlap_only = 3;

// Order 1 of mirror_command: a copy sewn backward from the pattern end.
constexpr std::int16_t sewn_backward = 1;
constexpr std::int16_t sewn_forward = 0;

// Begins and runs the export's checks and command on the header.
template <class Body>
host_code after_begin(const host_buffers& buffers, Body body) {
    if (const host_code begun = begin_operation(buffers); begun != host_ok) return begun;
    return body(*buffers.header);
}

// 53 below `low`, 52 above `high`.
host_code check_between(int value, int low, int high) {
    if (value < low) return host_below_minimum;
    if (value > high) return host_above_maximum;
    return host_ok;
}

host_code check_offset_distance(const pattern_header& h) { return check_between(h.offset_distance, 0, widest_offset); }

// The distance between passes, then their number.
host_code check_passes(const pattern_header& h) {
    if (const host_code refused = check_offset_distance(h)) return refused;
    return check_between(h.repeat_count, fewest_passes, most_passes);
}

// The cursor on a stitch of the pattern: 127 outside it, else the code of check_cursor_on_stitch.
host_code check_cursor_stitch(const pattern_header& h) {
    if (h.cursor < 0 || h.cursor >= h.stitch_count) return host_outside_pattern;
    return map_error_code(check_cursor_on_stitch());
}

// The shape settings need a shape of more than one stitch at the cursor; its block is handed to the command.
host_code select_shape_at_cursor(const pattern_header& h) {
    if (const host_code refused = check_cursor_stitch(h)) return refused;
    const auto block = find_block_of_stitch(h.cursor);
    if (!block) return map_error_code(block.code());
    selected_block() = *block;
    const decoded_block d = decoded_block_at(*block);
    if (d.is_stitch() && d.kind == static_cast<std::uint8_t>(shape_kind::single_stitch))
        return host_single_stitch_shape;
    return host_ok;
}

block_no section_trailer(const pattern_header& h) { return static_cast<block_no>(h.section_block); }

} // namespace

// The offset width of the section whose trailer word 16 names.
SC_API std::uint16_t SC_CALL tdhoffset(sc_stitch_record* stitches, sc_correspondence_record* owners,
                                       sc_block_record* blocks, sc_point* points, sc_pattern_header* header) {
    return after_begin({stitches, owners, blocks, points, header}, [](pattern_header& h) -> host_code {
        if (const host_code refused = check_offset_distance(h)) return refused;
        return set_offset_command(section_trailer(h), h.offset_distance, static_cast<std::uint16_t>(h.direction));
    });
}

// The multiple sewing of the section whose trailer word 16 names.
SC_API std::uint16_t SC_CALL tdh_tajyu(sc_stitch_record* stitches, sc_correspondence_record* owners,
                                       sc_block_record* blocks, sc_point* points, sc_pattern_header* header) {
    return after_begin({stitches, owners, blocks, points, header}, [](pattern_header& h) -> host_code {
        if (const host_code refused = check_passes(h)) return refused;
        return set_multiple_command(section_trailer(h), static_cast<std::uint16_t>(h.operation_mode),
                                    static_cast<std::uint16_t>(h.end_backtack_stroke), h.offset_distance,
                                    static_cast<std::uint16_t>(h.direction), static_cast<std::uint8_t>(h.repeat_count));
    });
}

// The section of the shape at the cursor.
SC_API std::uint16_t SC_CALL tdh_tjyarns(sc_stitch_record* stitches, sc_correspondence_record* owners,
                                         sc_block_record* blocks, sc_point* points, sc_pattern_header* header) {
    return after_begin({stitches, owners, blocks, points, header}, [](pattern_header& h) -> host_code {
        if (const host_code refused = select_shape_at_cursor(h)) return refused;
        if (h.operation_mode != 0)
            if (const host_code refused = check_passes(h)) return refused;
        return set_section_command();
    });
}

// The zigzag of the shape at the cursor.
SC_API std::uint16_t SC_CALL tdhzigzag(sc_stitch_record* stitches, sc_correspondence_record* owners,
                                       sc_block_record* blocks, sc_point* points, sc_pattern_header* header) {
    return after_begin({stitches, owners, blocks, points, header}, [](pattern_header& h) -> host_code {
        if (const host_code refused = select_shape_at_cursor(h)) return refused;
        if (h.operation_mode != 0) {
            if (h.zigzag_width < narrowest_zigzag || h.pitch < shortest_zigzag_pitch) return host_below_minimum;
            if (h.zigzag_width > widest_zigzag || h.pitch > longest_zigzag_pitch) return host_above_maximum;
        }
        h.range_length = h.operation_mode;
        return set_zigzag_command();
    });
}

// The back-tacks of the seam at the cursor.
SC_API std::uint16_t SC_CALL tdhtomeni(sc_stitch_record* stitches, sc_correspondence_record* owners,
                                       sc_block_record* blocks, sc_point* points, sc_pattern_header* header) {
    return after_begin({stitches, owners, blocks, points, header}, [](pattern_header& h) -> host_code {
        if (const host_code refused = check_cursor_stitch(h)) return refused;
        // The search narrows the seam in words 13 and 14 as it goes; the host sees where it stopped.
        stitch_range seam{h.range_start, h.range_end};
        const std::int16_t found = find_seam_at_cursor(seam);
        h.range_start = static_cast<std::int16_t>(seam.first);
        h.range_end = static_cast<std::int16_t>(seam.last);
        if (found != ok) return map_error_code(found);

        if (h.operation_mode == all_backtacks) {
            if (h.start_backtack_count < 0 || h.end_backtack_count < 0) return host_below_minimum;
            if (h.start_backtack_count > most_backtack_stitches || h.end_backtack_count > most_backtack_stitches)
                return host_above_maximum;
        }
        if (h.operation_mode == all_backtacks || h.operation_mode == overlap_only)
            if (const host_code refused = check_between(h.overlap_count, 0, most_backtack_stitches)) return refused;
        if (h.start_backtack_count == 0) h.start_backtack_stroke = 0;
        if (h.end_backtack_count == 0) h.end_backtack_stroke = 0;
        if (h.overlap_count == 0) h.overlap_stroke = 0;
        return set_backtacks_command();
    });
}

// Turns the shapes of the pattern about words 23 and 24, its lead-in staying in place.
SC_API std::uint16_t SC_CALL tdhrotate(sc_stitch_record* stitches, sc_correspondence_record* owners,
                                       sc_block_record* blocks, sc_point* points, sc_pattern_header* header) {
    return after_begin({stitches, owners, blocks, points, header}, [](pattern_header& h) -> host_code {
        if (const host_code refused = check_between(h.angle, smallest_angle, largest_angle)) return refused;
        transform_centre() = {h.centre_x, h.centre_y};
        // The end stage's rebuild resets them; the host keeps the turn it asked for.
        const std::int16_t angle = h.angle;
        const std::int16_t direction = h.direction;
        const host_code turned = rotate_pattern_command();
        h.angle = angle;
        h.direction = direction;
        return turned;
    });
}

// The mirror image of the pattern in mode word 15; a copy of modes 13 to 15 is sewn backward.
SC_API std::uint16_t SC_CALL tdhtainno(sc_stitch_record* stitches, sc_correspondence_record* owners,
                                       sc_block_record* blocks, sc_point* points, sc_pattern_header* header) {
    return after_begin({stitches, owners, blocks, points, header}, [](pattern_header& h) {
        return mirror_command(static_cast<std::uint16_t>(h.operation_mode), sewn_backward);
    });
}

// A mirrored copy sewn forward behind the pattern: across the axis or through the start that word 15 names.
SC_API std::uint16_t SC_CALL tdhtaiari(sc_stitch_record* stitches, sc_correspondence_record* owners,
                                       sc_block_record* blocks, sc_point* points, sc_pattern_header* header) {
    return after_begin({stitches, owners, blocks, points, header}, [](pattern_header& h) {
        std::uint16_t mode = mirror_mode::copy_across_vertical;
        if (h.operation_mode == mirror_mode::across_horizontal) mode = mirror_mode::copy_across_horizontal;
        if (h.operation_mode == mirror_mode::through_start) mode = mirror_mode::copy_through_start;
        return mirror_command(mode, sewn_forward);
    });
}
