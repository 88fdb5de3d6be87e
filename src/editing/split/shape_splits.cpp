// Cutting one shape at a stitch. Every cut has the same outline: the shape's point blocks that hold the
// cut are taken out of the chain, the pieces are built from the stitch records behind the running
// position, and the rest of the chain is linked back behind the last new block:
//
//     before:   ... O  [$]  L(line, stitches s..e)  [t] [%] [*]  next ...
//     cut at n: ... O  [$]  L1(s..n-1) [t'] [*']  L2(n..e) [t'']  [%]  next ...
//
// (O the block before the shape; t, %, * its trailer, end back-tack and pending value; primes are copies.)
//
// Owners follow the rule regeneration stamps them by: a record names the block after which its shape, or
// its segment of a polyline or curve, begins. So L1's records keep O, L2's records name L1, and what L
// owned (the next shape's records) passes to L2. A cut renumbers exactly that, so that the next look-up
// of stitch n finds L2 without a regeneration.
//
// The remembered trailer and pending value of the shape go with the pieces: each piece of a zigzag shape
// that ends gets a trailer copy; the pending value goes, once per armed edit, behind the first piece that
// ends, and the original leaves the chain only when a copy of it stands.
#include "editing/split/shape_splits.hpp"

#include "editing/edit_frame.hpp"
#include "editing/split/dissolve.hpp"
#include "editing/split/split_at_stitch.hpp"
#include "frame/operation_frame.hpp"
#include "geometry/arcs.hpp"
#include "sewing/control_block_memo.hpp"
#include "store/block_buffer.hpp"
#include "store/block_chain.hpp"
#include "store/chain_walks.hpp"
#include "store/codes.hpp"
#include "store/correspondence.hpp"
#include "store/numeric.hpp"
#include "store/stitch_runs.hpp"

#include <optional>

