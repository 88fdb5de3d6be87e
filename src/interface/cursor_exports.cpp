// The tdm family: edits at the cursor stitch. Each export begins, points the cursor (word 3) at the range
// start (word 13), checks its header words and the records around the cursor, and runs one command frame,
// which ends the call. A refused check answers its host code at once: no command, no end stage, and the
// pattern as begin rebuilt it; the header words written before the check stay written.
#include "editing/code_edits.hpp"
#include "editing/command_frames.hpp"
#include "editing/edit_frame.hpp"
#include "frame/operation_frame.hpp"
#include "store/codes.hpp"
#include "store/correspondence.hpp"
#include "store/host.hpp"
#include "store/numeric.hpp"
#include "store/stitch_records.hpp"
#include "store/stitch_runs.hpp"

#include <stitchcalc/stitchcalc.h>

#include <cstdint>

using namespace sc;

namespace {

// An internal code handed to the host as it is, where the export answers it unmapped.
constexpr host_code raw(status s) { return static_cast<host_code>(s); }

constexpr host_code host_too_long = SC_RESULT_STITCH_TOO_LONG;
constexpr host_code host_no_move_before = SC_RESULT_NO_MOVE_BEFORE;
constexpr host_code host_no_move_after = SC_RESULT_NO_MOVE_AFTER;

// Begins, points the cursor at the range start and runs the export's checks and command.
template <class Body>
host_code at_cursor(const host_buffers& buffers, Body body) {
    if (const host_code begun = begin_operation(buffers); begun != host_ok) return begun;
    pattern_header& h = *buffers.header;
    h.cursor = h.range_start;
    return body(h);
}

vec host_move() { return {point_at(1).x, point_at(1).y}; }

// Whether the stitch or feed record `e`, given the move (dx, dy), stays within the longest move of its kind.
// The length is taken in single precision and not truncated, so that 200.5 is too long for a feed.
bool within_move_limit(const stitch_entry& e, int dx, int dy) {
    const int limit = e.code() == code::stitch ? limits().max_stitch_length : feed_move_limit;
    return hypot_f32(static_cast<float>(dx), static_cast<float>(dy)) <= static_cast<float>(limit);
}

// The checks of the two needle-point moves. The movement before the cursor takes the move; for tdm1stkot the
// first movement at or after the cursor gives it back, so it must stay short enough too.
host_code check_needle_point_move(pattern_header& h, bool keep_next) {
    const vec m = host_move();
    if (m.is_zero()) return host_zero_move;
    if (const std::int16_t refused = check_stitch_or_feed_before_cursor()) return map_error_code(refused);

    const auto before = find_prev_movement_stitch(h.range_start);
    if (!before) return host_no_move_before;
    const auto moved = read_stitch_record(*before);
    if (!moved) return map_error_code(moved.code());
    if (!within_move_limit(*moved, moved->xy.x + m.x, moved->xy.y + m.y)) return host_too_long;

    if (keep_next) {
        const auto after = find_next_movement_stitch(h.range_start - 1);
        if (!after) return host_no_move_after;
        const auto kept = read_stitch_record(*after);
        if (!kept) return map_error_code(kept.code());
        if (!within_move_limit(*kept, kept->xy.x - m.x, kept->xy.y - m.y)) return host_too_long;
    }
    h.point_count = 1;
    return run_editing_export(keep_next ? edit_command::move_stitch_keep_next : edit_command::move_stitch);
}

// The pitch of header word 6 for new stitch lengths: 52 above the maximum stitch length, 53 below 1.
host_code check_length_pitch(const pattern_header& h) {
    if (limits().max_stitch_length < h.pitch) return host_above_maximum;
    if (h.pitch < 1) return host_below_minimum;
    return host_ok;
}

// The counted forms: word 5 stitches from the cursor, at least one and no more than the pattern has left.
// A count that reaches the end of the list runs the command's to-the-end form.
host_code run_counted(const pattern_header& h, edit_command counted, edit_command to_end) {
    if (h.cursor < 0) return host_outside_pattern;
    const int left = h.stitch_count - h.cursor;
    if (h.range_length > left) return host_above_maximum;
    if (h.range_length < 1) return host_below_minimum;
    return run_editing_export(h.range_length < left ? counted : to_end);
}

} // namespace

