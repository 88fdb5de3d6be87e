// The tbm family: a range of stitches, range_start up to range_end (exclusive), becomes another shape or moves.
// Each export begins, checks its header words, the records at the range's ends and the points the host
// entered, and runs one command frame, which ends the call. A refused check answers its host code at once:
// no command, no end stage, and the pattern as begin rebuilt it; the header words written before the check
// stay written.
#include "editing/command_frames.hpp"
#include "frame/operation_frame.hpp"
#include "store/codes.hpp"
#include "store/host.hpp"
#include "store/stitch_records.hpp"

#include <stitchcalc/stitchcalc.h>

#include <cstdint>

using namespace sc;

namespace {

constexpr host_code host_pitch_too_short = SC_RESULT_STITCH_TOO_SHORT;
constexpr host_code host_pitch_too_long = SC_RESULT_STITCH_TOO_LONG;
constexpr host_code host_point_list_full = SC_RESULT_POINT_LIST_FULL;
constexpr host_code host_not_a_move = SC_RESULT_NOT_A_MOVE;
constexpr host_code host_no_move_at_end = SC_RESULT_NO_MOVE_BEFORE;

constexpr int widest_zigzag = 190;
constexpr int longest_zigzag_pitch = 100;
constexpr int narrowest_zigzag = 2;
constexpr int shortest_zigzag_pitch = 2;
constexpr int point_pairs = point_capacity; // the point list, its start point included

// The code of stitch record n of the pattern; code::none for a number outside 0 .. count - 1, so that a
// range end beyond the list is never taken for a stitch left over from an earlier list.
std::uint8_t code_at(int n) {
    if (n < 0 || n >= header().stitch_count) return code::none;
    const auto c = read_stitch_code(n);
    return c ? *c : code::none;
}

// 58 for a pitch below 1, 59 for one above the maximum stitch length.
host_code check_pitch(const pattern_header& h) {
    if (h.pitch < 1) return host_pitch_too_short;
    if (limits().max_stitch_length < h.pitch) return host_pitch_too_long;
    return host_ok;
}

// The conversions need a stitch of the pattern at both ends of a range that is not empty: 124 for either
// end, 122 for an end not after the start, in that order.
host_code check_stitch_range(const pattern_header& h) {
    if (code_at(h.range_start) != code::stitch) return host_not_a_stitch;
    if (h.range_end <= h.range_start) return host_range_reversed;
    if (code_at(h.range_end - 1) != code::stitch) return host_not_a_stitch;
    return host_ok;
}

// 123 when any of the points the host entered, pairs 1 .. word 4 - 1, is (0, 0).
host_code check_points(const pattern_header& h) {
    for (int k = 1; k < h.point_count; ++k)
        if (point_at(k).x == 0 && point_at(k).y == 0) return host_zero_move;
    return host_ok;
}

host_code check_move_vector() { return point_at(1).x == 0 && point_at(1).y == 0 ? host_zero_move : host_ok; }

// The host counts the points of a new shape without the start point; the raised count stays in the header
// whatever a later check answers.
host_code count_start_point(pattern_header& h) {
    const int raised = h.point_count + 1;
    h.point_count = static_cast<std::int16_t>(raised);
    return raised > point_pairs ? host_point_list_full : host_ok;
}

// Begins and runs the export's checks and command on the header.
template <class Body>
host_code on_range(const host_buffers& buffers, Body body) {
    if (const host_code begun = begin_operation(buffers); begun != host_ok) return begun;
    return body(*buffers.header);
}

// The curves and polylines through the host's points.
host_code convert_through_points(const host_buffers& buffers, edit_command c) {
    return on_range(buffers, [c](pattern_header& h) -> host_code {
        if (const host_code refused = count_start_point(h)) return refused;
        h.cursor = h.range_start;
        if (const host_code refused = check_pitch(h)) return refused;
        if (const host_code refused = check_stitch_range(h)) return refused;
        if (const host_code refused = check_points(h)) return refused;
        return run_editing_export(c);
    });
}

// The two moves accept a stitch or a feed at either end of the range. The end record is read only inside
// the pattern, so a range that ends on the end code or beyond the list has no move at its end (126).
host_code move_range_by_point(const host_buffers& buffers, edit_command c) {
    return on_range(buffers, [c](pattern_header& h) -> host_code {
        h.cursor = h.range_start;
        if (!code::is_move(code_at(h.range_start))) return host_not_a_move;
        if (h.range_end <= h.range_start) return host_range_reversed;
        if (!code::is_move(code_at(h.range_end - 1))) return host_no_move_at_end;
        if (const host_code refused = check_pitch(h)) return refused;
        h.point_count = 1;
        if (const host_code refused = check_move_vector()) return refused;
        return run_editing_export(c);
    });
}

} // namespace