namespace sc {
namespace {

// Copies of the pending value placed during the current cut; the original goes only when this is not 0.
int pending_copies_made = 0;

bool sews(const decoded_block& d) { return d.code == block_code::stitch || d.code == head::stitch; }

// A point block read as a template for the blocks that replace it.
result<decoded_block> point_template(block_no b) {
    const auto record = get_block(b);
    if (!record || record->head < head::movement) return err_chain_broken;
    decoded_block d;
    decode_block(*record, d);
    return d;
}

bool is_kind(const decoded_block& d, shape_kind k) { return sews(d) && d.kind == static_cast<std::uint8_t>(k); }

result<block_record> encode_point(const decoded_block& shape, vec move, std::uint8_t attribute) {
    decoded_block d = shape;
    d.code = sews(shape) ? block_code::stitch : block_code::feed;
    d.attribute = attribute;
    d.dx = move.x;
    d.dy = move.y;
    block_record r{};
    TRY(encode_block(d, r));
    return r;
}

// A point block put together from the template's head fields, speed, pitch and attributes, without the
// block encoder: a single stitch that a cut makes of a zigzag pair keeps its shape's pitch in byte 3, where
// the encoder writes 0, so that a later merge into a curve still has a pitch to sew it at.
block_record assemble_point(const decoded_block& shape, vec move, std::uint8_t attribute) {
    if (!sews(shape)) return feed_block(move.x, move.y);
    const movement_head bytes =
        compose_movement_head(head::stitch, shape.kind, shape.section, shape.joined, shape.zigzag, attribute);
    return assemble_movement_block(bytes, low_byte(shape.speed), low_byte(shape.pitch), move.x, move.y,
                                   pack_quality(shape.quality));
}

block_no remembered(std::uint8_t sub) {
    const auto b = memo_get(memo_table::after_shape, sub);
    return b ? *b : no_block;
}

result<block_no> next_of(block_no b) {
    const auto link = chain_next_block(b);
    if (!link) return link.error();
    if (*link == link_free || *link == link_deleted) return err_chain_broken;
    return *link; // link_tail reads as no_block
}

bool is_chained(block_no b) {
    const auto link = chain_next_block(b);
    return link && *link != link_free && *link != link_deleted;
}

// Takes a remembered block out of the chain; one that is already out (or none) is left alone.
status unlink_if_chained(block_no b) {
    if (b == no_block || !is_chained(b)) return ok;
    return delete_block(b);
}

// A copy of block `original` inserted after `at`, the rest of the chain kept behind it.
result<block_no> insert_copy_after(block_no original, block_no at) {
    const auto record = get_block(original);
    if (!record) return record.error();
    return insert_block_after(*record, at);
}

// The pending-value copy inserted after `at` while the re-emission is armed; `at` itself otherwise.
result<block_no> insert_pending_copy(block_no at) {
    const block_no pending = remembered(subcode::pending_value);
    if (pending == no_block || !pending_value_reemit_flag()) return at;
    const auto copy = insert_copy_after(pending, at);
    if (!copy) return copy;
    set_pending_value_reemit_flag(false);
    ++pending_copies_made;
    return copy;
}

// The pending value's original leaves the chain once a copy of it stands behind a piece.
status retire_pending_original() {
    if (pending_copies_made == 0) return ok;
    TRY(unlink_if_chained(remembered(subcode::pending_value)));
    return memo_clear_code(memo_table::after_shape, subcode::pending_value);
}

result<vec> moves_of(int first, int last) {
    if (last < first) return vec{};
    return sum_moves_in_range(first, last);
}

status give_owner(block_no owner, int first, int last) {
    if (first > last) return ok;
    return set_owner_range(owner, first, last);
}

// The records from k on that share record k's owner pass to `owner`.
status give_run_from(int k, block_no owner) {
    if (k >= stitch_count_in_table()) return ok;
    const block_no old = owner_record_at(k).owner;
    int last = k;
    while (last + 1 < stitch_count_in_table() && owner_record_at(last + 1).owner == old) ++last;
    return give_owner(owner, k, last);
}

// Back-tack copies are sewn with the seam they repeat: the start copies with the shape's first own stitch,
// the end copies with its last.
status own_start_copies(const shape_bounds& s) {
    if (s.first >= s.start) return ok;
    const auto owner = get_owner(s.start);
    if (!owner) return owner.error();
    return give_owner(*owner, s.first, s.start - 1);
}
status own_end_copies(const shape_bounds& s) {
    if (s.last >= s.last_with_copies) return ok;
    const auto owner = get_owner(s.last);
    if (!owner) return owner.error();
    return give_owner(*owner, s.last + 1, s.last_with_copies);
}

// An overlap cannot stay on a shape that was opened; end copies keep their seam's owner otherwise.
status close_end_of_opened_shape(const shape_bounds& s) {
    const block_no overlap = remembered(subcode::overlap);
    if (overlap != no_block) return dissolve_end_backtack(overlap);
    return own_end_copies(s);
}

constexpr bool same_parity(int a, int b) { return (a - b) % 2 == 0; }

// The settings blocks that may close a shape: trailer, end back-tack, overlap and pending value, with room
// for a copy of each that a cut left behind.
constexpr int closing_blocks_limit = 8;

// Whether the settings blocks directly after b hold `target`.
bool follows_in_unit(block_no b, block_no target) {
    for (int steps = 0; steps < closing_blocks_limit; ++steps) {
        const auto next = next_of(b);
        if (!next || *next == no_block) return false;
        if (*next == target) return true;
        const auto record = get_block(*next);
        if (!record || record->head != head::control ||
            (record->code & control_bits::class_mask) != control_bits::settings_class)
            return false;
        b = *next;
    }
    return false;
}

// The last of the settings blocks directly after b, or b.
block_no unit_tail(block_no b) {
    for (int steps = 0; steps < closing_blocks_limit; ++steps) {
        const auto next = next_of(b);
        if (!next || *next == no_block) return b;
        const auto record = get_block(*next);
        if (!record || record->head != head::control ||
            (record->code & control_bits::class_mask) != control_bits::settings_class)
            return b;
        b = *next;
    }
    return b;
}

// Takes the settings blocks directly after b out of the chain: a point that no longer ends its shape
// must be followed by the next point.
status drop_settings_after(block_no b) {
    while (unit_tail(b) != b) {
        const auto next = next_of(b);
        if (!next) return next.error();
        TRY(delete_block(*next));
    }
    return ok;
}

// A straight-line part of an arc or circle whose points lie on no circle: one line block per stitch group,
// each owning the next group's records.
result<block_no> rebuild_as_lines(decoded_block shape, int first, int last, int group, bool zigzag, block_no& position,
                                  block_no owner0) {
    shape.kind = SC_KIND_LINE;
    block_no owner = owner0;
    for (int g = first; g <= last; g += group) {
        const int g_last = g + group - 1 < last ? g + group - 1 : last;
        const auto move = moves_of(g, g_last);
        if (!move) return move.error();
        TRY(give_owner(owner, g, g_last));
        const auto line = emit_point_block(shape, *move, point_attribute::last, position, zigzag);
        if (!line) return line;
        owner = *line;
    }
    return owner;
}

// A polyline point that the polyline goes on after: an ordinary point or a corner.
bool is_open_polyline_point(const decoded_block& d) {
    return is_kind(d, shape_kind::polyline) && d.attribute != point_attribute::last;
}

// Makes polyline point `prev` the end of the first piece (copy-on-write), with a trailer copy for a zigzag
// shape. With `bring_pending` the pending value that stands behind the next shape's first end comes
// forward behind it: the first piece had no block of its own to take it. Answers prev's new slot.
result<block_no> end_first_piece_at(block_no prev, bool zigzag, bool bring_pending) {
    const auto prev_end = replace_block_attribute(prev, point_attribute::last);
    if (!prev_end) return prev_end;
    reassign_owner(prev, *prev_end);
    block_no tail = *prev_end;
    if (zigzag && remembered(subcode::trailer) != no_block) {
        const auto resume = next_of(*prev_end);
        if (!resume) return resume;
        const auto copy = memo_emit_code(memo_table::after_shape, subcode::trailer, tail);
        if (!copy) return copy;
        tail = *copy;
        TRY(chain_set_link(tail, *resume));
    }
    if (!bring_pending) return prev_end;

    const auto second = next_of(tail);
    if (!second || *second == no_block) return err_chain_broken;
    const auto second_end = find_shape_end(*second);
    if (!second_end) return second_end.error();
    const auto after_second = next_of(second_end->end);
    if (!after_second) return after_second;
    TRY(memo_clear_code(memo_table::after_shape, subcode::pending_value));
    if (*after_second != no_block)
        static_cast<void>(memo_record_forward_code(*after_second, memo_table::after_shape, subcode::pending_value));
    const block_no moved = remembered(subcode::pending_value);
    if (moved == no_block) return prev_end;
    const auto copy = insert_copy_after(moved, tail);
    if (!copy) return copy;
    TRY(unlink_if_chained(moved));
    set_pending_value_reemit_flag(false);
    return prev_end;
}

// Where on an even-pitch curve that starts at b the point `target` lies, relative to the curve's start:
// the sum of the point moves from b through it. std::nullopt when target is no point of the curve.
result<std::optional<vec>> place_on_curve(block_no b, block_no target) {
    vec place;
    for (int steps = 0; steps < point_capacity; ++steps) {
        const auto d = point_template(b);
        if (!d || !is_kind(*d, shape_kind::even_pitch_curve)) return err_chain_broken;
        place += vec{d->dx, d->dy};
        if (b == target) return std::optional<vec>{place};
        if (d->attribute == point_attribute::last) return std::optional<vec>{};
        const auto next = next_of(b);
        if (!next || *next == no_block) return err_chain_broken;
        b = *next;
    }
    return err_chain_broken;
}

// The curve point that follows `owner` on the way on from point m (already out of the chain; `after_m` was
// linked behind it, `p` is its place): the point whose segment holds the stitches that `owner` owns. Every
// point walked must be a point of the same curve, else the chain is broken.
struct curve_point {
    block_no point = no_block;
    decoded_block decoded;
    vec place;
};
result<curve_point> point_after_owner(block_no m, const decoded_block& m_point, block_no after_m, block_no owner,
                                      vec p) {
    block_no before = m;
    bool before_ends_curve = m_point.attribute == point_attribute::last;
    curve_point at{.point = after_m, .decoded = {}, .place = p};
    for (int steps = 0; steps < point_capacity; ++steps) {
        if (before_ends_curve || at.point == no_block) return err_chain_broken;
        const auto d = point_template(at.point);
        if (!d || !is_kind(*d, shape_kind::even_pitch_curve)) return err_chain_broken;
        at.decoded = *d;
        at.place += vec{d->dx, d->dy};
        if (before == owner) return at;
        before = at.point;
        before_ends_curve = d->attribute == point_attribute::last;
        const auto next = next_of(at.point);
        if (!next) return next.error();
        at.point = *next;
    }
    return err_chain_broken;
}

// O, the point after which the segment that stitch k starts in begins, on the even-pitch curve whose first
// point is b and first own stitch `start`; `k_start` is where stitch k starts. Record k - 1 names it,
// unless k starts exactly on the point that owns record k.
result<block_no> segment_owner_of(block_no b, int start, int k, vec k_start) {
    const auto owner_k = get_owner(k);
    if (!owner_k) return owner_k.error();
    if (k <= start) return *owner_k;
    const auto owner_before = get_owner(k - 1);
    if (!owner_before) return owner_before.error();
    if (*owner_before == *owner_k) return *owner_before;
    const auto place = place_on_curve(b, *owner_k);
    if (!place) return place.error();
    return *place && **place == k_start ? *owner_k : *owner_before;
}

} // namespace

result<block_no> emit_point_block(decoded_block shape, vec move, std::uint8_t attribute, block_no& position,
                                  bool with_trailer_copy) {
    const auto made = append_block_after(position, assemble_point(shape, move, attribute));
    if (!made) return made;
    position = *made;
    if (attribute != point_attribute::last) return made;

    if (with_trailer_copy && shape.zigzag != 0 && remembered(subcode::trailer) != no_block) {
        const auto copy = memo_emit_code(memo_table::after_shape, subcode::trailer, position);
        if (!copy) return copy;
        position = *copy;
    }
    if (remembered(subcode::pending_value) != no_block && pending_value_reemit_flag()) {
        const auto copy = memo_emit_code(memo_table::after_shape, subcode::pending_value, position);
        if (!copy) return copy;
        position = *copy;
        set_pending_value_reemit_flag(false);
        ++pending_copies_made;
    }
    return made;
}

result<block_no> rebuild_as_single_stitches(int first, int last, block_no& position) {
    const auto start_owner = find_prev_movement_block(position, walk_mode::owners);
    if (!start_owner) return start_owner;
    block_no owner = *start_owner;
    for (int k = first; k <= last; ++k) {
        const auto rec = read_stitch_record(k);
        if (!rec) return rec.error();
        block_record made{};
        if (rec->code() == code::stitch) {
            decoded_block d;
            d.code = block_code::stitch;
            d.kind = SC_KIND_SINGLE_STITCH;
            d.speed = static_cast<std::int16_t>(rec->code_byte & code::speed_mask);
            d.dx = rec->xy.x;
            d.dy = rec->xy.y;
            d.quality = unpack_quality(rec->quality);
            TRY(encode_block(d, made));
        } else if (code::is_feed(rec->code())) {
            made = feed_block(rec->xy.x, rec->xy.y);
        } else if (rec->code() == code::code_19) {
            std::uint16_t words[7];
            for (std::size_t i = 0; i < 7; ++i) words[i] = code19_payload()[i];
            made = build_code19_block(words);
        } else {
            decoded_block d;
            d.code = rec->code();
            d.dx = rec->xy.x;
            d.dy = rec->xy.y;
            TRY(encode_block(d, made));
        }
        const auto inserted = insert_block_after(made, position);
        if (!inserted) return inserted;
        position = *inserted;
        const auto after = insert_pending_copy(position);
        if (!after) return after;
        position = *after;

        TRY(set_correspondence_record(k, owner));
        owner = *inserted;
    }
    // What followed the records now follows the last new block; end copies at its head keep their seam's.
    const int count = stitch_count_in_table();
    if (last + 1 < count) {
        const block_no old = owner_record_at(last + 1).owner;
        int k = last + 1;
        while (k < count && owner_record_at(k).owner == old && owner_record_at(k).flags == copy_mark::end_or_overlap)
            ++k;
        if (k < count && owner_record_at(k).owner == old) TRY(give_run_from(k, owner));
    }
    return owner;
}

result<single_stitch_pair> make_two_single_stitches(decoded_block shape, int k, block_no& position, block_no owner) {
    shape.code = block_code::stitch;
    shape.kind = SC_KIND_SINGLE_STITCH;
    shape.zigzag = 0;
    shape.section = section_mode::none;
    shape.joined = 0;
    single_stitch_pair pair;
    for (int i = 0; i < 2; ++i) {
        const auto move = moves_of(k + i, k + i);
        if (!move) return move.error();
        const auto made = emit_point_block(shape, *move, point_attribute::last, position, false);
        if (!made) return made.error();
        TRY(set_correspondence_record(k + i, i == 0 ? owner : pair.first));
        (i == 0 ? pair.first : pair.second) = *made;
        pair.moves += *move;
    }
    return pair;
}

result<block_no> rebuild_as_arc(decoded_block shape, int first, int last, int group, block_no& position) {
    const int half = (last - first + 1) / group / 2 * group;
    const auto u = moves_of(first, first + half - 1);
    if (!u) return u.error();
    const auto w = moves_of(first + half, last);
    if (!w) return w.error();
    if (circle_and_direction({vec{}, *u, *u + *w}, static_cast<double>(shape.pitch)) != ok) return err_failed;

    shape.kind = SC_KIND_ARC;
    const auto pass = emit_point_block(shape, *u, point_attribute::ordinary, position, false);
    if (!pass) return pass;
    const auto end = emit_point_block(shape, *w, point_attribute::last, position, group == 2);
    if (!end) return end;
    return pass;
}

namespace {

// Records first..last as one arc, or as lines per group when their points lie on no circle. Answers the
// anchor: the arc's pass point, or the last line.
result<block_no> lay_arc_or_lines(const decoded_block& shape, int first, int last, int group, bool zigzag,
                                  block_no& position, block_no owner_before) {
    const auto arc = rebuild_as_arc(shape, first, last, group, position);
    if (arc || arc.code() != err_failed) return arc;
    return rebuild_as_lines(shape, first, last, group, zigzag, position, owner_before);
}

// Whether the part first..last nearly closes: its ends lie closer together than a third of the way to its
// middle. The circle through the two ends and the middle then hangs on the short chord between the ends,
// and the unit of truncation in its end point tilts the whole circle by several units.
result<bool> nearly_closes(int first, int last, int group) {
    const int half = (last - first + 1) / group / 2 * group;
    const auto to_middle = moves_of(first, first + half - 1);
    if (!to_middle) return to_middle.error();
    const auto chord = moves_of(first, last);
    if (!chord) return chord.error();
    const auto square = [](vec v) { return std::int64_t{v.x} * v.x + std::int64_t{v.y} * v.y; };
    return 9 * square(*chord) < square(*to_middle);
}

// n - 1 and n of a line as two single stitches after `position`, record n - 1 given `owner`. When the part
// before them is empty, the pending value goes behind n - 1: no first piece stands to take it.
result<single_stitch_pair> sew_line_pair(const decoded_block& line, int n, block_no& position, block_no owner) {
    const auto singles = make_two_single_stitches(line, n - 1, position, owner);
    if (!singles) return singles;
    if (empty_split_part_flag() && remembered(subcode::pending_value) != no_block) {
        const auto copy = insert_copy_after(remembered(subcode::pending_value), singles->first);
        if (!copy) return copy.error();
        ++pending_copies_made;
    }
    return singles;
}

// Ends a cut of a line, arc or circle whose block b is out of the chain: links `rest` behind the last new
// block, hands what b owned to `anchor`, and settles the remembered blocks. A zigzag shape's trailer goes,
// since each piece has its copy; the pending value goes once a copy of it stands.
status link_pieces(block_no b, block_no anchor, block_no position, block_no rest, bool zigzag) {
    reassign_owner(b, anchor);
    TRY(chain_set_link(position, rest));
    if (zigzag) TRY(unlink_if_chained(remembered(subcode::trailer)));
    return retire_pending_original();
}

} // namespace

status rebuild_arc_part(decoded_block shape, int first, int last, bool zigzag, block_no& position, block_no& owner,
                        stitch_range owned) {
    const int group = zigzag ? 2 : 1;
    if (last < first) return err_failed;
    const int groups = (last - first + 1) / group;
    if (groups <= 1) {
        const auto anchor = rebuild_as_single_stitches(first, last, position);
        if (!anchor) return anchor.error();
        owner = *anchor;
        return ok;
    }
    const block_no owner0 = owner;
    TRY(give_owner(owner0, owned.first, owned.last));
    const auto closes = groups >= 4 ? nearly_closes(first, last, group) : result<bool>{false};
    if (!closes) return closes.error();
    if (*closes) {
        // Two arcs of about half the part each, well apart at their ends. The pending value goes behind the
        // second: the part ends there.
        const int second = first + groups / 2 * group;
        const bool armed = pending_value_reemit_flag();
        set_pending_value_reemit_flag(false);
        const auto first_arc = lay_arc_or_lines(shape, first, second - 1, group, zigzag, position, owner0);
        set_pending_value_reemit_flag(armed);
        if (!first_arc) return first_arc.error();
        TRY(give_owner(*first_arc, second, last));
        const auto second_arc = lay_arc_or_lines(shape, second, last, group, zigzag, position, *first_arc);
        if (!second_arc) return second_arc.error();
        owner = *second_arc;
    } else {
        const auto anchor = lay_arc_or_lines(shape, first, last, group, zigzag, position, owner0);
        if (!anchor) return anchor.error();
        owner = *anchor;
    }
    if (owned.last + 1 < stitch_count_in_table()) TRY(give_run_from(owned.last + 1, owner));
    return ok;
}

result<line_split> split_line_block(bool zigzag, block_no b, int n) {
    set_empty_split_part_flag(false);
    const auto bounds = prepare_shape_split(b, n);
    if (!bounds) return bounds.error();
    pending_copies_made = 0;
    const shape_bounds& s = *bounds;
    const auto line = point_template(b);
    if (!line) return line.error();
    const auto cut = chain_unlink(b);
    if (!cut) return err_chain_broken;
    block_no position = cut->predecessor;
    const auto own = get_owner(s.start);
    if (!own) return own.error();

    line_split split;
    const bool pair = zigzag && !same_parity(s.start, n);
    const int head_last = pair ? n - 2 : n - 1;
    const auto head = moves_of(s.start, head_last);
    if (!head) return head.error();

    // The first piece: everything before n (before n - 1 when the zigzag parity needs a pair).
    block_no last_made = *own;
    if (!head->is_zero()) {
        const auto first_block = emit_point_block(*line, *head, point_attribute::last, position, zigzag);
        if (!first_block) return first_block.error();
        last_made = *first_block;
    } else {
        set_pending_value_reemit_flag(false);
        set_empty_split_part_flag(true);
    }
    TRY(give_owner(*own, s.first, head_last));
    split.out = position;

    vec rest_move = vec{line->dx, line->dy} - *head;
    if (pair) {
        const auto singles = sew_line_pair(*line, n, position, last_made);
        if (!singles) return singles.error();
        split.out = singles->first;
        rest_move -= singles->moves;
        last_made = singles->second;
    }

    // The rest of the line, from n (from n + 1 after a pair).
    const int rest_first = pair ? n + 1 : n;
    TRY(give_owner(last_made, rest_first, s.last_with_copies));
    if (!rest_move.is_zero()) {
        const auto rest = emit_point_block(*line, rest_move, point_attribute::last, position, zigzag);
        if (!rest) return rest.error();
        split.rest = *rest;
        last_made = *rest;
    }
    split.cut = !pair ? line_cut::at_n : split.rest != no_block ? line_cut::pair_then_rest : line_cut::pair_ends_line;

    TRY(link_pieces(b, last_made, position, cut->next, zigzag));
    TRY(own_start_copies(s));
    TRY(own_end_copies(s));
    return split;
}

result<block_no> split_single_stitch_shape(bool /*zigzag*/, block_no /*b*/, int /*n*/) {
    return split_result_at_shape_start;
}

result<block_no> split_line_shape(bool zigzag, block_no b, int n) {
    const auto split = split_line_block(zigzag, b, n);
    if (!split) return split.error();
    return split->out;
}

// An arc or circle (pass point P, end point E) becomes up to three pieces: a new arc for the records before
// n, the two single stitches n - 1 and n when the zigzag parity needs them, and a new arc for the rest.
// A piece of one stitch group becomes single stitches; a piece whose points lie on no circle, lines.
result<block_no> split_arc_shape(bool zigzag, block_no b, int n) {
    const auto bounds = prepare_shape_split(b, n);
    if (!bounds) return bounds.error();
    pending_copies_made = 0;
    const shape_bounds& s = *bounds;
    // Every piece repeats the pass point's settings, the part after n too: an arc's points agree in speed
    // and pitch, and the whole arc is sewn with its first block's attributes.
    const auto arc = point_template(b);
    if (!arc) return arc.error();
    const auto p_cut = chain_unlink(b);
    if (!p_cut || p_cut->next == no_block) return err_chain_broken;
    const block_no end_point = p_cut->next;
    const auto e_cut = chain_unlink(end_point);
    if (!e_cut) return err_chain_broken;
    block_no position = p_cut->predecessor;
    const auto abt = get_owner(s.start);
    if (!abt) return abt.error();
    block_no owner = *abt;

    block_no out = no_block;
    if (zigzag && !same_parity(s.start, n)) {
        if (n - 2 >= s.start) TRY(rebuild_arc_part(*arc, s.start, n - 2, zigzag, position, owner, {s.first, n - 2}));
        const auto singles = make_two_single_stitches(*arc, n - 1, position, owner);
        if (!singles) return singles.error();
        out = singles->first;
        owner = singles->second;
        if (n + 1 <= s.last)
            TRY(rebuild_arc_part(*arc, n + 1, s.last, zigzag, position, owner, {n + 1, s.last_with_copies}));
    } else {
        TRY(rebuild_arc_part(*arc, s.start, n - 1, zigzag, position, owner, {s.first, n - 1}));
        out = position;
        TRY(rebuild_arc_part(*arc, n, s.last, zigzag, position, owner, {n, s.last_with_copies}));
    }

    TRY(link_pieces(b, owner, position, e_cut->next, zigzag));
    TRY(own_start_copies(s));
    TRY(close_end_of_opened_shape(s));
    return out;
}

namespace {

// The polyline segment that holds the cut, made a shape of its own.
struct polyline_segment {
    block_no seg = no_block;    // the segment's point, now the end of a shape
    block_no prev = no_block;   // the block before it
    std::uint8_t attribute = 0; // the point attribute that seg had
};

// Makes seg, the point of the segment that holds n, the end of a one-segment shape (copy-on-write). seg,
// or the line's rest made from it, begins the second piece: it takes the polyline's speed, pitch and
// attributes, which a polyline is sewn with whatever its later points hold.
result<polyline_segment> end_segment_at(block_no b, int n) {
    const auto n_owner = get_owner(n);
    if (!n_owner) return n_owner.error();
    const auto seg_found = find_next_movement_block(*n_owner, walk_mode::owners);
    if (!seg_found || *seg_found == no_block) return err_chain_broken;
    const auto seg_point = point_template(*seg_found);
    if (!seg_point) return seg_point.error();
    const auto polyline = point_template(b);
    if (!polyline) return polyline.error();
    const auto seg_end = encode_point(*polyline, {seg_point->dx, seg_point->dy}, point_attribute::last);
    if (!seg_end) return seg_end.error();
    const auto seg = replace_block(*seg_end, *seg_found);
    if (!seg) return seg.error();
    reassign_owner(*seg_found, *seg);
    const auto prev = chain_predecessor(*seg);
    if (!prev) return err_chain_broken;
    return polyline_segment{.seg = *seg, .prev = *prev, .attribute = seg_point->attribute};
}

// seg now ends a shape: it takes the trailer and the pending value that such an end needs, so that the
// line split sees them in its memo.
status close_segment(bool zigzag, block_no seg) {
    const block_no trailer = remembered(subcode::trailer);
    if (zigzag && trailer != no_block && !follows_in_unit(seg, trailer)) {
        const auto copy = insert_copy_after(trailer, seg);
        if (!copy) return copy.error();
    }
    const block_no pending = remembered(subcode::pending_value);
    if (pending != no_block && pending_value_reemit_flag() && !follows_in_unit(seg, pending)) {
        const auto copy = insert_copy_after(pending, unit_tail(seg));
        if (!copy) return copy.error();
        TRY(unlink_if_chained(pending));
    }
    return ok;
}

// Cuts the one-segment shape as a line. The line split records the memo of the one segment; the
// polyline's own comes back after it.
result<line_split> split_segment(bool zigzag, block_no seg, int n) {
    save_memo_slots(memo_table::before_shape);
    save_memo_slots(memo_table::after_shape);
    const auto split = split_line_block(zigzag, seg, n);
    restore_memo_slots(memo_table::before_shape);
    restore_memo_slots(memo_table::after_shape);
    return split;
}

// When nothing of the segment is left before n, the point before it ends the first piece; so it does when
// the line's first part is no polyline point to go on from. Answers prev's new slot, or no_block when prev
// stays as it was.
result<block_no> end_first_piece_before_segment(block_no prev, bool zigzag, bool at_segment_start) {
    const auto prev_point = point_template(prev);
    const auto after_prev = next_of(prev);
    if (!after_prev) return after_prev.error();
    const auto after_prev_point =
        *after_prev == no_block ? result<decoded_block>{err_failed} : point_template(*after_prev);
    const bool first_piece_empty = at_segment_start || empty_split_part_flag();
    const bool goes_on_after_prev =
        !first_piece_empty && after_prev_point && is_kind(*after_prev_point, shape_kind::polyline);
    if (!prev_point || !is_open_polyline_point(*prev_point) || goes_on_after_prev) return no_block;
    const auto prev_end = end_first_piece_at(prev, zigzag, first_piece_empty);
    if (!prev_end) return prev_end;
    set_empty_split_part_flag(false);
    return prev_end;
}

// The line's rest (or seg itself) continues the polyline with the attribute the cut point had.
status resume_polyline(block_no resumed, std::uint8_t attribute) {
    if (resumed == no_block) return ok;
    TRY(set_block_attribute(resumed, attribute));
    if (attribute != point_attribute::last) TRY(drop_settings_after(resumed));
    return ok;
}

} // namespace

// A polyline is cut inside the segment that holds n: the segment's point `seg` is made the end of a
// one-segment shape and cut as a line. The first piece then ends with the line's first part, or, when n
// starts the segment, with the point before it; the line's rest takes seg's attribute back, so that the
// polyline goes on after it:
//
//     ... prev  seg(attr a)  next ...   ->   ... prev  L1(attr 0) [t']  L2(attr a)  next ...
//     n first of seg's segment          ->   ... prev'(attr 0) [t']  seg(attr a)  next ...
result<block_no> split_polyline_shape(bool zigzag, block_no b, int n) {
    const auto bounds = prepare_shape_split(b, n);
    if (!bounds) return bounds.error();
    const shape_bounds s = *bounds;
    const auto segment = end_segment_at(b, n);
    if (!segment) return segment.error();
    TRY(close_segment(zigzag, segment->seg));

    const auto split = split_segment(zigzag, segment->seg, n);
    const bool at_segment_start = !split && split.code() == split_result_at_shape_start;
    if (!split && !at_segment_start) return split.error();
    const auto prev_end = end_first_piece_before_segment(segment->prev, zigzag, at_segment_start);
    if (!prev_end) return prev_end.error();
    const block_no out = !at_segment_start ? split->out : *prev_end != no_block ? *prev_end : segment->prev;

    const block_no resumed = at_segment_start                         ? segment->seg
                             : split->cut == line_cut::pair_ends_line ? no_block
                                                                      : split->rest;
    TRY(resume_polyline(resumed, segment->attribute));
    TRY(own_start_copies(s));
    TRY(close_end_of_opened_shape(s));
    return out;
}

namespace {

// The state that the steps of an even-pitch curve cut share. Stitch k starts in the segment from O to m;
// the first piece ends at k's start, and the second begins with the rest of q's segment, q being m unless
// a pair reached past m's point.
struct even_curve_cut {
    bool zigzag = false;
    int n = 0;
    shape_bounds s{};
    bool pair = false; // n - 1 and n become single stitches
    int k = 0;         // n, or n - 1 before a pair

