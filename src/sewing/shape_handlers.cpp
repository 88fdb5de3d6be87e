// The shape-sewing handlers. Every handler sews from the stitch count on and, when it succeeds, leaves the
// count after what it wrote; after a failure the records written so far stay and the count is not moved.
//
// Multiple sewing lays passes side by side, each one offset width further out, joined by stitches or by a
// feed:
//
//     one direction (t)       back and forth (s)
//     ------------>           ------------>
//     ------------>           <------------
//     ------------>           ------------>
//
// Offset sewing (u) feeds to the shifted start and sews one shifted pass. The point list is the handlers'
// to change: the dispatch puts it back afterwards.
#include "sewing/shape_handlers.hpp"

#include "geometry/arc_zigzag.hpp"
#include "geometry/arcs.hpp"
#include "geometry/backtack.hpp"
#include "geometry/corner_numbers.hpp"
#include "geometry/even_pitch_curve.hpp"
#include "geometry/point_offsets.hpp"
#include "geometry/smooth_curve.hpp"
#include "geometry/step_list.hpp"
#include "geometry/step_zigzag.hpp"
#include "sewing/regeneration.hpp"
#include "store/codes.hpp"
#include "store/correspondence.hpp"
#include "store/stitch_runs.hpp"

namespace sc {
namespace {

// Passes are joined by feeds in steps of at most this.
constexpr std::int16_t connection_feed_step = SC_FEED_STEP_LIMIT;

bool has(const stParaQU& p, std::uint16_t flag) { return (p.shape_flags & flag) != 0; }

bool sews_back_and_forth(const stParaQU& p) { return sewing_mode_of(p.shape_flags) == sewing_mode::back_and_forth; }

// Only the multiple modes sew more than one pass; a count of 0 sews one.
int pass_count(const stParaQU& p) {
    if (!has(p, shape_flag::multiple | shape_flag::back_and_forth)) return 1;
    return p.passes == 0 ? 1 : p.passes;
}

// Even passes of back-and-forth sewing run from the shape's end to its start.
bool retraced_pass(const stParaQU& p, int k) { return sews_back_and_forth(p) && k % 2 == 0; }

std::uint8_t record_type(const stParaQU& p) { return static_cast<std::uint8_t>(p.type); }
std::int16_t stitch_pitch(const stParaQU& p) { return static_cast<std::int16_t>(p.pitch); }
std::int16_t zigzag_pitch(const stParaQU& p) { return static_cast<std::int16_t>(p.zigzag_pitch); }
// The pitch a generator sews at: the zigzag's when there is one.
std::int16_t generator_pitch(const stParaQU& p) {
    return has(p, shape_flag::zigzag) ? zigzag_pitch(p) : stitch_pitch(p);
}

// Types 1 and 3 put the zigzag on the other side of the line.
std::int16_t signed_zigzag_width(const stParaQU& p) {
    const auto width = static_cast<std::int16_t>(p.zigzag_width);
    const bool other_side = p.zigzag_type == 1 || p.zigzag_type == 3;
    return other_side ? static_cast<std::int16_t>(-width) : width;
}

// A one-sided zigzag changes side with every pass of back-and-forth sewing, so that it stays on one side
// of the seam as the direction turns.
void turn_zigzag_for_next_pass(const stParaQU& p, std::int16_t& width) {
    if (sews_back_and_forth(p) && !is_centred_zigzag(p.zigzag_type)) width = static_cast<std::int16_t>(-width);
}

result<int> write_steps(int n, std::int16_t count, const stParaQU& p, run_order order = run_order::forward) {
    return write_run_from_steps(n, steps_up_to(count), record_type(p), *p.quality, order);
}

// The steps of one straight move into an empty step list: divided at the pitch, or zigzagged at the
// zigzag pitch with a signed width.
result<std::int16_t> straight_steps(const stParaQU& p, std::int16_t width, vec move) {
    if (!has(p, shape_flag::zigzag)) return divide_move(code::stitch, stitch_pitch(p), move);
    if (zigzag_pitch(p) < 1) return err_stitch_too_short;
    std::int16_t count = 0;
    TRY(is_centred_zigzag(p.zigzag_type) ? zigzag_line_steps(width, zigzag_pitch(p), move, count)
                                         : side_stitch_line_steps(width, zigzag_pitch(p), move, count));
    return count;
}

// Joins the pass that ends at the needle to the next one, `move` away.
result<int> connect(const stParaQU& p, vec move, int n) {
    if (move.is_zero()) return n;
    const std::uint8_t code = has(p, shape_flag::joined) ? code::stitch : code::feed;
    const auto next = insert_connection(move, code, stitch_pitch(p), connection_feed_step, p.type,
                                        static_cast<stitch_no>(n), p.quality);
    if (!next) return next.error();
    return *next;
}

// Back-tacks and, on shapes that may have one, the overlap of a pass just written as records first .. end
// - 1. Answers the next stitch number; `shift` gains how far that leaves the needle from the seam's end.
result<int> finish_pass(const stParaQU& p, int first, int end, bool with_overlap, vec& shift) {
    sewn_pass pass = sewn_pass::seam(first, end);
    TRY(finish_shape_backtacks(p, pass, shift));
    if (with_overlap) TRY(finish_shape_overlap(p, pass, shift));
    return pass.end;
}

// The back-tacks and overlap of the one pass of offset sewing.
result<int> finish_offset_pass(const stParaQU& p, int first, int end, bool with_overlap) {
    sewn_pass pass = sewn_pass::seam(first, end);
    if (has(p, shape_flag::backtack)) TRY(add_backtacks(p, pass));
    if (with_overlap && has(p, shape_flag::overlap)) TRY(append_overlap_stitches(p, pass));
    return pass.end;
}

// A single pass of a line, forward or retraced.
result<int> sew_line_pass(const stParaQU& p, std::int16_t width, vec move, int n, run_order order) {
    const auto count = straight_steps(p, width, move);
    if (!count) return count.error();
    return write_steps(n, *count, p, order);
}

// ---- multi-point shapes ---------------------------------------------------------------------------------

enum class curve : std::uint8_t { polyline, even_pitch, smooth };

std::int16_t point_count(const stParaQU& p) { return static_cast<std::int16_t>(p.point_count); }

// Where the path of the point list ends, relative to its start.
vec path_end(std::int16_t points) { return sum_points_range(1, points - 1); }

bool shape_is_closed(std::int16_t points) {
    return is_polyline_closed(sum_points_range(0, points - 1), static_cast<std::int16_t>(points - 1));
}

// The last move := minus the sum of the others, so that the path ends exactly at its start.
void close_path(std::int16_t points) {
    if (points < 2) return;
    set_point_move(points - 1, -sum_points_range(1, points - 2));
}

bool overlap_asked(const stParaQU& p) { return p.overlap_strokes != 0 && p.overlap_count > 0; }

// The zigzag of every move of a polyline, sewn forward. With `step_owners` each move's records name the
// point block before it.
result<int> zigzag_along_polyline(const stParaQU& p, std::int16_t points, int n, std::int16_t width, bool step_owners) {
    for (int k = 1; k < points; ++k) {
        const auto written = sew_line_pass(p, width, point_move(k), n, run_order::forward);
        if (!written) return written.error();
        n = *written;
        if (step_owners) TRY(step_current_owner_forward());
    }
    if (step_owners) TRY(step_current_owner_back());
    return n;
}

result<int> sew_curve_pass(curve kind, const stParaQU& p, int n, std::int16_t width, bool closed, bool mark) {
    const std::int16_t points = point_count(p);
    const auto first = static_cast<stitch_no>(n);
    result<stitch_no> next = err_failed;
    switch (kind) {
    case curve::polyline:
        if (has(p, shape_flag::zigzag)) return zigzag_along_polyline(p, points, n, width, mark);
        next = stitch_polyline_points(p.pitch, points, first, record_type(p), mark, *p.quality);
        break;
    case curve::even_pitch:
        next = generate_even_curve(p.shape_flags, p.type, generator_pitch(p), p.point_count, first, width,
                                   p.zigzag_type, mark, p.quality);
        break;
    case curve::smooth:
        next = generate_smooth_curve(p.shape_flags, p.type, generator_pitch(p), points, first, width, p.zigzag_type,
                                     closed, mark, p.quality);
        break;
    }
    if (!next) return next.error();
    return *next;
}

void reverse_pass_points(curve kind, std::int16_t points) {
    reverse_point_list(points);
    if (kind == curve::smooth) reverse_corner_numbers(points);
}

// Shifts the collected points by d for the next pass; answers the shift of the start point.
result<vec> shift_points(curve kind, std::int16_t d, std::int16_t points, bool closed) {
    if (!closed) {
        const vec start = offset_vector_int(d, point_move(1));
        TRY(kind == curve::smooth ? offset_polyline_with_corners(d, points) : offset_polyline_mitre(d, points, start));
        return start;
    }
    const auto start = offset_closing_corner(d, points);
    if (!start) return start.error();
    TRY(offset_polyline_mitre(d, points, *start));
    close_path(points);
    if (kind == curve::smooth && check_first_vector_nonzero() != ok) {
        restore_points(point_area::b, points);
        return err_offset_failed;
    }
    return *start;
}

status sew_multi_point(curve kind, const stParaQU& p) {
    const std::int16_t points = point_count(p);
    save_points(point_area::b, points);
    int n = header().stitch_count;
    const bool closed = shape_is_closed(points);
    if (!closed && overlap_asked(p)) return err_overlap_not_allowed;

    const int passes = pass_count(p);
    const bool back_and_forth = sews_back_and_forth(p);
    std::int16_t d = p.offset_width;
    std::int16_t width = signed_zigzag_width(p);
    vec pass_start;                      // the start of the pass before, relative to the shape's start
    vec previous_end = path_end(points); // back and forth: the end of the path before, from its start
    for (int k = 1;; ++k) {
        const bool retraced = retraced_pass(p, k);
        if (retraced) reverse_pass_points(kind, points);
        const int first = n;
        const auto sewn = sew_curve_pass(kind, p, n, width, closed, k == 1);
        if (!sewn) return sewn.error();
        if (retraced) reverse_pass_points(kind, points);

        vec shift;
        const auto finished = finish_pass(p, first, *sewn, true, shift);
        if (!finished) return finished.error();
        n = *finished;
        if (k >= passes) {
            header().stitch_count = static_cast<std::int16_t>(n);
            return ok;
        }

        const vec end_of_pass = path_end(points);
        restore_points(point_area::b, points);
        const auto start = shift_points(kind, d, points, closed);
        if (!start) return start.error();
        vec c = *start - pass_start;
        if (!closed && back_and_forth) {
            const vec end = path_end(points);
            if (k % 2 == 1) c = end + c - previous_end;
            previous_end = end;
        } else if (!closed) {
            c -= end_of_pass;
        }
        pass_start = *start;
        const auto joined = connect(p, c - shift, n);
        if (!joined) return joined.error();
        n = *joined;
        d = static_cast<std::int16_t>(d + p.offset_width);
        turn_zigzag_for_next_pass(p, width);
    }
}

status sew_multi_point_offset(curve kind, const stParaQU& p) {
    const std::int16_t points = point_count(p);
    const std::int16_t d = p.offset_width;
    save_points(point_area::b, points);
    int n = header().stitch_count;
    const bool closed = shape_is_closed(points);
    if (!closed && overlap_asked(p)) return err_overlap_not_allowed;

    // The shifted points come first, so that a shape whose offset fails writes nothing.
    vec lead;
    if (!closed) {
        lead = offset_vector_int(d, point_move(1));
        TRY(kind == curve::polyline ? offset_polyline_mitre(d, points, lead) : offset_polyline_with_corners(d, points));
    } else {
        close_path(points);
        const auto start = offset_closing_corner(d, points);
        if (!start) return start.error();
        lead = *start;
        TRY(offset_polyline_mitre(d, points, lead));
        close_path(points);
        if (kind != curve::polyline) TRY(check_first_vector_nonzero());
    }

    const auto fed =
        insert_feed_merged(lead, static_cast<stitch_no>(n), static_cast<stitch_no>(n), feed_merge::in_place);
    if (!fed) return fed.error();
    const int first = *fed;
    const auto sewn = sew_curve_pass(kind, p, first, signed_zigzag_width(p), closed, true);
    restore_points(point_area::b, points);
    if (!sewn) return sewn.error();
    const auto finished = finish_offset_pass(p, first, *sewn, true);
    if (!finished) return finished.error();
    header().stitch_count = static_cast<std::int16_t>(*finished);
    return ok;
}

// ---- arcs and circles -----------------------------------------------------------------------------------

// The three points in the order that sews the shape backwards: an arc from its end, a circle the other way
// round from the same start.
three_points reversed(arc_kind kind, three_points p) {
    if (kind == arc_kind::arc) return {p.p3, p.p2, p.p1};
    return {p.p1, p.p3, p.p2};
}

// One pass of an arc or circle from the point list; the zigzag writers report how many records they wrote.
result<int> sew_round_pass(arc_kind kind, const stParaQU& p, int n, std::int16_t width, run_order order) {
    const three_points points = arc_points_from_list();
    const auto first = static_cast<stitch_no>(n);
    if (has(p, shape_flag::zigzag)) {
        const auto zigzag_type = static_cast<std::int16_t>(p.zigzag_type);
        const double pitch = zigzag_pitch(p);
        result<std::int16_t> count = err_failed;
        if (order == run_order::forward) {
            count = write_arc_zigzag(kind, first, record_type(p), points, zigzag_type, pitch, width, *p.quality);
        } else {
            // Sewn backwards on the kept circle: the points reversed and the direction turned.
            std::int64_t& orientation = arc_circle().arc_orientation;
            orientation = -orientation;
            count = write_arc_zigzag(kind, first, record_type(p), reversed(kind, points), zigzag_type, pitch, width,
                                     *p.quality);
            orientation = -orientation;
        }
        if (!count) return count.error();
        return n + *count;
    }
    const auto count = compute_arc_steps(kind, points, stitch_pitch(p));
    if (!count) return count.error();
    return write_steps(n, *count, p, order);
}

status sew_round(arc_kind kind, const stParaQU& p) {
    keep_centre_scope keep_centre;
    int n = header().stitch_count;
    const int passes = pass_count(p);
    const bool back_and_forth = sews_back_and_forth(p);
    std::int16_t d = p.offset_width;
    auto width = static_cast<std::int16_t>(p.zigzag_width); // its side is the zigzag's to choose
    circle_state first_circle;
    vec needle;     // arc: where the last pass ended, relative to the shape's start
    vec pass_start; // circle: where the pass before began
    for (int k = 1;; ++k) {
        if (k > 1) keep_centre.hold();
        const three_points points = arc_points_from_list();
        const run_order order = retraced_pass(p, k) ? run_order::retraced : run_order::forward;
        const int first = n;
        const auto sewn = sew_round_pass(kind, p, n, width, order);
        if (!sewn) return sewn.error();
        if (k == 1) first_circle = arc_circle();

        vec shift;
        const auto finished = finish_pass(p, first, *sewn, kind == arc_kind::circle, shift);
        if (!finished) return finished.error();
        n = *finished;
        if (k >= passes) {
            header().stitch_count = static_cast<std::int16_t>(n);
            return ok;
        }

        // Every pass is concentric with the first, one width further out.
        restore_points(point_area::b, 3);
        circle_state& circle = arc_circle();
        circle.arc_centre_x = first_circle.arc_centre_x;
        circle.arc_centre_y = first_circle.arc_centre_y;
        circle.arc_radius = first_circle.arc_radius;
        const auto ends = offset_arc_points_checked(d);
        if (!ends) return ends.error();

        vec c;
        if (kind == arc_kind::arc) {
            const vec chord = points.p3 - points.p1;
            needle += order == run_order::forward ? chord : -chord;
            const vec next_start = back_and_forth && k % 2 == 1 ? ends->end : ends->start;
            c = next_start - needle - shift;
            needle = next_start;
        } else if (ends->start != shift) {
            c = ends->start - pass_start - shift;
            pass_start = ends->start;
        }
        const auto joined = connect(p, c, n);
        if (!joined) return joined.error();
        n = *joined;
        d = static_cast<std::int16_t>(d + p.offset_width);
        turn_zigzag_for_next_pass(p, width);
    }
}

status sew_round_offset(arc_kind kind, const stParaQU& p) {
    keep_centre_scope keep_centre;
    const std::int16_t d = p.offset_width;
    TRY(circle_and_direction(arc_points_from_list(), stitch_pitch(p)));
    const auto fed = insert_feed_merged(arc_radial_offset_at_start(d), header().stitch_count, header().stitch_count,
                                        feed_merge::in_place);
    if (!fed) return fed.error();
    offset_arc_points(d);
    keep_centre.hold();
    const int first = *fed;
    const auto sewn = sew_round_pass(kind, p, first, static_cast<std::int16_t>(p.zigzag_width), run_order::forward);
    if (!sewn) {
        restore_points(point_area::b, 3);
        return sewn.error();
    }
    header().stitch_count = static_cast<std::int16_t>(*sewn);
    keep_centre.release();
    const auto finished = finish_offset_pass(p, first, *sewn, kind == arc_kind::circle);
    if (!finished) return finished.error();
    header().stitch_count = static_cast<std::int16_t>(*finished);
    return ok;
}

} // namespace

result<stitch_no> insert_connection(vec move, std::uint8_t code, std::int16_t pitch, std::int16_t feed_limit,
                                    std::uint16_t type, stitch_no n, const quality_data* quality) {
    const bool feed = code == code::feed;
    const auto count = divide_move(code, feed ? feed_limit : pitch, move);
    if (!count) return count.error();
    const auto next = feed ? insert_feed_run_after_sewing(n, n, steps_up_to(*count))
                           : write_run_from_steps(n, steps_up_to(*count), static_cast<std::uint8_t>(type), *quality);
    if (!next) return next.error();
    return static_cast<stitch_no>(*next);
}

status sew_line(const stParaQU& shape) {
    const vec move = point_move(1);
    if (move.is_zero()) return ok;
    int n = header().stitch_count;
    const int passes = pass_count(shape);
    const std::int16_t width = signed_zigzag_width(shape);
    for (int k = 1;; ++k) {
        const int first = n;
        const run_order order = retraced_pass(shape, k) ? run_order::retraced : run_order::forward;
        const auto sewn = sew_line_pass(shape, width, move, n, order);
        if (!sewn) return sewn.error();
        vec shift;
        const auto finished = finish_pass(shape, first, *sewn, false, shift);
        if (!finished) return finished.error();
        n = *finished;
        if (k >= passes) {
            header().stitch_count = static_cast<std::int16_t>(n);
            return ok;
        }
        // Back and forth, the next pass starts beside this one's end; in one direction, beside its start.
        const vec next_start = sews_back_and_forth(shape) ? offset_end_point(shape.offset_width, move)
                                                          : offset_vector_int(shape.offset_width, move);
        const auto joined = connect(shape, next_start - move - shift, n);
        if (!joined) return joined.error();
        n = *joined;
    }
}

status sew_line_offset(const stParaQU& shape) {
    const vec move = point_move(1);
    if (move.is_zero()) return ok;
    const stitch_no n = header().stitch_count;
    const auto fed = insert_feed_merged(offset_vector_int(shape.offset_width, move), n, n, feed_merge::in_place);
    if (!fed) return fed.error();
    const int first = *fed;
    const auto sewn = sew_line_pass(shape, signed_zigzag_width(shape), move, first, run_order::forward);
    if (!sewn) return sewn.error();
    const auto finished = finish_offset_pass(shape, first, *sewn, false);
    if (!finished) return finished.error();
    header().stitch_count = static_cast<std::int16_t>(*finished);
    return ok;
}

status sew_polyline(const stParaQU& shape) { return sew_multi_point(curve::polyline, shape); }
status sew_even_curve(const stParaQU& shape) { return sew_multi_point(curve::even_pitch, shape); }
status sew_smooth_curve(const stParaQU& shape) { return sew_multi_point(curve::smooth, shape); }
status sew_polyline_offset(const stParaQU& shape) { return sew_multi_point_offset(curve::polyline, shape); }
status sew_even_curve_offset(const stParaQU& shape) { return sew_multi_point_offset(curve::even_pitch, shape); }
status sew_smooth_curve_offset(const stParaQU& shape) { return sew_multi_point_offset(curve::smooth, shape); }
status sew_arc(const stParaQU& shape) { return sew_round(arc_kind::arc, shape); }
status sew_circle(const stParaQU& shape) { return sew_round(arc_kind::circle, shape); }
status sew_arc_offset(const stParaQU& shape) { return sew_round_offset(arc_kind::arc, shape); }
status sew_circle_offset(const stParaQU& shape) { return sew_round_offset(arc_kind::circle, shape); }

} // namespace sc