// Speed header word 7 for every stitch block from the cursor stitch to the end.
SC_API std::uint16_t SC_CALL tdmallspd(sc_stitch_record* stitches, sc_correspondence_record* owners,
                                       sc_block_record* blocks, sc_point* points, sc_pattern_header* header) {
    return at_cursor({stitches, owners, blocks, points, header}, [](pattern_header&) -> host_code {
        if (const std::int16_t refused = check_cursor_on_stitch()) return map_error_code(refused);
        return run_editing_export(edit_command::set_speed_to_end);
    });
}

// Pitch header word 6 for every stitch block from the cursor stitch to the end.
SC_API std::uint16_t SC_CALL tdmalllen(sc_stitch_record* stitches, sc_correspondence_record* owners,
                                       sc_block_record* blocks, sc_point* points, sc_pattern_header* header) {
    return at_cursor({stitches, owners, blocks, points, header}, [](pattern_header& h) -> host_code {
        if (const std::int16_t refused = check_cursor_on_stitch()) return map_error_code(refused);
        if (const host_code refused = check_length_pitch(h)) return refused;
        return run_editing_export(edit_command::set_length_to_end);
    });
}

// Pitch header word 6 for the stitch blocks of word 5 stitches from the cursor.
SC_API std::uint16_t SC_CALL tdmnstlen(sc_stitch_record* stitches, sc_correspondence_record* owners,
                                       sc_block_record* blocks, sc_point* points, sc_pattern_header* header) {
    return at_cursor({stitches, owners, blocks, points, header}, [](pattern_header& h) -> host_code {
        if (const host_code refused = check_length_pitch(h)) return refused;
        return run_counted(h, edit_command::set_length, edit_command::set_length_to_end);
    });
}

// Speed header word 7 for the stitch blocks of word 5 stitches from the cursor.
SC_API std::uint16_t SC_CALL tdmnstspd(sc_stitch_record* stitches, sc_correspondence_record* owners,
                                       sc_block_record* blocks, sc_point* points, sc_pattern_header* header) {
    return at_cursor({stitches, owners, blocks, points, header}, [](pattern_header& h) -> host_code {
        return run_counted(h, edit_command::set_speed, edit_command::set_speed_to_end);
    });
}

// A copy of the cursor stitch or feed in front of it.
SC_API std::uint16_t SC_CALL tdmsamadd(sc_stitch_record* stitches, sc_correspondence_record* owners,
                                       sc_block_record* blocks, sc_point* points, sc_pattern_header* header) {
    return at_cursor({stitches, owners, blocks, points, header}, [](pattern_header& h) -> host_code {
        if (h.range_start >= h.stitch_count) return host_outside_pattern;
        if (const std::int16_t refused = check_cursor_on_stitch_or_feed()) return map_error_code(refused);
        return run_editing_export(edit_command::duplicate_stitch);
    });
}

// Deletes the pattern from the cursor stitch or feed on.
SC_API std::uint16_t SC_CALL tdmsitdel(sc_stitch_record* stitches, sc_correspondence_record* owners,
                                       sc_block_record* blocks, sc_point* points, sc_pattern_header* header) {
    return at_cursor({stitches, owners, blocks, points, header}, [](pattern_header& h) -> host_code {
        if (h.range_start >= h.stitch_count) return host_outside_pattern;
        if (const std::int16_t refused = check_cursor_on_stitch_or_feed()) return map_error_code(refused);
        return run_editing_export(edit_command::delete_to_end);
    });
}

// A single stitch (a feed before a feed) with the move of point-list pair 1 in front of the cursor record.
SC_API std::uint16_t SC_CALL tdm1stadd(sc_stitch_record* stitches, sc_correspondence_record* owners,
                                       sc_block_record* blocks, sc_point* points, sc_pattern_header* header) {
    return at_cursor({stitches, owners, blocks, points, header}, [](pattern_header& h) -> host_code {
        if (h.range_start >= h.stitch_count) return host_outside_pattern;
        if (const std::int16_t refused = check_cursor_on_stitch_or_feed()) return map_error_code(refused);
        h.point_count = 1;
        move_vector() = host_move();
        const auto at = read_stitch_code(h.range_start);
        if (!at) return map_error_code(at.code());
        if (const std::int16_t refused = check_and_record_move_vector(*at)) return map_error_code(refused);
        return run_editing_export(edit_command::add_stitch);
    });
}