    decoded_block curve{};   // the curve's first point: every new block's template
    vec k_start{};           // where stitch k starts, from the curve's start
    block_no o = no_block;   // O, the point after which k's segment begins
    stitch_range o_run{};    // the records that O owns
    bool o_in_shape = false; // O is a point of the curve, not the block before it
    vec o_place{};           // O's place; (0, 0) when it stands before the curve
    curve_point m{};         // the point that ends k's segment
    curve_point q{};         // the point whose segment holds the end of stitch n
    block_no n_owner = no_block;
    block_no after_m = no_block; // the block that followed m before m was taken out

    block_no position = no_block;   // the running position
    block_no first_end = no_block;  // the new end of the first piece
    block_no piece_end = no_block;  // the block that owns the second piece's first records
    block_no out = no_block;        // the answer: the block after which the piece that holds n begins
    bool singles_made = false;      // the pair became two single stitches
    vec pair_moves{};               // their moves added up
    block_no rest_point = no_block; // R, the rest of q's segment; none when n ends on q's point

    // Finds O, the point after which k's segment begins, and the records it owns.
    status find_segment_owner(block_no b) {
        const auto first = point_template(b);
        if (!first) return first.error();
        curve = *first;
        const auto start = moves_of(s.start, k - 1);
        if (!start) return start.error();
        k_start = *start;

        const auto owner = segment_owner_of(b, s.start, k, k_start);
        if (!owner) return owner.error();
        o = *owner;
        const auto run = find_owner_range(o);
        if (!run || !find_owner_plain_range(o)) return err_chain_broken;
        o_run = *run;

        const auto place = place_on_curve(b, o);
        if (!place) return place.error();
        o_in_shape = place->has_value();
        if (!o_in_shape) {
            const auto start_owner = get_owner(s.start);
            if (!start_owner || *start_owner != o) return err_chain_broken;
        }
        o_place = o_in_shape ? **place : vec{};
        return ok;
    }

