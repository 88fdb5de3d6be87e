// Regeneration: one walk over the block chain, with one block of look-ahead, cuts it into groups and sews
// each group as it closes. A group is
//
//     [start back-tack]  point point ... point  [trailer] [end back-tack] [overlap] [pending value]
//  or function code  [settings blocks]
//
// Owners. Every record of a shape names the block after which the shape begins: the control owner as it
// stood before the shape's first point. The shape's anchor then owns what follows: its first point for
// 'a' to 'd' and feeds, its last point for 'e', 'f' and 'g', whose generators step the owner per segment.
//
//     block:   0(head)   1 feed   2 line   3 code 6
//     owner:             0        1        2
#include "sewing/regeneration.hpp"

#include "geometry/corner_numbers.hpp"
#include "geometry/feed_corners.hpp"
#include "geometry/point_offsets.hpp"
#include "geometry/step_list.hpp"
#include "sewing/shape_handlers.hpp"
#include "store/block_chain.hpp"
#include "store/block_codec.hpp"
#include "store/codes.hpp"
#include "store/correspondence.hpp"
#include "store/numeric.hpp"
#include "store/stitch_records.hpp"
#include "store/stitch_runs.hpp"

#include <algorithm>
#include <array>

namespace sc {
namespace {

std::uint16_t last_shape_type = 0;
std::uint16_t last_shape_pitch = 0;
std::uint16_t zigzag_pitch = 0; // the zigzag pitch of the call, from header word 6; regeneration only reads it
bool edit_open = false;
// Corner numbers are cleared only after a group that gave any, which keeps a pattern of many short shapes
// cheap.
bool corners_numbered = false;

// Subcodes of the settings class that keep their group from being sewn; the library never writes them.
constexpr std::uint8_t unsewn_group_subcodes[] = {8, 16, 17, 18, 20, 21, 22};
constexpr bool holds_group_back(std::uint8_t sub) {
    return std::ranges::find(unsewn_group_subcodes, sub) != std::end(unsewn_group_subcodes);
}

constexpr std::int16_t letter_of_kind(std::uint8_t kind) {
    switch (static_cast<shape_kind>(kind)) {
    case shape_kind::single_stitch: return letter::single_stitch;
    case shape_kind::line: return letter::line;
    case shape_kind::arc: return letter::arc;
    case shape_kind::circle: return letter::circle;
    case shape_kind::smooth_curve: return letter::smooth_curve;
    case shape_kind::polyline: return letter::polyline;
    case shape_kind::even_pitch_curve: return letter::even_pitch_curve;
    }
    return letter::none;
}

constexpr bool steps_owner_per_segment(std::int16_t l) {
    return l == letter::smooth_curve || l == letter::polyline || l == letter::even_pitch_curve;
}

// Reading a block record by its bytes. The look-ahead classes a control block by byte 1 alone; the odd
// byte 0 of a sound control block is checked only when the block is taken.
constexpr bool is_start_backtack(const block_record& b) {
    return !is_movement(b) && is_settings_class(b) && subcode_of(b) == subcode::start_backtack;
}
constexpr bool is_function_code(const block_record& b) { return !is_movement(b) && !is_settings_class(b); }

// The bytes every point block of a shape repeats: byte 0, byte 1 without the point attribute, speed, pitch.
struct point_signature {
    std::uint8_t head, code, speed, pitch;
    friend constexpr bool operator==(point_signature, point_signature) = default;
};
constexpr point_signature signature_of(const block_record& b) {
    return {b.head, static_cast<std::uint8_t>(b.code & ~move_bits::attribute_mask),
            static_cast<std::uint8_t>(b.body.movement.speed), b.body.movement.pitch};
}

// The zigzag that a zigzag shape without a trailer of its own sews with: that of the last trailer met, and
// before any trailer the call's own, the pitch that bind took from header word 6 and the type in word 12.
// Every walk starts again from the call's settings and leaves them as they are, so that each rebuild of one
// call, and of the next, sews such a shape the same, however many rebuilds came before it.
struct inherited_zigzag {
    std::uint16_t type;
    std::uint16_t pitch;
};

// The chain position of the walk: the block last taken and the one after it (no_block at the end).
struct chain_walk {
    block_no at = 0;
    block_no ahead = no_block;
};

result<block_no> link_after(block_no b) {
    const auto link = chain_next_block(b);
    if (!link) return link.error();
    if (*link == link_tail) return no_block;
    if (*link == link_free || *link >= block_capacity) return err_chain_broken; // free, deleted or corrupt
    return *link;
}

[[nodiscard]] status step(chain_walk& w) {
    w.at = w.ahead;
    const auto next = link_after(w.at);
    if (!next) return next.error();
    w.ahead = *next;
    return ok;
}

// What a group collects before it is sewn.
struct group {
    shape_request shape;
    block_no owner = 0;     // the control owner as it stood before the shape's first point
    bool held_back = false; // it wrote a function code, or holds a block that keeps it from being sewn
    bool start_backtack_last = false;
};

void number_corner(int k, const block_record& b) {
    number_corner_point(k, attribute_of(b) == point_attribute::corner);
    corners_numbered = true;
}

// Pair k of the point list := the block's move; corner numbers for the curves that keep corners.
void store_point(int k, const block_record& b, bool corner_numbered) {
    point_at(k) = {b.body.movement.dx, b.body.movement.dy};
    if (corner_numbered) number_corner(k, b);
}

[[nodiscard]] status take_further_point(chain_walk& w, point_signature first, int k, bool corner_numbered) {
    if (w.ahead == no_block) return err_point_list_full; // the shape runs off the end of the chain
    TRY(step(w));
    const block_record& b = block_at(w.at);
    if (signature_of(b) != first) return err_points_differ;
    store_point(k, b, corner_numbered);
    return ok;
}

[[nodiscard]] status take_shape(chain_walk& w, const block_record& b, group& g) {
    const auto& m = b.body.movement;
    const bool sews = (b.head & head::stitch) != 0;
    const std::uint8_t kind = b.head & head::kind_mask;

    last_shape_pitch = m.pitch;
    if (sews && kind != SC_KIND_SINGLE_STITCH) {
        if (m.pitch > limits().max_stitch_length) return err_stitch_too_long;
        if (m.pitch < 1) return err_stitch_too_short;
    }
    g.shape.quality = &block_at(w.at).body.movement.quality;
    g.owner = get_control_owner();
    set_control_owner(w.at);

    shape_request& s = g.shape;
    point_at(1) = {m.dx, m.dy};
    int count = 1; // pairs in the point list; a one-block shape leaves the start point's count
    if (!sews) {
        s.letter = letter::line;
        s.shape_flags |= shape_flag::feed_line;
    } else {
        // The stitch records carry the speed bits in their code byte; any other bit of a speed byte from
        // outside would turn them into records of another code.
        last_shape_type = static_cast<std::uint8_t>(m.speed) & code::speed_mask;
        s.letter = letter_of_kind(kind);
        if (s.letter == letter::smooth_curve) number_corner(1, b);
        if (s.letter != letter::single_stitch) {
            switch (b.code & move_bits::section_mask) {
            case section_mode::multiple: s.shape_flags |= shape_flag::multiple; break;
            case section_mode::back_and_forth: s.shape_flags |= shape_flag::back_and_forth; break;
            case section_mode::offset: s.shape_flags |= shape_flag::offset; break;
            default: break;
            }
            if ((b.code & move_bits::joined) != 0) s.shape_flags |= shape_flag::joined;
        }
        const point_signature first = signature_of(b);
        if (steps_owner_per_segment(s.letter)) {
            count = 2;
            std::uint8_t attribute = attribute_of(b);
            while (attribute != point_attribute::last) {
                if (count >= point_capacity) return err_point_list_full;
                TRY(take_further_point(w, first, count, true));
                attribute = attribute_of(block_at(w.at));
                ++count;
            }
        } else if (s.letter == letter::arc || s.letter == letter::circle) {
            TRY(take_further_point(w, first, 2, false));
            count = 3;
            if (attribute_of(block_at(w.at)) != point_attribute::last) return err_point_list_full;
        }
    }
    // A zigzag-flagged feed sews no zigzag, but its trailer still sets the zigzag type and pitch that later
    // zigzag shapes without a trailer of their own sew with.
    if (s.letter != letter::single_stitch && (b.head & head::zigzag) != 0) s.shape_flags |= shape_flag::zigzag;
    header().point_count = static_cast<std::int16_t>(count);
    s.point_count = static_cast<std::uint16_t>(count);
    return ok;
}

[[nodiscard]] status write_function_code(block_no at, const block_record& b) {
    const block_no owner = get_control_owner();
    set_control_owner(at);
    const std::uint8_t c = b.code & code::mask;
    if (c == code::none) return err_not_found;
    vec parameters;
    if (c == code::code_19) {
        std::copy(std::begin(b.body.code19_parameters), std::end(b.body.code19_parameters), code19_payload().begin());
    } else if (c == code::code_25 || c == code::code_28) {
        parameters = {b.body.function.p1, b.body.function.p2};
    } else if (c == code::code_29) {
        parameters = {b.body.function.p1, 0};
    }
    const int n = header().stitch_count;
    TRY(write_stitch_record(n, c, parameters, zero_quality_data));
    write_correspondence_record(n, {0, 0, owner});
    header().stitch_count = static_cast<std::int16_t>(n + 1);
    return ok;
}

void take_settings(const block_record& b, group& g, inherited_zigzag& zigzag) {
    shape_request& s = g.shape;
    switch (subcode_of(b)) {
    case subcode::trailer: {
        const auto& t = b.body.trailer;
        if ((s.shape_flags & shape_flag::zigzag) != 0) {
            zigzag = {t.zigzag_type, t.zigzag_pitch};
            s.zigzag_width = t.zigzag_width;
        }
        constexpr std::uint16_t passes_modes = shape_flag::multiple | shape_flag::back_and_forth;
        if ((s.shape_flags & (passes_modes | shape_flag::offset)) != 0) s.offset_width = t.offset_width;
        if ((s.shape_flags & passes_modes) != 0) s.passes = t.passes;
        break;
    }
    case subcode::start_backtack:
        s.start_count = b.body.backtack.count;
        s.start_stroke_code = b.body.backtack.stroke_code;
        s.shape_flags |= shape_flag::backtack;
        break;
    case subcode::end_backtack:
        s.end_count = b.body.backtack.count;
        s.end_stroke_code = b.body.backtack.stroke_code;
        s.shape_flags |= shape_flag::backtack;
        break;
    case subcode::overlap:
        s.overlap_count = b.body.backtack.count;
        s.overlap_stroke_code = b.body.backtack.stroke_code;
        s.shape_flags |= shape_flag::overlap;
        break;
    case subcode::pending_value: pending_value() = {b.body.value.value, true}; break;
    default:
        if (holds_group_back(subcode_of(b))) g.held_back = true;
        break;
    }
}

[[nodiscard]] status take_block(chain_walk& w, group& g, inherited_zigzag& zigzag) {
    const block_record& b = block_at(w.at); // every block number the walk reaches is a slot
    g.start_backtack_last = false;
    if (is_movement(b)) return take_shape(w, b, g);
    if (!has_control_bit(b)) return err_chain_broken;
    if (!is_settings_class(b)) {
        g.held_back = true;
        return write_function_code(w.at, b);
    }
    take_settings(b, g, zigzag);
    g.start_backtack_last = subcode_of(b) == subcode::start_backtack;
    return ok;
}

bool group_ends(const chain_walk& w, const group& g) {
    if (w.ahead == no_block) return true;
    const block_record& next = block_at(w.ahead);
    if (is_movement(next)) return !g.start_backtack_last;
    return is_start_backtack(next) || is_function_code(next);
}

// Everything a group leaves in the shared work areas goes before the next group starts.
void reset_shape_work() {
    header().point_count = 1;
    if (corners_numbered) clear_corner_numbers();
    corners_numbered = false;
}

[[nodiscard]] status sew_group(const group& g) {
    set_current_owner(g.owner);
    const status r = sew_shape(g.shape);
    if (r != ok) return r;
    if (steps_owner_per_segment(g.shape.letter)) {
        TRY(step_current_owner_forward());
        set_control_owner(get_current_owner());
    }
    return ok;
}

[[nodiscard]] status convert_chain_to_stitch_list() {
    point_at(0) = {0, 0};
    clear_corner_numbers();
    corners_numbered = false;
    reset_shape_work();
    pending_value() = {};
    inherited_zigzag zigzag{static_cast<std::uint16_t>(header().zigzag_type), zigzag_pitch};
    chain_walk w{get_edit_cursor(), no_block};
    const auto first = link_after(w.at);
    if (!first) return first.error();
    w.ahead = *first;
    while (w.ahead != no_block) {
        group g;
        do {
            TRY(step(w));
            TRY(take_block(w, g, zigzag));
        } while (!group_ends(w, g));
        if (!g.held_back) {
            g.shape.type = last_shape_type;
            g.shape.pitch = last_shape_pitch;
            g.shape.zigzag_pitch = zigzag.pitch;
            g.shape.zigzag_type = zigzag.type;
            TRY(sew_group(g));
        }
        reset_shape_work();
    }
    return ok;
}

struct handler_row {
    std::int16_t letter;
    std::uint16_t mode;
    shape_handler handler;
};

constexpr std::array<handler_row, 26> shape_handler_table{{
    {letter::line, sewing_mode::feed_line, sew_feed_line},
    {letter::single_stitch, sewing_mode::plain, sew_single_stitch},
    {letter::line, sewing_mode::plain, sew_line},
    {letter::polyline, sewing_mode::plain, sew_polyline},
    {letter::circle, sewing_mode::plain, sew_circle},
    {letter::arc, sewing_mode::plain, sew_arc},
    {letter::smooth_curve, sewing_mode::plain, sew_smooth_curve},
    {letter::line, sewing_mode::back_and_forth, sew_line},
    {letter::polyline, sewing_mode::back_and_forth, sew_polyline},
    {letter::circle, sewing_mode::back_and_forth, sew_circle},
    {letter::arc, sewing_mode::back_and_forth, sew_arc},
    {letter::smooth_curve, sewing_mode::back_and_forth, sew_smooth_curve},
    {letter::line, sewing_mode::multiple, sew_line},
    {letter::polyline, sewing_mode::multiple, sew_polyline},
    {letter::circle, sewing_mode::multiple, sew_circle},
    {letter::arc, sewing_mode::multiple, sew_arc},
    {letter::smooth_curve, sewing_mode::multiple, sew_smooth_curve},
    {letter::line, sewing_mode::offset, sew_line_offset},
    {letter::polyline, sewing_mode::offset, sew_polyline_offset},
    {letter::circle, sewing_mode::offset, sew_circle_offset},
    {letter::arc, sewing_mode::offset, sew_arc_offset},
    {letter::smooth_curve, sewing_mode::offset, sew_smooth_curve_offset},
    {letter::even_pitch_curve, sewing_mode::plain, sew_even_curve},
    {letter::even_pitch_curve, sewing_mode::back_and_forth, sew_even_curve},
    {letter::even_pitch_curve, sewing_mode::multiple, sew_even_curve},
    {letter::even_pitch_curve, sewing_mode::offset, sew_even_curve_offset},
}};

// The table above by letter and mode, so that a pattern of many small shapes looks each one up at once.
constexpr std::uint16_t handler_modes[] = {sewing_mode::plain, sewing_mode::feed_line, sewing_mode::back_and_forth,
                                           sewing_mode::multiple, sewing_mode::offset};
constexpr std::size_t mode_count = std::size(handler_modes);
constexpr std::size_t letter_count = letter::even_pitch_curve - letter::single_stitch + 1;

constexpr std::size_t mode_index(std::uint16_t mode) {
    return static_cast<std::size_t>(std::ranges::find(handler_modes, mode) - std::begin(handler_modes));
}

using handler_grid = std::array<std::array<shape_handler, mode_count>, letter_count>;
constexpr handler_grid handler_by_letter_and_mode = [] {
    handler_grid grid{};
    for (const handler_row& row : shape_handler_table)
        grid[static_cast<std::size_t>(row.letter - letter::single_stitch)][mode_index(row.mode)] = row.handler;
    return grid;
}();

shape_handler find_handler(std::int16_t l, std::uint16_t mode) {
    if (l < letter::single_stitch || l > letter::even_pitch_curve) return nullptr;
    const std::size_t m = mode_index(mode);
    if (m == mode_count) return nullptr;
    return handler_by_letter_and_mode[static_cast<std::size_t>(l - letter::single_stitch)][m];
}

// A count of 0 means no back-tack, and so do 0 strokes.
struct backtack_setting {
    std::uint16_t count;
    std::uint16_t strokes;
};
constexpr backtack_setting backtack_of(std::uint16_t count, std::uint16_t stroke_code) {
    const std::uint16_t strokes = strokes_of(stroke_code);
    if (strokes == 0 || count == 0) return {0, 0};
    return {count, strokes};
}

} // namespace

std::uint16_t sewing_mode_of(std::uint16_t shape_flags) {
    switch (shape_flags & shape_flag::mode_mask) {
    case shape_flag::feed_line: return sewing_mode::feed_line;
    case shape_flag::offset: return sewing_mode::offset;
    case shape_flag::multiple: return sewing_mode::multiple;
    case shape_flag::back_and_forth: return sewing_mode::back_and_forth;
    default: return sewing_mode::plain;
    }
}

status sew_shape(const shape_request& shape) {
    std::uint16_t points = shape.point_count;
    if (shape.letter == letter::single_stitch || shape.letter == letter::line) points = 2;
    if (shape.letter == letter::arc || shape.letter == letter::circle) points = 3;

    const backtack_setting start = backtack_of(shape.start_count, shape.start_stroke_code);
    const backtack_setting end = backtack_of(shape.end_count, shape.end_stroke_code);
    const std::uint16_t overlap_mode = shape.overlap_count == 0 ? 0 : strokes_of(shape.overlap_stroke_code);
    const bool open_only =
        shape.letter == letter::single_stitch || shape.letter == letter::line || shape.letter == letter::arc;
    if (overlap_mode != 0 && open_only) return err_overlap_not_allowed;

    const auto kept = static_cast<std::int16_t>(points);
    save_points(point_area::b, kept);
    const bool guarded = (shape.shape_flags & (shape_flag::backtack | shape_flag::overlap)) != 0;
    if (guarded) begin_guarded_edit();

    status r = err_no_shape_handler;
    if (const shape_handler handler = find_handler(shape.letter, sewing_mode_of(shape.shape_flags))) {
        stParaQU p;
        p.shape_flags = shape.shape_flags;
        p.type = shape.type;
        p.pitch = shape.pitch;
        p.offset_width = shape.offset_width;
        p.passes = shape.passes;
        p.zigzag_pitch = shape.zigzag_pitch;
        p.zigzag_width = shape.zigzag_width;
        p.zigzag_type = shape.zigzag_type;
        p.start_count = start.count;
        p.end_count = end.count;
        p.start_strokes = start.strokes;
        p.end_strokes = end.strokes;
        p.overlap_count = shape.overlap_count;
        p.overlap_strokes = overlap_mode;
        p.point_count = points;
        p.quality = shape.quality;
        r = handler(p);
    }
    pending_value().set = false;
    restore_points(point_area::b, kept);
    return guarded ? end_guarded_edit(r) : r;
}

status regenerate_stitch_list() {
    const bool frame_keeps_state = edit_open;
    const std::int16_t count = header().stitch_count;
    const vec needle = needle_position();
    const status r = convert_chain_to_stitch_list();
    if (r == ok) {
        reset_header_run_state();
    } else if (!frame_keeps_state) {
        header().stitch_count = count;
        needle_position() = needle;
    }
    {
        const correspondence_switch_guard unstamped{table_switch::suspended};
        (void)mark_feed_corners();
        // A zero stitch taken out can join two feed runs into one with a corner of its own; a second
        // marking settles that, so the list is what every later rebuild makes of the same blocks.
        if (!feed_corners_settled()) (void)mark_feed_corners();
    }
    return r;
}

status sew_feed_line(const stParaQU& /*shape*/) { // the move is the point list's first pair
    const auto steps = divide_move(code::feed, limits().feed_step_limit, point_move(1));
    if (!steps) return steps.error();
    const auto next = write_feed_run(header().stitch_count, steps_up_to(*steps));
    if (!next) return next.error();
    header().stitch_count = static_cast<std::int16_t>(*next);
    return ok;
}

status sew_single_stitch(const stParaQU& shape) {
    const vec move = point_move(1);
    if (hypot_f32(move.x, move.y) > static_cast<float>(limits().max_stitch_length)) return err_stitch_too_long;
    step_list()[0] = move;
    const auto next = write_run_from_steps(header().stitch_count, steps_up_to(1), static_cast<std::uint8_t>(shape.type),
                                           *shape.quality);
    if (!next) return next.error();
    header().stitch_count = static_cast<std::int16_t>(*next);
    return ok;
}

result<std::int16_t> rescale_stitch_pitch(vec move, std::int16_t sx, std::int16_t sy, std::int16_t pitch) {
    constexpr std::int16_t unscaled = 1000;
    if (sx != unscaled || sy != unscaled) {
        const float x = move.x;
        const float y = move.y;
        const float a = hypot_f32(x / 10.0f, y / 10.0f);
        if (a != 0.0f) {
            const float b = hypot_f32(x * (static_cast<float>(sx) / 1000.0f) / 10.0f,
                                      y * (static_cast<float>(sy) / 1000.0f) / 10.0f);
            const float scaled = static_cast<float>(pitch) / 10.0f * 10.0f * (b / a);
            pitch = round_to_i16(static_cast<double>(scaled));
            if (static_cast<float>(pitch) - 0.5f < 1.0f) return err_stitch_too_short;
        }
    }
    if (pitch > limits().max_stitch_length) return err_stitch_too_long;
    if (pitch < 1) return err_stitch_too_short;
    return pitch;
}

result<vec> scale_point(vec p, std::int16_t sx, std::int16_t sy, vec centre) {
    const double s = sx / 1000.0;
    const double t = sy / 1000.0;
    const double x = p.x * s + centre.x * (1.0 - s);
    const double y = p.y * t + centre.y * (1.0 - t);
    constexpr double low = -32768.0;
    constexpr double high = 32767.0;
    if (x < low || x > high || y < low || y > high) return err_coordinate_overflow;
    return vec{round_to_i16(x), round_to_i16(y)};
}

std::uint16_t& shape_type() { return last_shape_type; }
std::uint16_t& shape_pitch() { return last_shape_pitch; }
std::uint16_t& zigzag_pitch_setting() { return zigzag_pitch; }

bool edit_frame_open() { return edit_open; }
void set_edit_frame_open(bool open) { edit_open = open; }

void reset_header_run_state() {
    constexpr std::int16_t forward = 1;
    constexpr std::int16_t scale_mode = 2;
    pattern_header& h = header();
    h.centre_x = 0;
    h.centre_y = 0;
    h.angle = 0;
    h.direction = forward;
    h.operation_mode = scale_mode;
    transform_centre() = {};
}

} // namespace sc
