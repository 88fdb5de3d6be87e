// The members of the cursor, range and attribute command family: one row of a table each, naming the
// operation, the header words prepared for it, the member's success steps and whether a failure gives the
// host's move back to move_vector. One frame runs them all.
#include "editing/command_frames.hpp"

#include "editing/attribute_writers.hpp"
#include "editing/code_edits.hpp"
#include "editing/cursor_edits.hpp"
#include "editing/edit_frame.hpp"
#include "editing/range_edits.hpp"
#include "store/codes.hpp"
#include "store/numeric.hpp"
#include "store/stitch_records.hpp"
#include "store/stitch_runs.hpp"

#include <algorithm>
#include <array>

namespace sc {
namespace {

std::uint16_t selected = 0;

// What a member prepares before its operation.
enum class preparation : std::uint8_t {
    none,
    range_from_cursor, // word 13 := cursor
    code_checks,       // the checks of the code to insert, then word 8 and word 13
    moving_range,      // refuses a range whose moves add up to (0, 0)
};

// What a member does after its operation succeeded.
enum class success : std::uint8_t {
    none,
    reset_points,       // the point list back to its start point
    cursor_to_start,    // cursor := 0, then the reset
    cursor_within_list, // cursor := the stitch count when it lies beyond, then the reset
    cursor_to_selected, // cursor := selected_block, then the reset
};

// The '*' block of the cursor's shape is inserted, replaced or removed as the shape's value and header
// word 38 say; with neither there is nothing to do.
status set_value_block() {
    const auto old_value = value_at_cursor();
    if (!old_value) return old_value.error();
    const bool had = *old_value != 0;
    const bool wants = header().parameter_38 != 0;
    if (had && wants) return replace_value_block();
    if (wants) return insert_value_block();
    if (had) return delete_value_block();
    return ok;
}

struct frame_member {
    status (*operation)() = nullptr;
    preparation prepare = preparation::none;
    success done = success::none;
    bool gives_move_back = false; // move_vector := point-list pair 1 after a failure
};

// Indexed by edit_command.
constexpr frame_member members[] = {
    {add_stitch_at_cursor, preparation::none, success::reset_points, true},
    {move_stitch_keep_next, preparation::none, success::reset_points, true},
    {move_stitch, preparation::none, success::reset_points, true},
    {duplicate_stitch_at_cursor, preparation::none, success::reset_points, false},
    {delete_to_end, preparation::none, success::reset_points, false},
    {delete_code_at_cursor, preparation::range_from_cursor, success::none, false},
    {insert_code_block, preparation::code_checks, success::none, false},
    {set_value_block, preparation::none, success::none, false},
    {set_length_to_end, preparation::range_from_cursor, success::none, false},
    {set_speed_to_end, preparation::range_from_cursor, success::none, false},
    {set_stitch_length, preparation::range_from_cursor, success::none, false},
    {set_stitch_speed, preparation::range_from_cursor, success::none, false},
    {move_sewing_start, preparation::none, success::cursor_to_start, true},
    {range_to_zigzag, preparation::moving_range, success::none, false},
    {range_to_line, preparation::moving_range, success::reset_points, false},
    {range_to_arc, preparation::none, success::reset_points, true},
    {range_to_polyline, preparation::none, success::reset_points, false},
    {range_to_smooth_curve, preparation::none, success::reset_points, false},
    {range_to_feed, preparation::none, success::cursor_within_list, false},
    {move_range, preparation::none, success::cursor_to_selected, true},
    {move_range_with_lines, preparation::none, success::cursor_to_selected, true},
    {set_digital_tension_range, preparation::range_from_cursor, success::none, false},
    {set_pf_height_range, preparation::range_from_cursor, success::none, false},
    {set_pf_power_range, preparation::range_from_cursor, success::none, false},
    {set_pf_stroke_range, preparation::range_from_cursor, success::none, false},
    {set_lomlom_range, preparation::range_from_cursor, success::none, false},
};
static_assert(std::size(members) == static_cast<std::size_t>(edit_command::set_lomlom) + 1);

// The code of record n, or code::none when it cannot be read.
std::uint8_t code_or_none(int n) {
    const auto c = read_stitch_code(n);
    return c ? *c : code::none;
}

// The checks of a function code inserted before the cursor. A record that cannot be read passes a check.
status check_code_to_insert(std::uint16_t kind) {
    const int cursor = header().cursor;
    switch (kind) {
    case code::code_2:
        if (code_or_none(cursor - 1) == code::code_20) return err_code2_after_code20;
        return ok;
    case code::origin_mark: {
        if (has_code6_record()) return err_code6_twice;
        const auto before = find_prev_movement_stitch(cursor);
        if (!before) return ok;
        const auto c = read_stitch_code(*before);
        if (c && !code::is_feed(*c)) return err_code6_not_after_feed;
        return ok;
    }
    case code::code_20:
        if (code_or_none(cursor) == code::code_2) return err_code20_on_code2;
        return ok;
    default: return ok;
    }
}

// A conversion into a zigzag or a line needs a range that goes somewhere.
status check_range_moves() {
    const pattern_header& h = header();
    const auto moved = sum_moves_in_range(h.range_start, h.range_end - 1);
    if (moved && moved->is_zero()) return err_not_found;
    return ok;
}

std::int16_t prepare_and_run(const frame_member& m) {
    pattern_header& h = header();
    switch (m.prepare) {
    case preparation::none: break;
    case preparation::range_from_cursor: h.range_start = h.cursor; break;
    case preparation::code_checks:
        TRY(check_code_to_insert(insert_code_kind()));
        h.function_code = static_cast<std::int16_t>(insert_code_kind());
        h.range_start = h.cursor;
        break;
    case preparation::moving_range: TRY(check_range_moves()); break;
    }
    return m.operation();
}

void give_move_back() {
    const point& given = point_at(1);
    move_vector() = {given.x, given.y};
}

status finish_member(const frame_member& m) {
    pattern_header& h = header();
    switch (m.done) {
    case success::none: return ok;
    case success::reset_points: break;
    case success::cursor_to_start: h.cursor = 0; break;
    case success::cursor_within_list: h.cursor = std::min(h.cursor, h.stitch_count); break;
    case success::cursor_to_selected: h.cursor = static_cast<std::int16_t>(selected); break;
    }
    return append_point({0, 0});
}

// The record at the cursor, when the cursor lies inside the stitch list.
result<std::uint8_t> code_at_cursor() {
    const int cursor = header().cursor;
    if (cursor < 0 || cursor >= header().stitch_count) return err_not_found;
    return read_stitch_code(cursor);
}

} // namespace

command_outputs::command_outputs() : header_(header()) { std::copy_n(bound().points, point_capacity, points_.begin()); }

void command_outputs::restore() const {
    header() = header_;
    std::copy(points_.begin(), points_.end(), bound().points);
}

host_code run_editing_export(edit_command c) {
    const frame_member& m = members[static_cast<std::size_t>(c)];
    return run_with_rollback([&m] { return prepare_and_run(m); },
                             [&m] {
                                 if (m.gives_move_back) give_move_back();
                             },
                             [&m] { return finish_member(m); });
}

std::uint16_t& selected_block() { return selected; }

std::int16_t check_cursor_in_pattern() {
    const pattern_header& h = header();
    return h.cursor < 0 || h.cursor > h.stitch_count ? std::int16_t{host_outside_pattern} : std::int16_t{ok};
}

std::int16_t check_cursor_on_stitch_or_feed() {
    const auto c = code_at_cursor();
    if (!c) return c.code() == err_not_found ? std::int16_t{SC_RESULT_NOT_A_MOVE} : c.code();
    if (!code::is_move(*c)) return SC_RESULT_NOT_A_MOVE;
    header().range_start = header().cursor;
    return ok;
}

std::int16_t check_stitch_or_feed_before_cursor() {
    pattern_header& h = header();
    h.range_start = h.cursor;
    if (h.cursor < 0 || h.cursor > h.stitch_count) return SC_RESULT_NO_MOVE_BEFORE;
    for (int n = h.cursor - 1; n >= 0; --n) {
        const auto c = read_stitch_code(n);
        if (!c) return c.code();
        if (code::is_move(*c)) return ok;
    }
    return SC_RESULT_NO_MOVE_BEFORE;
}

std::int16_t check_cursor_on_code() {
    const auto c = code_at_cursor();
    if (!c) return c.code() == err_not_found ? std::int16_t{host_outside_pattern} : c.code();
    return code::is_move(*c) ? std::int16_t{SC_RESULT_MOVE_NOT_CODE} : std::int16_t{ok};
}

std::int16_t check_cursor_on_stitch() {
    const auto c = code_at_cursor();
    if (!c) return c.code() == err_not_found ? std::int16_t{SC_RESULT_NOT_A_STITCH} : c.code();
    if (*c != code::stitch) return SC_RESULT_NOT_A_STITCH;
    header().range_length = 0;
    return ok;
}

std::int16_t check_and_record_move_vector(std::uint8_t code_byte) {
    const vec move = move_vector();
    if (move.is_zero()) return SC_RESULT_ZERO_MOVE;
    const int length =
        truncate_to_i32(static_cast<double>(hypot_f32(static_cast<float>(move.x), static_cast<float>(move.y))));
    const int limit = (code_byte & code::mask) == code::stitch ? int{limits().max_stitch_length} : feed_move_limit;
    if (length > limit) return SC_RESULT_STITCH_TOO_LONG;
    pattern_header& h = header();
    h.point_count = 1;
    TRY(append_point(move));
    h.point_count = 1;
    return ok;
}

} // namespace sc