    // Finds m, the curve point that ends the segment O begins, and its place.
    status find_segment_end(block_no b) {
        const auto found = o_in_shape ? next_of(o) : result<block_no>{b};
        if (!found || *found == no_block) return err_chain_broken;
        const auto point = point_template(*found);
        if (!point || !is_kind(*point, shape_kind::even_pitch_curve)) return err_chain_broken;
        m = {.point = *found, .decoded = *point, .place = o_place + vec{point->dx, point->dy}};
        q = m;
        return ok;
    }

    // Takes m out of the chain and ends the first piece at k's start: on a new point, or on O when k starts
    // there, followed by the closing copies that a shape's end takes.
    status end_first_piece() {
        // Read before the first piece's end takes O's records.
        const auto owner = get_owner(n);
        if (!owner) return owner.error();
        n_owner = *owner;

        const auto cut = chain_unlink(m.point);
        if (!cut) return err_chain_broken;
        after_m = cut->next;
        position = cut->predecessor;
        const vec d = k_start - o_place;
        if (!d.is_zero()) {
            const auto record = encode_point(m.decoded, d, point_attribute::last);
            if (!record) return record.error();
            const auto made = insert_block_after(*record, position);
            if (!made) return made.error();
            first_end = *made;
        } else if (o_in_shape) {
            TRY(end_first_piece_on_o());
        }
        if (first_end != no_block) TRY(copy_closing_blocks());
        out = position;
        piece_end = first_end != no_block ? first_end : o;
        return ok;
    }