// Function code header word 8 in front of the cursor record.
SC_API std::uint16_t SC_CALL tdmcdeadd(sc_stitch_record* stitches, sc_correspondence_record* owners,
                                       sc_block_record* blocks, sc_point* points, sc_pattern_header* header) {
    return at_cursor({stitches, owners, blocks, points, header}, [](pattern_header& h) -> host_code {
        if (const std::int16_t refused = check_cursor_in_pattern()) return map_error_code(refused);
        // A function code block keeps its code in byte 1 below the class bits: a larger number would make a
        // shape's settings block or, for 0xFF, an end code that cuts the pattern off.
        if (h.function_code < 0) return host_below_minimum;
        if (h.function_code > code::mask) return host_above_maximum;
        insert_code_kind() = static_cast<std::uint16_t>(h.function_code);
        return run_editing_export(edit_command::insert_code);
    });
}

// Deletes the function code at the cursor.
SC_API std::uint16_t SC_CALL tdmcdedel(sc_stitch_record* stitches, sc_correspondence_record* owners,
                                       sc_block_record* blocks, sc_point* points, sc_pattern_header* header) {
    return at_cursor({stitches, owners, blocks, points, header}, [](pattern_header& h) -> host_code {
        if (const std::int16_t refused = check_cursor_on_code()) return map_error_code(refused);
        h.range_start = h.cursor;
        if (!find_block_of_stitch(h.range_start)) return raw(err_not_found);
        return run_editing_export(edit_command::delete_code);
    });
}

// Sets, changes or removes the '*' value of the shape that begins at the cursor stitch. The value the shape
// has is read from its '*' block, never from the stitch list, whose value words regeneration leaves 0.
SC_API std::uint16_t SC_CALL tdmdzdata(sc_stitch_record* stitches, sc_correspondence_record* owners,
                                       sc_block_record* blocks, sc_point* points, sc_pattern_header* header) {
    return at_cursor({stitches, owners, blocks, points, header}, [](pattern_header& h) -> host_code {
        if (h.range_start >= h.stitch_count) return host_outside_pattern;
        if (const std::int16_t refused = check_cursor_on_stitch()) return map_error_code(refused);
        const auto value = value_at_cursor();
        if (!value) return map_error_code(value.code());
        if (*value == 0 && h.parameter_38 == 0) return host_ok;
        return run_editing_export(edit_command::set_value_block);
    });
}

// Moves the start of the section at the first sewn stitch by point-list pair 1.
SC_API std::uint16_t SC_CALL tdmnuistt(sc_stitch_record* stitches, sc_correspondence_record* owners,
                                       sc_block_record* blocks, sc_point* points, sc_pattern_header* header) {
    if (const host_code begun = begin_operation({stitches, owners, blocks, points, header}); begun != host_ok)
        return begun;
    if (const status none = cursor_to_first_sewn_stitch(find_first_stitch_number()); none != ok)
        return map_error_code(none);
    header->point_count = 1;
    return run_editing_export(edit_command::move_sewing_start);
}

// Moves the needle point where the cursor stitch starts by point-list pair 1, with everything after it.
SC_API std::uint16_t SC_CALL tdm1stmov(sc_stitch_record* stitches, sc_correspondence_record* owners,
                                       sc_block_record* blocks, sc_point* points, sc_pattern_header* header) {
    return at_cursor({stitches, owners, blocks, points, header},
                     [](pattern_header& h) -> host_code { return check_needle_point_move(h, false); });
}

// Moves the same needle point while the needle point after it stays.
SC_API std::uint16_t SC_CALL tdm1stkot(sc_stitch_record* stitches, sc_correspondence_record* owners,
                                       sc_block_record* blocks, sc_point* points, sc_pattern_header* header) {
    return at_cursor({stitches, owners, blocks, points, header},
                     [](pattern_header& h) -> host_code { return check_needle_point_move(h, true); });
}
