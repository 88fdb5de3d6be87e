// The tkx editing exports: range edits, joins and the transforms of the whole pattern. Each export begins,
// writes the header words it is said to write, checks the words that parameterise its command and runs that
// command, which ends the call. A refused check answers its host code at once: no command, no end stage, and
// the pattern as begin rebuilt it. A position is refused when negative before any record is read.
#include "editing/command_frames.hpp"
#include "editing/edit_commands.hpp"
#include "editing/edit_frame.hpp"
#include "editing/line_type.hpp"
#include "editing/transforms.hpp"
#include "frame/operation_frame.hpp"
#include "frame/rollback.hpp"
#include "sewing/regeneration.hpp"
#include "sewing/stitch_searches.hpp"
#include "store/codes.hpp"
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

constexpr int smallest_angle = 1; // tenths of a degree
constexpr int largest_angle = 1800;
constexpr int smallest_factor = 100; // per mille
constexpr int largest_factor = 10000;

// Where tkx_1stadd lets its feed take the move off again before the new stitch, not after it.
constexpr std::int16_t compensate_before = 1;

// Begins and runs the export's checks and command on the header.
template <class Body>
host_code after_begin(const host_buffers& buffers, Body body) {
    if (const host_code begun = begin_operation(buffers); begun != host_ok) return begun;
    return body(*buffers.header);
}

bool inside_pattern(int n) { return n >= 0 && n < header().stitch_count; }
// A position that may also stand on the end of the stitch list.
bool inside_or_at_end(int n) { return n >= 0 && n <= header().stitch_count; }

vec pair_at(int k) { return {point_at(k).x, point_at(k).y}; }
void set_pair(int k, vec v) { point_at(k) = {v.x, v.y}; }

// The stitch-count form of a range end: an end at the count is the last record, and stays written.
void clip_range_end(pattern_header& h) {
    if (h.range_end == h.stitch_count) h.range_end = static_cast<std::int16_t>(h.stitch_count - 1);
}

// The needle position at the pattern end.
result<vec> pattern_end() { return sum_moves_in_range(0, header().stitch_count - 1); }

// 53 for an angle below one tenth of a degree, 52 for one beyond a half turn.
host_code check_angle(const pattern_header& h) {
    if (h.angle < smallest_angle) return host_below_minimum;
    if (h.angle > largest_angle) return host_above_maximum;
    return host_ok;
}

// What a transform reports in pairs 1 and 2, read from the header before its command, which resets them.
struct transform_request {
    pattern_turn angle;
    std::int16_t scale_x = 0;
    std::int16_t scale_y = 0;
    vec centre;
    vec end_before;

    static result<transform_request> read() {
        const pattern_header& h = header();
        const auto end = pattern_end();
        if (!end) return end.error();
        return transform_request{
            {h.angle, static_cast<std::uint16_t>(h.direction)}, h.scale_x, h.scale_y, {h.centre_x, h.centre_y}, *end};
    }
};

// Pair 1 := where the pattern start went, pair 2 := `end_moved`; -38 unmapped, and neither written, when
// either leaves 16 bits.
host_code report_transform(const result<vec>& start, const result<vec>& end_moved) {
    if (!start) return raw(start.code());
    if (!end_moved) return raw(end_moved.code());
    set_pair(1, *start);
    set_pair(2, *end_moved);
    return host_ok;
}

// Runs a transform command and then `report`, which writes the points it answers. A report that fails
// gives back the pattern, the header and the point list as the command found them: the transformed
// pattern must not stay behind a failure. The command's own save of the pattern still holds it then, for
// nothing saves over it once the command has ended.
template <class Command, class Report>
host_code transform_and_report(Command command, Report report) {
    const command_outputs found;
    const vec centre = transform_centre();
    if (const host_code done = command(); done != host_ok) return done;
    const host_code reported = report();
    if (reported != host_ok) {
        restore_whole_pattern();
        found.restore();
        transform_centre() = centre;
    }
    return reported;
}

// The scale exports share everything but the stitch-count or pitch mode of word 15, written first.
host_code scale(pattern_header& h) {
    if (h.scale_x < smallest_factor || h.scale_y < smallest_factor) return host_below_minimum;
    if (h.scale_x > largest_factor || h.scale_y > largest_factor) return host_above_maximum;
    const auto request = transform_request::read();
    if (!request) return map_error_code(request.code());
    return transform_and_report(scale_pattern_command, [&request] {
        const auto start = scale_point({}, request->scale_x, request->scale_y, request->centre);
        const auto end_after = pattern_end();
        if (!end_after) return map_error_code(end_after.code());
        result<vec> end_moved = err_coordinate_overflow;
        if (start) {
            end_moved = exact_vec(end_after->x - request->end_before.x + start->x,
                                  end_after->y - request->end_before.y + start->y);
        }
        return report_transform(start, end_moved);
    });
}