    // k starts on O: O ends the first piece. Records of O's run before n were sewn on the way to O.
    status end_first_piece_on_o() {
        const auto o_end = replace_block_attribute(o, point_attribute::last);
        if (!o_end) return o_end.error();
        const auto before_o = find_prev_movement_before(*o_end, walk_mode::owners);
        if (!before_o) return before_o.error();
        for (int r = o_run.first; r <= o_run.last && r < n; ++r) TRY(set_correspondence_record(r, *before_o));
        reassign_owner(o, *o_end);
        first_end = *o_end;
        return ok;
    }

    // The trailer copy of a zigzag curve and the armed pending-value copy, behind the first piece's end.
    status copy_closing_blocks() {
        position = first_end;
        const block_no trailer = remembered(subcode::trailer);
        if (m.decoded.zigzag != 0 && trailer != no_block) {
            const auto copy = insert_copy_after(trailer, position);
            if (!copy) return copy.error();
            position = *copy;
        }
        const auto after = insert_pending_copy(position);
        if (!after) return after.error();
        position = *after;
        return ok;
    }

    // At the other parity, n - 1 and n as two single stitches behind the first piece. The pair may reach
    // past m's point; q is then the point after the one that owns record n (a stitch belongs to the
    // segment it ends in).
    status sew_pair() {
        const auto k_move = moves_of(k, k);
        if (!k_move) return k_move.error();
        singles_made = pair && !k_move->is_zero();
        if (!singles_made) return ok;
        if (n_owner != o) {
            const auto reached = point_after_owner(m.point, m.decoded, after_m, n_owner, m.place);
            if (!reached) return reached.error();
            q = *reached;
        }
        const auto resume = next_of(position);
        if (!resume) return resume.error();
        const auto singles = make_two_single_stitches(curve, n - 1, position, piece_end);
        if (!singles) return singles.error();
        TRY(chain_set_link(position, *resume));
        out = singles->first;
        piece_end = singles->second;
        pair_moves = singles->moves;
        position = singles->second;
        const auto after = next_of(singles->first);
        if (after && *after != singles->second) out = *after; // the pending value went with n - 1
        return ok;
    }