// The range becomes one zigzag line.
SC_API std::uint16_t SC_CALL tbmblmzig(sc_stitch_record* stitches, sc_correspondence_record* owners,
                                       sc_block_record* blocks, sc_point* points, sc_pattern_header* header) {
    return on_range({stitches, owners, blocks, points, header}, [](pattern_header& h) -> host_code {
        h.cursor = h.range_start;
        if (h.zigzag_width < narrowest_zigzag || h.pitch < shortest_zigzag_pitch) return host_below_minimum;
        if (h.zigzag_width > widest_zigzag || h.pitch > longest_zigzag_pitch) return host_above_maximum;
        if (const host_code refused = check_stitch_range(h)) return refused;
        return run_editing_export(edit_command::range_to_zigzag);
    });
}

// The range becomes a smooth curve through the host's points.
SC_API std::uint16_t SC_CALL tbmblmspl(sc_stitch_record* stitches, sc_correspondence_record* owners,
                                       sc_block_record* blocks, sc_point* points, sc_pattern_header* header) {
    return convert_through_points({stitches, owners, blocks, points, header}, edit_command::range_to_smooth_curve);
}

// The range becomes a polyline through the host's points.
SC_API std::uint16_t SC_CALL tbmblmbat(sc_stitch_record* stitches, sc_correspondence_record* owners,
                                       sc_block_record* blocks, sc_point* points, sc_pattern_header* header) {
    return convert_through_points({stitches, owners, blocks, points, header}, edit_command::range_to_polyline);
}

// The range becomes an arc through point-list pair 1.
SC_API std::uint16_t SC_CALL tbmblmarc(sc_stitch_record* stitches, sc_correspondence_record* owners,
                                       sc_block_record* blocks, sc_point* points, sc_pattern_header* header) {
    return on_range({stitches, owners, blocks, points, header}, [](pattern_header& h) -> host_code {
        h.cursor = h.range_start;
        if (const host_code refused = check_pitch(h)) return refused;
        if (const host_code refused = check_stitch_range(h)) return refused;
        h.point_count = 1;
        if (const host_code refused = check_move_vector()) return refused;
        return run_editing_export(edit_command::range_to_arc);
    });
}

// The range becomes one straight line.
SC_API std::uint16_t SC_CALL tbmblmp_p(sc_stitch_record* stitches, sc_correspondence_record* owners,
                                       sc_block_record* blocks, sc_point* points, sc_pattern_header* header) {
    return on_range({stitches, owners, blocks, points, header}, [](pattern_header& h) -> host_code {
        h.cursor = h.range_start;
        if (const host_code refused = check_pitch(h)) return refused;
        if (const host_code refused = check_stitch_range(h)) return refused;
        return run_editing_export(edit_command::range_to_line);
    });
}

// The range becomes feeds through the host's points. Its ends may be anything inside the pattern.
SC_API std::uint16_t SC_CALL tbmblmfed(sc_stitch_record* stitches, sc_correspondence_record* owners,
                                       sc_block_record* blocks, sc_point* points, sc_pattern_header* header) {
    return on_range({stitches, owners, blocks, points, header}, [](pattern_header& h) -> host_code {
        if (const host_code refused = count_start_point(h)) return refused;
        h.cursor = h.range_start;
        if (h.range_start < 0 || h.range_start >= h.stitch_count) return host_outside_pattern;
        if (h.range_end <= h.range_start) return host_range_reversed;
        if (h.range_end > h.stitch_count) return host_outside_pattern;
        if (const host_code refused = check_points(h)) return refused;
        return run_editing_export(edit_command::range_to_feed);
    });
}

// Moves the range by point-list pair 1, the pattern around it staying in place.
SC_API std::uint16_t SC_CALL tbmblimov(sc_stitch_record* stitches, sc_correspondence_record* owners,
                                       sc_block_record* blocks, sc_point* points, sc_pattern_header* header) {
    return move_range_by_point({stitches, owners, blocks, points, header}, edit_command::move_range);
}

// Moves the range by point-list pair 1 with a straight line to it and one back after it.
SC_API std::uint16_t SC_CALL tbmblikot(sc_stitch_record* stitches, sc_correspondence_record* owners,
                                       sc_block_record* blocks, sc_point* points, sc_pattern_header* header) {
    return move_range_by_point({stitches, owners, blocks, points, header}, edit_command::move_range_with_lines);
}