// The joins: a position word of the pattern, or the end of the stitch list.
host_code join(pattern_header& h, std::int16_t position, host_code (*command)(vec)) {
    h.cursor = position;
    if (!inside_or_at_end(position)) return host_outside_pattern;
    const vec move = pair_at(1);
    if (move.is_zero()) return host_ok;
    return command(move);
}

// Where tkx_1stadd puts its stitch when the feed before it takes the move off again: behind the stitch or
// feed that the range start follows. Answers false when there is none, which leaves nothing to add.
result<bool> move_start_behind_previous_move(pattern_header& h) {
    const auto feed = find_next_feed_stitch(h.range_start);
    if (!feed) return feed.error();
    const auto stitch = find_next_stitch_with_code(h.range_start, code::stitch);
    if (!stitch) return stitch.error();
    if (*feed == no_stitch && *stitch == no_stitch) return true;
    const auto previous = find_prev_movement_stitch(h.range_start + 1);
    if (!previous) {
        h.range_start = 0;
        return false;
    }
    h.range_start = static_cast<std::int16_t>(h.range_start > *previous ? *previous + 1 : *previous);
    return true;
}

// An edit frame with no edit in it, closed with or without the return feed.
status close_edit(std::int16_t closing) {
    const edit_frame_state frame = begin_edit();
    const status s = finish_edit(ok, closing);
    end_edit(s, frame);
    return s;
}

// The end stage alone, undone when it fails.
host_code end_unchanged() {
    return run_with_rollback([] { return status{ok}; }, [] {}, [] { return status{ok}; });
}

// When the move is taken off after the new stitch (word 39 not 1), a start on a function code moves on to
// the next stitch or feed.
void move_start_onto_move(pattern_header& h) {
    const auto at = read_stitch_code(h.range_start);
    if (at && code::is_move(*at)) return;
    const auto next = find_next_movement_stitch(h.range_start);
    if (next) h.range_start = static_cast<std::int16_t>(*next);
}

} // namespace

// One stitch or feed of point-list pair 1 in front of the range start.
SC_API std::uint16_t SC_CALL tkx_1stadd(sc_stitch_record* stitches, sc_correspondence_record* owners,
                                        sc_block_record* blocks, sc_point* points, sc_pattern_header* header) {
    return after_begin({stitches, owners, blocks, points, header}, [](pattern_header& h) -> host_code {
        // The zero move is checked second and wins.
        host_code refused = inside_pattern(h.range_start) ? host_ok : host_outside_pattern;
        if (pair_at(1).is_zero()) refused = host_zero_move;
        if (refused != host_ok) return refused;

        bool adds = true;
        if (h.parameter_39 == compensate_before) {
            const auto moved = move_start_behind_previous_move(h);
            if (!moved) return map_error_code(moved.code());
            adds = *moved;
            set_pair(1, -pair_at(1));
        } else {
            move_start_onto_move(h);
        }
        if (!adds) return end_unchanged();
        h.cursor = h.range_start;
        h.point_count = 1;
        return add_one_stitch_command();
    });
}

// Deletes word-5 stitches from the range start.
SC_API std::uint16_t SC_CALL tkx_stdel(sc_stitch_record* stitches, sc_correspondence_record* owners,
                                       sc_block_record* blocks, sc_point* points, sc_pattern_header* header) {
    return after_begin({stitches, owners, blocks, points, header}, [](pattern_header& h) -> host_code {
        h.cursor = h.range_start;
        if (!inside_pattern(h.range_start)) return host_outside_pattern;
        if (h.range_length > h.stitch_count - h.range_start) return host_above_maximum;
        if (h.range_length < 1) return host_below_minimum;
        return delete_stitches_command();
    });
}

// The range gives way to the host's blocks.
SC_API std::uint16_t SC_CALL tkx_kukan_mod(sc_stitch_record* stitches, sc_correspondence_record* owners,
                                           sc_block_record* blocks, sc_point* points, sc_pattern_header* header,
                                           const sc_block_record* replacement) {
    return after_begin({stitches, owners, blocks, points, header}, [replacement](pattern_header& h) -> host_code {
        h.cursor = h.range_start;
        if (!inside_or_at_end(h.range_start)) return host_outside_pattern;
        if (h.stitch_count < h.range_end) return host_outside_pattern;
        if (h.range_end <= h.range_start) return host_range_reversed;
        return replace_range_blocks_command(replacement);
    });
}