    // The rest of q's segment starts the second piece; the points that the pair passed are sewn by it. As
    // the piece's first point it carries the curve's speed, pitch and attributes, which a curve is sewn
    // with whatever its later points hold, and q's point attribute, so that a corner stays one.
    status start_second_piece() {
        const vec rest = q.place - (k_start + pair_moves);
        if (!rest.is_zero()) {
            const auto record = encode_point(curve, rest, q.decoded.attribute);
            if (!record) return record.error();
            const auto made = insert_block_after(*record, position);
            if (!made) return made.error();
            rest_point = *made;
        } else if (q.decoded.attribute == point_attribute::last && q.decoded.zigzag != 0) {
            TRY(unlink_if_chained(remembered(subcode::trailer)));
        }
        return q.point == m.point ? ok : drop_passed_points();
    }

    // The points from m up to q leave the chain; what they owned passes to the end of the first piece.
    status drop_passed_points() const {
        reassign_owner(m.point, piece_end);
        for (block_no passed = after_m; passed != q.point;) {
            const auto next = next_of(passed);
            if (!next) return next.error();
            reassign_owner(passed, piece_end);
            TRY(delete_block(passed));
            passed = *next;
        }
        if (!chain_unlink(q.point)) return err_chain_broken;
        return ok;
    }

