// The sewing settings of one shape. The section and zigzag switches rewrite the shape's point blocks in place
// and then see to its trailer: they fill, add or remove it, but touch the block behind the shape only when it
// is the shape's own trailer. The offset and multiple-sewing settings change the trailer copy-on-write and let
// the feed behind the section take up the shift of the pattern end; the back-tacks take the seam's old
// back-tack and overlap blocks out and put the new ones in, and the stitches behind the seam are put back.
#include "editing/sewing_settings.hpp"

#include "frame/rebuild.hpp"
#include "store/block_buffer.hpp"
#include "store/block_chain.hpp"
#include "store/block_codec.hpp"
#include "store/chain_walks.hpp"
#include "store/codes.hpp"
#include "store/correspondence.hpp"
#include "store/numeric.hpp"
#include "store/stitch_runs.hpp"

#include <cstdint>

namespace sc {
namespace {

// Section modes a host may ask for; any other value means none.
constexpr bool is_section_request(int mode) {
    return mode == section_mode::multiple || mode == section_mode::back_and_forth || mode == section_mode::offset;
}
constexpr bool is_multiple_section(std::uint8_t section) {
    return section == section_mode::multiple || section == section_mode::back_and_forth;
}

std::int16_t signed_width(std::int16_t width, std::uint16_t side) {
    return side == other_side ? static_cast<std::int16_t>(-width) : width;
}

// The block after b; a link that leads nowhere is a broken chain.
result<block_no> following(block_no b) {
    const auto next = chain_next_block(b);
    if (!next) return err_chain_broken;
    if (*next == link_tail || *next == link_free || *next == link_deleted) return err_chain_broken;
    return *next;
}

// move + (before - now), worked in full and refused when it leaves 16 bits; negating `now` first would wrap
// at -32768.
result<vec> shifted_move(vec move, vec before, vec now) {
    return exact_vec(move.x + before.x - now.x, move.y + before.y - now.y);
}

result<vec> pattern_end() { return sum_moves_in_range(0, header().stitch_count - 1); }

status guarded_regeneration() {
    begin_guarded_edit();
    return end_guarded_edit(regenerate_after_edit());
}

// The first block from b itself that is not one of the blocks a shape leaves behind it: a control block whose
// code's low five bits read 0, 5, 6 or 10 (trailer, end back-tack, overlap, pending value, and those function
// codes). no_block at the chain's end.
result<block_no> skip_non_shape_codes(block_no b) {
    for (int steps = 0; steps < block_capacity; ++steps) {
        const block_record& r = block_at(b);
        if (!is_control(r)) return b;
        const std::uint8_t c = r.code & code::mask;
        if (c != subcode::trailer && c != subcode::end_backtack && c != subcode::overlap && c != subcode::pending_value)
            return b;
        const auto next = chain_next_block(b);
        if (!next) return err_chain_broken;
        if (*next == link_tail) return no_block;
        if (*next == link_free || *next == link_deleted) return err_chain_broken;
        b = *next;
    }
    return err_chain_broken;
}

// A shape's blocks from its first point: the last point and the block after it.
struct shape_blocks {
    block_no last;
    block_no after;
};

// Walks the point blocks from `first` to the shape's last point (point attribute 0), changing each in place.
// err_chain_broken for a block that is no point, a link that leads nowhere or no last point.
template <class Change>
result<shape_blocks> rewrite_shape_points(block_no first, Change change) {
    block_no b = first;
    for (int steps = 0; steps < block_capacity; ++steps) {
        auto record = get_block(b);
        if (!record || !is_movement(*record)) return err_chain_broken;
        block_record changed = *record;
        change(changed);
        TRY(put_block(b, changed));
        const auto next = following(b);
        if (!next) return next.error();
        if (attribute_of(changed) == point_attribute::last) return shape_blocks{b, *next};
        b = *next;
    }
    return err_chain_broken;
}

bool is_trailer(block_no b) { return is_settings(block_at(b), subcode::trailer); }

// The shape's trailer: the block after its last point when that is one, else a new empty trailer linked in
// there.
result<block_no> trailer_of(const shape_blocks& shape) {
    if (is_trailer(shape.after)) return shape.after;
    block_record trailer{};
    trailer.head = head::control;
    trailer.code = block_code::trailer;
    return insert_block_after(trailer, shape.last);
}

// Writes the trailer in place after `edit` has changed it.
template <class Edit>
status edit_trailer(block_no t, Edit edit) {
    block_record r = block_at(t);
    edit(r.body.trailer);
    return put_block(t, r);
}

// The section part of a trailer from the header: width word 18 (negated for word 19 = 2) and, unless the
// section is offset sewing, the pass count of word 17.
void write_section_part(sc_trailer_fields& t) {
    const pattern_header& h = header();
    t.offset_width = signed_width(h.offset_distance, static_cast<std::uint16_t>(h.direction));
    if (h.operation_mode != section_mode::offset) t.passes = low_byte(h.repeat_count);
}

// The zigzag part from the header: type word 12, width word 11, pitch word 6.
void write_zigzag_part(sc_trailer_fields& t) {
    const pattern_header& h = header();
    t.zigzag_type = low_byte(h.zigzag_type);
    t.zigzag_width = low_byte(h.zigzag_width);
    t.zigzag_pitch = low_byte(h.pitch);
}

// Byte 1 of a point block with the header's section mode (word 15) and joined flag (word 29). Word 29 also
// holds the end back-tack's stroke code, so only its joined bit is taken: the rest would land in the point
// attribute.
void write_section_bits(block_record& r) {
    const pattern_header& h = header();
    const auto joined = static_cast<std::uint8_t>(low_byte(h.end_backtack_stroke) & move_bits::joined);
    const auto section = static_cast<std::uint8_t>(low_byte(h.operation_mode) & move_bits::section_mask);
    r.code = static_cast<std::uint8_t>(joined | section | attribute_of(r));
}

// Switches the section on, or sets it over: the trailer is the shape's own, or a new one.
status set_section_mode(block_no first) {
    const auto shape = rewrite_shape_points(first, write_section_bits);
    if (!shape) return shape.error();
    const auto t = trailer_of(*shape);
    if (!t) return t.error();
    return edit_trailer(*t, write_section_part);
}

status clear_section_mode(block_no first) {
    const bool zigzag = has_zigzag(block_at(first));
    const auto shape = rewrite_shape_points(
        first, [](block_record& r) { r.code = static_cast<std::uint8_t>(r.code & move_bits::attribute_mask); });
    if (!shape) return shape.error();
    if (!is_trailer(shape->after)) return ok;
    if (!zigzag) return delete_block(shape->after);
    return edit_trailer(shape->after, [](sc_trailer_fields& t) {
        t.offset_width = 0;
        t.passes = 0;
    });
}

status set_zigzag(block_no first) {
    const auto shape =
        rewrite_shape_points(first, [](block_record& r) { r.head = static_cast<std::uint8_t>(r.head | head::zigzag); });
    if (!shape) return shape.error();
    const auto t = trailer_of(*shape);
    if (!t) return t.error();
    return edit_trailer(*t, write_zigzag_part);
}

status clear_zigzag(block_no first) {
    const bool has_section = section_of(block_at(first)) != section_mode::none;
    const auto shape = rewrite_shape_points(
        first, [](block_record& r) { r.head = static_cast<std::uint8_t>(r.head & ~head::zigzag); });
    if (!shape) return shape.error();
    if (!is_trailer(shape->after)) return ok;
    if (!has_section) return delete_block(shape->after);
    return edit_trailer(shape->after, [](sc_trailer_fields& t) {
        t.zigzag_type = 0;
        t.zigzag_width = 0;
        t.zigzag_pitch = 0;
    });
}

// After the rebuild of a setting that changed the shape's length: the stitches behind it back in place.
status rebuild_keeping_tail(const shape_tail& before) {
    TRY(rebuild_stitch_list());
    if (before.at_end) return ok;
    return restore_tail_position(before.tail);
}

result<shape_tail> tail_after_stitch(int last) {
    const auto tail = position_after_shape(last);
    if (!tail) return tail.error();
    return shape_tail{*tail, last == header().stitch_count - 1};
}

bool is_pending_value(block_no b) { return is_settings(block_at(b), subcode::pending_value); }
bool is_end_stroke(block_no b) {
    return is_settings(block_at(b), subcode::end_backtack) || is_settings(block_at(b), subcode::overlap);
}

result<block_no> predecessor(block_no b) {
    const auto p = chain_predecessor(b);
    if (!p) return err_chain_broken;
    return *p;
}

} // namespace

bool is_pattern_trailer(block_no b) {
    if (b == 0 || b >= block_capacity) return false;
    const auto link = chain_next_block(b);
    if (!link || *link == link_free || *link == link_deleted) return false;
    return is_trailer(b);
}

status regenerate_keep_end(block_no b) {
    const auto before = pattern_end();
    if (!before) return before.error();
    TRY(guarded_regeneration());
    const auto now = pattern_end();
    if (!now) return now.error();

    const auto f = skip_non_shape_codes(b);
    if (!f) return f.error();
    if (*f == no_block || !decoded_block_at(*f).is_feed()) return ok;
    decoded_block feed = decoded_block_at(*f);
    const auto move = shifted_move({feed.dx, feed.dy}, *before, *now);
    if (!move) return move.error();
    if (move->is_zero()) {
        TRY(delete_block(*f));
    } else {
        feed.dx = move->x;
        feed.dy = move->y;
        block_record record{};
        TRY(encode_block(feed, record));
        TRY(replace_block(record, *f));
    }
    return guarded_regeneration();
}

result<block_no> set_offset_width(block_no trailer, std::int16_t width, std::uint16_t side) {
    block_record r = block_at(trailer);
    r.body.trailer.offset_width = signed_width(width, side);
    // A multiple section keeps its passes; only an offset section has none.
    const auto last = chain_predecessor(trailer);
    if (!last || !is_multiple_section(section_of(block_at(*last)))) r.body.trailer.passes = 0;
    return replace_block(r, trailer);
}

result<block_no> set_multiple_width_and_passes(block_no trailer, std::int16_t width, std::uint16_t side,
                                               std::uint8_t passes) {
    block_record r = block_at(trailer);
    r.body.trailer.offset_width = signed_width(width, side);
    r.body.trailer.passes = passes;
    return replace_block(r, trailer);
}

status set_section_mode_before(block_no trailer, std::uint16_t mode, std::uint16_t joined) {
    const auto bits = static_cast<std::uint8_t>((mode & move_bits::section_mask) | (joined & move_bits::joined));
    auto b = chain_predecessor(trailer);
    for (int steps = 0; b && *b != 0 && steps < block_capacity; ++steps) {
        block_record r = block_at(*b);
        // The walk stays on the trailer's shape: its last point comes first, then the points before it up to
        // the previous shape's last point or the first block that is no point.
        if (!is_movement(r) || (steps > 0 && attribute_of(r) == point_attribute::last)) return ok;
        if (!is_multiple_section(section_of(r))) return ok;
        r.code = static_cast<std::uint8_t>(bits | attribute_of(r));
        const auto copy = replace_block(r, *b);
        if (!copy) return copy.error();
        b = chain_predecessor(*copy);
    }
    return ok;
}

status set_offset_worker(block_no trailer, std::int16_t width, std::uint16_t side) {
    const auto t = set_offset_width(trailer, width, side);
    if (!t) return t.error();
    return regenerate_keep_end(*t);
}

status set_multiple_worker(block_no trailer, std::uint16_t mode, std::uint16_t joined, std::int16_t width,
                           std::uint16_t side, std::uint8_t passes) {
    TRY(set_section_mode_before(trailer, mode, joined));
    const auto t = set_multiple_width_and_passes(trailer, width, side, passes);
    if (!t) return t.error();
    const status s = regenerate_keep_end(*t);
    return s == err_outside_area ? status{ok} : s;
}

status set_section_worker(block_no first) {
    const bool has_section = section_of(block_at(first)) != section_mode::none;
    const bool wanted = is_section_request(header().operation_mode);
    if (wanted) return set_section_mode(first);
    if (has_section) return clear_section_mode(first);
    return ok;
}

result<shape_tail> zigzag_prelude(block_no first) {
    const auto end = find_section_shape_end(first);
    if (!end) return err_chain_broken;
    const auto range = find_stitch_range_before_block(find_prev_owner_block(*end));
    if (!range) return range.error();
    header().range_end = static_cast<std::int16_t>(range->last);
    return tail_after_stitch(range->last);
}

status set_zigzag_worker(block_no first, const shape_tail& before) {
    const bool has_zigzag = (block_at(first).head & head::zigzag) != 0;
    constexpr std::int16_t zigzag_on = 2; // header word 5; any other value switches the zigzag off
    const bool wanted = header().range_length == zigzag_on;
    if (wanted) {
        TRY(set_zigzag(first));
    } else if (has_zigzag) {
        TRY(clear_zigzag(first));
    }
    return rebuild_keeping_tail(before);
}

result<shape_tail> backtacks_prelude() { return tail_after_stitch(header().range_end); }

status set_backtacks_worker(std::int16_t mode, const shape_tail& before) {
    const pattern_header& h = header();
    const auto first = find_block_of_stitch(h.range_start);
    if (!first) return err_chain_broken;
    const auto start = find_section_start(*first);
    if (!start) return err_chain_broken;
    const auto last = find_block_of_stitch(h.range_end);
    if (!last) return err_chain_broken;
    const auto unit_end = find_shape_unit_end(*last);
    if (!unit_end) return err_chain_broken;

    block_no s = *start;
    if (is_settings(block_at(s), subcode::start_backtack)) {
        const auto next = following(s);
        if (!next) return next.error();
        TRY(delete_block(s));
        s = *next;
    }
    // A pending value stays behind the new end block.
    block_no e = *unit_end;
    if (is_pending_value(e)) {
        const auto p = predecessor(e);
        if (!p) return p.error();
        e = *p;
    }
    if (is_end_stroke(e)) {
        const auto p = predecessor(e);
        if (!p) return p.error();
        TRY(delete_block(e));
        e = *p;
    }
    if (is_pending_value(e)) {
        const auto p = predecessor(e);
        if (!p) return p.error();
        e = *p;
    }

    const auto put = [](bool wanted, std::uint8_t subcode, std::int16_t stroke, std::int16_t count,
                        block_no after) -> status {
        if (!wanted || stroke == 0 || count == 0) return ok;
        return code_of(insert_block_after(build_backtack_block(subcode, low_byte(stroke), low_byte(count)), after));
    };
    constexpr std::int16_t backtacks = 2;
    constexpr std::int16_t overlap = 3;
    const auto before_s = predecessor(s);
    if (!before_s) return before_s.error();
    TRY(put(mode == backtacks, subcode::start_backtack, h.start_backtack_stroke, h.start_backtack_count, *before_s));
    TRY(put(mode == backtacks, subcode::end_backtack, h.end_backtack_stroke, h.end_backtack_count, e));
    TRY(put(mode == overlap, subcode::overlap, h.overlap_stroke, h.overlap_count, e));
    return rebuild_keeping_tail(before);
}

} // namespace sc
