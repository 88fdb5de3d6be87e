// Walks over the block chain. Forward walks follow the links; backward walks take the predecessor from the
// chain's index. A consistent chain holds each block once, so every walk stops within block_capacity
// steps; a table that loops is answered as a broken chain instead of walked forever.
#include "store/chain_walks.hpp"

#include "store/block_buffer.hpp"
#include "store/block_chain.hpp"
#include "store/block_codec.hpp"
#include "store/codes.hpp"
#include "store/correspondence.hpp"

namespace sc {
namespace {

constinit std::int16_t end_mode = 0;

constexpr int walk_limit = block_capacity + 1;

// A block as the walks look at it: its bytes and its decoded form.
struct block_view {
    block_record raw;
    decoded_block d;

    bool is(std::uint8_t code) const { return d.code == code; }
    bool is_last_point() const { return d.is_stitch() && d.attribute == point_attribute::last; }
    // A trailer, back-tack or overlap block: the settings that frame a shape's points.
    bool is_shape_setting() const {
        return is(block_code::trailer) || is(block_code::start_backtack) || is(block_code::end_backtack) ||
               is(block_code::overlap);
    }
    // A function code block, or an empty record: byte 0 below the movement marker, byte 1 below 0x20.
    bool is_plain_control() const { return raw.head < head::movement && (raw.code & control_bits::class_mask) == 0; }
};

result<block_view> view(int b) {
    const auto r = get_block(b);
    if (!r) return r.error();
    block_view v{*r, {}};
    decode_block(v.raw, v.d);
    return v;
}

// An arc or circle point that owns no stitches: only its ordinary points do.
constexpr bool is_unowned_arc_point(std::uint8_t kind, std::uint8_t attribute) {
    return (kind == SC_KIND_CIRCLE || kind == SC_KIND_ARC) && attribute != point_attribute::ordinary;
}

// From b forward to the first stitch block that is a shape's last point, passing every other block; the
// tail when the chain ends first.
result<block_no> last_point_from(block_no b) {
    for (int steps = 0; steps < walk_limit; ++steps) {
        const auto v = view(b);
        if (!v) return err_chain_broken;
        if (v->is_last_point()) return b;
        const auto next = step_forward(b);
        if (!next) return next;
        if (*next == no_block) return b;
        b = *next;
    }
    return err_chain_broken;
}

// Moves `end` onto the block after it when that block has one of the given codes.
status absorb_next(block_no& end, std::uint8_t code_a, std::uint8_t code_b) {
    const auto next = step_forward(end);
    if (!next) return next.error();
    if (*next == no_block) return ok;
    const auto v = view(*next);
    if (!v) return err_chain_broken;
    if (v->is(code_a) || v->is(code_b)) end = *next;
    return ok;
}

// The 0x20-class blocks that trail a shape's points, as decode_block_to_current codes them: trailer and
// pending value (0), end back-tack (5) and overlap (6).
bool trails_shape(block_class c) {
    const std::uint8_t code = current_block().code;
    return c == block_class::settings && (code == 0 || code == subcode::end_backtack || code == subcode::overlap);
}

// The first block from b itself that can open a section: a movement, function code or start back-tack
// block.
result<block_no> first_section_block_from(block_no b) {
    for (int steps = 0; steps < walk_limit; ++steps) {
        const auto r = get_block(b);
        if (!r) return err_block_buffer_full;
        const bool control = r->head == head::control;
        const bool settings = (r->code & control_bits::class_mask) == control_bits::settings_class;
        if (r->head >= head::movement || (control && !settings) ||
            (control && r->code == (control_bits::settings_class | subcode::start_backtack)))
            return b;
        const auto next = chain_next_block(b);
        if (!next || *next == link_free) return err_block_buffer_full;
        b = *next;
    }
    return err_chain_broken;
}

std::uint8_t copy_flags(int n) {
    const auto r = get_correspondence_record(n);
    return r ? r->flags : 0;
}

// The start of the run of records flagged `mark` that ends at `last`.
int run_start(int last, std::uint8_t mark) {
    int first = last;
    while (first > 0 && copy_flags(first - 1) == mark) --first;
    return first;
}

} // namespace

result<block_no> step_forward(block_no b) {
    const auto next = chain_next_block(b);
    if (!next || *next == link_free || *next == link_deleted) return err_chain_broken;
    return *next;
}

result<block_no> step_back(block_no b) {
    const auto p = chain_predecessor(b);
    if (!p) return err_chain_broken;
    return p;
}

result<block_no> find_next_movement_block(block_no b, walk_mode mode) {
    for (int steps = 0; steps < walk_limit; ++steps) {
        const auto next = step_forward(b);
        if (!next || *next == no_block) return next;
        b = *next;
        const auto v = view(b);
        if (!v) return err_chain_broken;
        if (v->d.is_movement()) {
            if (mode == walk_mode::movement || !is_unowned_arc_point(v->d.kind, v->d.attribute)) return b;
        } else if (mode == walk_mode::owners && v->is_plain_control()) {
            return b;
        }
    }
    return err_chain_broken;
}

result<block_no> find_movement_block_from(block_no b, walk_mode mode) {
    const auto p = step_back(b);
    if (!p) return p;
    return find_next_movement_block(*p, mode);
}

result<block_no> find_prev_movement_block(block_no b, walk_mode mode) {
    for (int steps = 0; steps < walk_limit; ++steps) {
        if (b == 0) return block_no{0};
        const auto raw = get_block(b);
        const auto c = decode_block_to_current(b);
        if (!raw || !c) return err_chain_broken;
        const decoded_block& cur = current_block();
        if (*c == block_class::movement &&
            (mode == walk_mode::movement || !is_unowned_arc_point(cur.kind, cur.attribute)))
            return b;
        // In owner mode a function code block counts, and so does an empty record whatever its kind bits.
        if (mode == walk_mode::owners && raw->head < head::movement && (raw->code & control_bits::class_mask) == 0)
            return b;
        const auto p = chain_predecessor(b);
        if (!p) return block_no{0};
        b = *p;
    }
    return err_chain_broken;
}

result<block_no> find_prev_movement_before(block_no b, walk_mode mode) {
    const auto p = chain_predecessor(b);
    if (!p) return block_no{0};
    return find_prev_movement_block(*p, mode);
}

result<block_no> find_shape_unit_end(block_no b) {
    auto v = view(b);
    if (!v) return err_chain_broken;
    if (v->is(block_code::start_backtack)) {
        const auto next = step_forward(b);
        if (!next) return next;
        if (*next != no_block) {
            b = *next;
            v = view(b);
            if (!v) return err_chain_broken;
        }
    }
    block_no end = b;
    if (v->d.is_stitch()) {
        const auto last = last_point_from(b);
        if (!last) return last;
        end = *last;
    } else if (!v->is(block_code::trailer) && !v->is(block_code::end_backtack) && !v->is(block_code::overlap) &&
               !v->is(block_code::pending_value)) {
        return b; // a feed, a function code or a second start back-tack is a unit of its own
    }
    TRY(absorb_next(end, block_code::trailer, block_code::trailer));
    TRY(absorb_next(end, block_code::end_backtack, block_code::overlap));
    TRY(absorb_next(end, block_code::pending_value, block_code::pending_value));
    return end;
}

result<block_no> find_section_start(block_no b) {
    // Back over the settings that close b's shape, if b is one of them, to the shape's last point.
    const std::uint8_t closing[][2] = {
        {block_code::pending_value, block_code::pending_value},
        {block_code::end_backtack, block_code::overlap},
        {block_code::trailer, block_code::trailer},
    };
    for (const auto& codes : closing) {
        const auto v = view(b);
        if (!v) return err_chain_broken;
        if (!v->is(codes[0]) && !v->is(codes[1])) continue;
        const auto p = step_back(b);
        if (!p) return p;
        b = *p;
    }

    // Then over any further trailing settings.
    block_no c = b;
    for (int steps = 0;; ++steps) {
        if (steps == walk_limit) return err_chain_broken;
        const auto cls = decode_block_to_current(c);
        if (!cls || !trails_shape(*cls)) break;
        const auto p = step_back(c);
        if (!p) return p;
        c = *p;
    }

    // Back through the points of the shape, and the settings between them, until the block before is
    // neither; when that block is the last point of the shape before, the section starts at the first
    // block after it that can open one.
    for (int steps = 0; steps < walk_limit; ++steps) {
        const auto p = chain_predecessor(c);
        if (!p) return c;
        const auto cls = decode_block_to_current(*p);
        if (!cls) return c;
        const decoded_block& pd = current_block();
        // The current block reads an empty record with bit 0x40 in byte 0 like a stitch; it is none.
        const bool stitch =
            *cls == block_class::movement && pd.code == head::stitch && block_at(*p).head >= head::movement;
        if (!stitch && *cls != block_class::settings) return c;
        if (stitch && pd.attribute == point_attribute::last) return first_section_block_from(c);
        c = *p;
    }
    return err_chain_broken;
}

result<block_no> find_section_shape_end(block_no b) {
    const auto start = find_section_start(b);
    if (!start) return err_chain_broken;
    block_no end = *start;
    auto v = view(end);
    if (!v) return err_chain_broken;
    if (v->is(block_code::start_backtack)) {
        const auto next = step_forward(end);
        if (!next) return next;
        if (*next == no_block) return end;
        end = *next;
        v = view(end);
        if (!v) return err_chain_broken;
    }
    if (!v->d.is_stitch()) return end;
    return last_point_from(end);
}

result<block_no> find_section_first_block(block_no b) {
    const auto start = find_section_start(b);
    if (!start) return err_chain_broken;
    const auto v = view(*start);
    if (!v) return err_chain_broken;
    if (!v->is(block_code::start_backtack)) return start;
    const auto next = step_forward(*start);
    if (!next || *next == no_block) return err_chain_broken;
    return next;
}

result<int> count_shape_points(block_no b) {
    const auto start = find_section_start(b);
    if (!start) return err_chain_broken;
    block_no cur = *start;
    bool counting = false;
    int n = 0;
    for (int steps = 0; steps < walk_limit; ++steps) {
        const auto v = view(cur);
        if (!v) return err_chain_broken;
        if (v->is_shape_setting()) {
            if (counting) return err_chain_broken;
        } else {
            counting = true;
            ++n;
            if (v->d.attribute == point_attribute::last) {
                if (n >= point_capacity) return err_point_list_full;
                return n;
            }
        }
        const auto next = step_forward(cur);
        if (!next || *next == no_block) return err_chain_broken;
        cur = *next;
    }
    return err_chain_broken;
}

result<shape_end> find_shape_end(block_no b) {
    block_no end = b;
    for (int steps = 0;; ++steps) {
        if (steps == walk_limit) return err_chain_broken;
        const auto cls = decode_block_to_current(end);
        if (!cls) return err_chain_broken;
        if (*cls != block_class::movement) return err_not_movement;
        if (current_block().attribute == point_attribute::last) break;
        const auto next = step_forward(end);
        if (!next) return next.error();
        if (*next == no_block) break;
        end = *next;
    }
    // An arc or circle's last point owns nothing: its last stitches are found from the point before it.
    block_no owner_side = end;
    const std::uint8_t kind = current_block().kind;
    if (kind == SC_KIND_CIRCLE || kind == SC_KIND_ARC) {
        const auto p = step_back(end);
        if (!p) return p.error();
        owner_side = *p;
    }
    const auto range = find_stitch_range_before_block(owner_side);
    return shape_end{end, range ? range->last : -1};
}

result<block_no> find_next_trailer(block_no b) {
    for (int steps = 0; steps < walk_limit; ++steps) {
        const auto v = view(b);
        if (!v) return err_failed;
        if (v->is(block_code::trailer)) return b;
        const auto next = step_forward(b);
        if (!next || *next == no_block) return err_failed;
        b = *next;
    }
    return err_failed;
}

result<offset_distance> get_offset_distance(block_no trailer) {
    const auto r = get_block(trailer);
    if (!r) return r.error();
    const std::int16_t width = r->body.trailer.offset_width;
    if (width > 0) return offset_distance{width, offset_side_right};
    return offset_distance{static_cast<std::int16_t>(-width), offset_side_left};
}

result<stitch_range> find_start_backtack_copies(block_no b) {
    const auto range = find_block_stitch_range(b);
    if (!range) return err_failed;
    int last = range->last;
    while (last >= range->first && copy_flags(last) != copy_mark::start_backtack) --last;
    if (last < range->first) return err_failed;
    return stitch_range{run_start(last, copy_mark::start_backtack), last};
}

result<stitch_range> find_end_backtack_copies(block_no b) {
    const auto section_end = find_section_shape_end(b);
    if (!section_end) return err_chain_broken;
    const auto shape = find_shape_end(*section_end);
    if (!shape) return err_chain_broken;
    const auto owner = find_prev_movement_block(shape->end, walk_mode::owners);
    if (!owner) return err_chain_broken;
    const auto range = find_block_stitch_range(*owner);
    if (!range || copy_flags(range->last) != copy_mark::end_or_overlap) return err_failed;
    return stitch_range{run_start(range->last, copy_mark::end_or_overlap), range->last};
}

sewing_state block_sewing_state_at(block_no b) {
    bool after_feed = false;
    for (int steps = 0; steps < walk_limit && b != 0; ++steps) {
        const auto v = view(b);
        if (!v) return sewing_state::none;
        const std::uint8_t c = v->d.code;
        if (!after_feed) {
            if (c == code::stitch) return sewing_state::sewing;
            if (c == code::code_2) return sewing_state::after_code_2;
            if (c == code::code_7) return sewing_state::after_code_7;
            if (code::is_feed(c)) after_feed = true;
        } else {
            if (c == code::stitch || c == code::code_2) return sewing_state::feeding_after_sewing;
            if (c == code::code_7) return sewing_state::after_code_7;
        }
        const auto p = chain_predecessor(b);
        if (!p) return sewing_state::none;
        b = *p;
    }
    return sewing_state::none;
}

status require_sewing_at_block(block_no b) {
    return block_sewing_state_at(b) == sewing_state::sewing ? ok : status{err_not_sewing};
}

void set_end_code_mode(std::int16_t mode) { end_mode = mode; }

bool check_end_code() {
    const auto tail = chain_tail();
    if (!tail) return false;
    if (end_mode != end_code_mode_drop_feed) {
        const auto v = view(*tail);
        return v && code::is_end(v->d.code);
    }
    bool found = false;
    block_no b = *tail;
    for (int steps = 0; steps < walk_limit && b != 0; ++steps) {
        const auto v = view(b);
        if (!v) break;
        if (!code::is_end(v->d.code)) {
            if (v->d.is_feed()) (void)delete_block(b);
            break;
        }
        found = true;
        const auto p = chain_predecessor(b);
        if (!p) break;
        b = *p;
    }
    return found;
}

status append_feed_at_end(vec move, bool before_end) {
    const auto tail = chain_tail();
    if (!tail) return err_block_buffer_full;
    block_no pos = *tail;
    if (before_end) {
        const auto v = view(pos);
        if (v && code::is_end(v->d.code)) {
            const auto p = chain_predecessor(pos);
            if (!p) return err_block_buffer_full;
            pos = *p;
        }
    }

    const int count = header().stitch_count;
    if (require_sewing_before_stitch(count) == ok && count > 1) {
        const auto last = read_stitch_code(count - 1);
        if (!last || *last != code::code_20) {
            const auto stop = insert_block_after(build_function_block(code::code_2, 0, 0), pos);
            if (!stop) return stop.error();
            pos = *stop;
        }
    }
    if (move.is_zero()) return ok;
    return code_of(insert_block_after(feed_block(move.x, move.y), pos));
}

} // namespace sc