    // The second piece's records before R's segment: the rest of O's run, and n itself even when its
    // stitch reached past m's point. q's records go to R.
    status give_second_piece_records() {
        const int rest_first = singles_made ? n + 1 : n;
        TRY(give_owner(piece_end, rest_first, o_run.last > n ? o_run.last : n));
        reassign_owner(q.point, rest_point != no_block ? rest_point : piece_end);
        return ok;
    }
};

} // namespace

// An even-pitch curve lays its stitches along the whole path at one pitch, so stitch k (n, or n - 1 when
// the zigzag parity needs a pair) may start anywhere on the segment of point m, which runs from the owner
// point O to m. The first piece ends on a new point at k's start (or on O when k starts there); the rest
// of m's segment becomes a new point that starts the second piece:
//
//     ... O  m  next ...   ->   ... O  E(k's start, attr 0) [t'] [*']  [n-1  n]  R(m's point, m's attr)  next ...
//
// A pair may reach past m's point, even past the end of its piece when an earlier cut left a short
// segment there. R is then the rest of the segment that n ends in, or nothing when n ends on its point,
// and the points the pair passed go: a piece that sews nothing would leave nothing to divide.
result<block_no> split_even_curve_shape(bool zigzag, block_no b, int n) {
    const auto bounds = prepare_shape_split(b, n);
    if (!bounds) return bounds.error();
    pending_copies_made = 0;
    const bool pair = zigzag && !same_parity(bounds->start, n);
    even_curve_cut cut{.zigzag = zigzag, .n = n, .s = *bounds, .pair = pair, .k = pair ? n - 1 : n};
    TRY(cut.find_segment_owner(b));
    TRY(cut.find_segment_end(b));
    TRY(cut.end_first_piece());
    TRY(cut.sew_pair());
    TRY(cut.start_second_piece());
    TRY(cut.give_second_piece_records());
    TRY(retire_pending_original());
    TRY(own_start_copies(cut.s));
    TRY(close_end_of_opened_shape(cut.s));
    return cut.out;
}

} // namespace sc