// The range sewn backward.
SC_API std::uint16_t SC_CALL tkx_direcchng(sc_stitch_record* stitches, sc_correspondence_record* owners,
                                           sc_block_record* blocks, sc_point* points, sc_pattern_header* header) {
    return after_begin({stitches, owners, blocks, points, header}, [](pattern_header& h) -> host_code {
        clip_range_end(h);
        if (h.range_end <= h.range_start) return host_range_reversed;
        if (!inside_pattern(h.range_start) || !inside_pattern(h.range_end)) return host_outside_pattern;
        return reverse_direction_command();
    });
}

// The range rewritten in another line type.
SC_API std::uint16_t SC_CALL tkx_linetypechng(sc_stitch_record* stitches, sc_correspondence_record* owners,
                                              sc_block_record* blocks, sc_point* points, sc_pattern_header* header) {
    return after_begin({stitches, owners, blocks, points, header}, [](pattern_header& h) -> host_code {
        clear_line_type_warning();
        clip_range_end(h);
        if (h.range_end < h.range_start) return host_range_reversed;
        if (!inside_pattern(h.range_start) || !inside_pattern(h.range_end)) return host_outside_pattern;
        if (limits().max_stitch_length < h.pitch) return host_above_maximum;
        if (h.pitch < 1) return host_below_minimum;
        const host_code changed = change_line_type_command();
        if (changed == host_ok && line_type_warning()) return SC_RESULT_LINE_TYPE_WARNING;
        return changed;
    });
}

// Point-list pair 1 joined in before the range start.
SC_API std::uint16_t SC_CALL tkx_maetunagi(sc_stitch_record* stitches, sc_correspondence_record* owners,
                                           sc_block_record* blocks, sc_point* points, sc_pattern_header* header) {
    return after_begin({stitches, owners, blocks, points, header},
                       [](pattern_header& h) { return join(h, h.range_start, join_before_command); });
}

// Point-list pair 1 joined in after the range end.
SC_API std::uint16_t SC_CALL tkx_usrtunagi(sc_stitch_record* stitches, sc_correspondence_record* owners,
                                           sc_block_record* blocks, sc_point* points, sc_pattern_header* header) {
    return after_begin({stitches, owners, blocks, points, header},
                       [](pattern_header& h) { return join(h, h.range_end, join_after_command); });
}

// Closes the pattern as an edit does, with the return feed to the last origin mark for mode 0.
SC_API std::uint16_t SC_CALL tkx_returnend_make(sc_stitch_record* stitches, sc_correspondence_record* owners,
                                                sc_block_record* blocks, sc_point* points, sc_pattern_header* header,
                                                std::uint16_t mode) {
    return after_begin({stitches, owners, blocks, points, header}, [mode](pattern_header&) {
        constexpr std::int16_t with_return_feed = 0;
        const std::int16_t closing = mode == 0 ? with_return_feed : without_return_feed;
        return run_with_rollback([closing] { return close_edit(closing); }, [] {}, [] { return status{ok}; });
    });
}

// Turns every block about words 23 and 24.
SC_API std::uint16_t SC_CALL tkx_rotate(sc_stitch_record* stitches, sc_correspondence_record* owners,
                                        sc_block_record* blocks, sc_point* points, sc_pattern_header* header) {
    return after_begin({stitches, owners, blocks, points, header}, [](pattern_header& h) -> host_code {
        if (const host_code refused = check_angle(h)) return refused;
        transform_centre() = {h.centre_x, h.centre_y};
        const auto request = transform_request::read();
        if (!request) return map_error_code(request.code());
        return transform_and_report(rotate_blocks_command, [&request] {
            const pattern_turn& a = request->angle;
            const auto start = rotate_point({}, a.tenths, a.clockwise(), request->centre);
            const auto end = rotate_point(request->end_before, a.tenths, a.clockwise(), request->centre);
            result<vec> end_moved = err_coordinate_overflow;
            if (end) end_moved = exact_vec(end->x - request->end_before.x, end->y - request->end_before.y);
            return report_transform(start, end_moved);
        });
    });
}

// Scales the pattern, each shape keeping its stitch count.
SC_API std::uint16_t SC_CALL tkx_expcnt(sc_stitch_record* stitches, sc_correspondence_record* owners,
                                        sc_block_record* blocks, sc_point* points, sc_pattern_header* header) {
    return after_begin({stitches, owners, blocks, points, header}, [](pattern_header& h) {
        h.operation_mode = static_cast<std::int16_t>(scale_keeps::stitch_count);
        h.cursor = h.range_start;
        return scale(h);
    });
}

// Scales the pattern, each shape keeping its pitch.
SC_API std::uint16_t SC_CALL tkx_exppitch(sc_stitch_record* stitches, sc_correspondence_record* owners,
                                          sc_block_record* blocks, sc_point* points, sc_pattern_header* header) {
    return after_begin({stitches, owners, blocks, points, header}, [](pattern_header& h) {
        h.operation_mode = static_cast<std::int16_t>(scale_keeps::pitch);
        return scale(h);
    });
}
