// Splitting a smooth curve at a stitch. Regeneration lays a spline through the curve's points and walks it
// at an even pitch, so a stitch may begin anywhere between two points; a new point in the middle of a
// segment would bend the spline and move every stitch around it. So the segment that holds stitch n is
// rebuilt from its own stitch records instead: the records before n become up to three new points that
// end exactly where n begins, the records from n on become up to three more, and the last of them is
// moved onto the old segment's end point so that what follows keeps its place.
//
// By the owner convention a point owns the records sewn on the way to the point after it. The segment
// rebuilt is the run of `own`, the owner of record n, which ends at the point `seam` whose own run
// follows:
//
//     before:  own ─────── h ······ n-1 │ n ······ e ───────▶ seam ─▶ rest ...
//              P: own's point; S: where record h begins; D = P - S
//
//     after:   own ─▶ x ─▶ ... ─▶ end(0) [trailer] [value] ─▶ y ─▶ ... ─▶ last(seam's attribute) ─▶ rest ...
//                records h .. n-1                           records n .. e; last moved onto seam's point
//
// x, the first new point, is measured from S and corrected by D; a point that ends up shorter than half the
// pitch is merged into a neighbour. With a one-sided zigzag, points lie only where a stitch pair ends, and
// a cut at the wrong parity turns stitches n - 1 and n into single stitches between the pieces.
#include "editing/split/smooth_curve_split.hpp"

#include "editing/edit_frame.hpp"
#include "editing/split/dissolve.hpp"
#include "editing/split/shape_splits.hpp"
#include "editing/split/split_at_stitch.hpp"
#include "sewing/control_block_memo.hpp"
#include "store/block_buffer.hpp"
#include "store/block_chain.hpp"
#include "store/block_codec.hpp"
#include "store/chain_walks.hpp"
#include "store/correspondence.hpp"
#include "store/numeric.hpp"
#include "store/stitch_runs.hpp"

#include <algorithm>
#include <array>
#include <optional>

namespace sc {
namespace {

constexpr std::uint8_t curve_kind = static_cast<std::uint8_t>(shape_kind::smooth_curve);
constexpr std::uint8_t single_stitch_kind = static_cast<std::uint8_t>(shape_kind::single_stitch);

constexpr int walk_limit = block_capacity + 1;

result<decoded_block> read_block(block_no b) {
    const auto record = get_block(b);
    if (!record) return err_chain_broken;
    decoded_block d;
    decode_block(*record, d);
    return d;
}

constexpr vec move_of(const decoded_block& d) { return {d.dx, d.dy}; }
constexpr void set_move(decoded_block& d, vec m) {
    d.dx = m.x;
    d.dy = m.y;
}

constexpr bool is_curve_point(const decoded_block& d) { return d.is_stitch() && d.kind == curve_kind; }
// A point after which the same curve goes on.
constexpr bool continues_curve(const decoded_block& d) {
    return is_curve_point(d) && d.attribute != point_attribute::last;
}
// A shape whose last point must be followed by its trailer: one with a zigzag or a section.
constexpr bool needs_trailer(const decoded_block& d) {
    return d.is_stitch() && d.kind != single_stitch_kind && (d.zigzag != 0 || d.section != section_mode::none);
}

bool owns_records(block_no b) { return static_cast<bool>(find_owner_range(b)); }

status give_records(int first, int last, block_no owner) {
    if (first > last) return ok;
    return set_owner_range(owner, first, last);
}

// A rebuilt point shorter than half the shape's pitch is not kept as a point of its own.
bool shorter_than_half_pitch(vec m, std::uint16_t pitch) {
    return static_cast<double>(hypot_f32(static_cast<float>(m.x), static_cast<float>(m.y))) <
           static_cast<double>(pitch) / 2.0;
}

// Writes `d` copy-on-write in b's place; the records b owned pass to the copy.
result<block_no> rewrite_block(block_no b, const decoded_block& d) {
    block_record record{};
    TRY(encode_block(d, record));
    const auto copy = replace_block(record, b);
    if (!copy) return copy;
    reassign_owner(b, *copy);
    return copy;
}

// Deletes curve point b. A corner keeps its place in the shape: when the point before it is an ordinary
// curve point, that point becomes the corner (copy-on-write, with the records it owned). Answers the block
// that now stands before where b stood.
result<block_no> delete_curve_point(block_no b) {
    const auto d = read_block(b);
    if (!d) return d.error();
    const auto before = step_back(b);
    if (!before) return before;
    block_no now_before = *before;
    if (d->attribute == point_attribute::corner && *before != 0) {
        const auto pd = read_block(*before);
        if (!pd) return pd.error();
        if (is_curve_point(*pd) && pd->attribute == point_attribute::ordinary) {
            const auto corner = replace_block_attribute(*before, point_attribute::corner);
            if (!corner) return corner;
            reassign_owner(*before, *corner);
            now_before = *corner;
        }
    }
    TRY(delete_block(b));
    return now_before;
}

// Removes curve point b and adds its move, and its point attribute, to the curve point p before it, which
// is rewritten copy-on-write: p's point moves onto b's. The records sewn past p's old point now lie on the
// way to the moved point, so they pass to the block before p; b's pass to p.
status merge_into_previous(block_no b, vec b_move) {
    const auto bd = read_block(b);
    if (!bd) return bd.error();
    const auto p = step_back(b);
    if (!p) return p.error();
    auto pd = read_block(*p);
    if (!pd) return pd.error();
    const auto before_p = find_prev_movement_before(*p, walk_mode::owners);
    if (!before_p) return before_p.error();
    if (const auto run = find_owner_range(*p)) TRY(give_records(run->first, run->last, *before_p));

    decoded_block merged = *pd;
    set_move(merged, move_of(merged) + b_move);
    merged.attribute = bd->attribute;
    const auto moved = rewrite_block(*p, merged);
    if (!moved) return moved.error();
    TRY(delete_block(b));
    reassign_owner(b, *moved);
    return ok;
}

// The records from k on that share record k's owner; an empty range when k lies beyond the list.
stitch_range owner_run_from(int k) {
    const int count = stitch_count_in_table();
    if (k >= count) return {k, k - 1};
    const block_no owner = owner_record_at(k).owner;
    int last = k;
    while (last + 1 < count && owner_record_at(last + 1).owner == owner) ++last;
    return {k, last};
}

// How far back the merge around a split stitch reaches: over every point without records just before p,
// or only up to a corner. A cut at the first stitch of p's run merges over them all. A cut a stitch (pair)
// into the run of a spline piece's first point keeps the corner before that point: merged, the corner
// would lie inside the first piece, whose spline then rounds it off.
enum class merge_reach : std::uint8_t { over_corners, up_to_a_corner };

// Merges the points around p, a curve point that owns records h .. e near the split stitch, into one: p,
// the points without records just before it (as far as `reach` lets it), and the point after it. The new
// point stands on the last one's point with its attribute, and keeps the first one's speed, pitch and
// attributes, which are the curve's when the run begins it. Records h .. e then lie inside the segment
// before it and pass to the block before the merged run; the run of records after e begins on the new
// point's segment and passes to it, also when the point after p owned none of it, so that the new point
// is where a cut at e + 1 finds the seam.
status merge_curve_point_run(block_no p, merge_reach reach) {
    const auto pd = read_block(p);
    if (!pd) return pd.error();
    if (!continues_curve(*pd)) return ok;
    const auto run = find_owner_range(p);
    if (!run) return err_chain_broken;
    const stitch_range following = owner_run_from(run->last + 1);

    block_no first = p;
    for (int steps = 0; steps < walk_limit; ++steps) {
        const auto before = chain_predecessor(first);
        if (!before || *before == 0) break;
        const auto bd = read_block(*before);
        if (!bd) return bd.error();
        if (!continues_curve(*bd) || owns_records(*before)) break;
        if (reach == merge_reach::up_to_a_corner && bd->attribute == point_attribute::corner) break;
        first = *before;
    }
    const auto before = step_back(first);
    if (!before) return before.error();
    const auto after_p = step_forward(p);
    if (!after_p) return after_p.error();

    vec sum;
    const auto first_point = read_block(first);
    if (!first_point) return first_point.error();
    decoded_block merged_point = *first_point;
    for (block_no q = first;;) {
        const auto qd = read_block(q);
        if (!qd) return qd.error();
        if (!is_curve_point(*qd)) return err_chain_broken;
        sum += move_of(*qd);
        const auto next = step_forward(q);
        if (!next) return next.error();
        TRY(delete_block(q));
        if (q == *after_p) {
            merged_point.attribute = qd->attribute;
            break;
        }
        q = *next;
    }

    TRY(give_records(run->first, run->last, find_prev_owner_block(*before)));
    set_move(merged_point, sum);
    block_record record{};
    TRY(encode_block(merged_point, record));
    const auto merged = insert_block_after(record, *before);
    if (!merged) return merged.error();
    reassign_owner(*after_p, *merged);
    return give_records(following.first, following.last, *merged);
}

// Whether curve point p, one of the shape whose first point is b, is the first point of a spline piece: the
// shape's first point, or the first after a corner.
result<bool> begins_spline_piece(block_no p, block_no b) {
    const auto pd = read_block(p);
    if (!pd) return pd.error();
    if (!is_curve_point(*pd) || pd->attribute != point_attribute::ordinary) return false;
    if (p == b) return true;
    const auto before = step_back(p);
    if (!before) return before.error();
    if (*before == 0) return false;
    const auto bd = read_block(*before);
    if (!bd) return bd.error();
    return is_curve_point(*bd) && bd->attribute == point_attribute::corner;
}

// The run of records that the owner of stitch n owns, cut to the shape's own stitches.
struct segment_run {
    block_no own = 0;
    int first = 0; // h
    int last = 0;  // e
};

result<segment_run> segment_run_of(int n, const shape_bounds& bounds) {
    const auto own = get_owner(n);
    if (!own) return err_chain_broken;
    const auto plain = find_owner_plain_range(*own);
    if (!plain) return err_chain_broken;
    const segment_run run{*own, std::max(plain->first, bounds.start), std::min(plain->last, bounds.last)};
    if (run.first > n || run.last < n) return err_chain_broken;
    return run;
}

// Where own's point lies from the shape's start: the moves of the points from b through own. Nothing when
// own is none of the shape's points, which puts it before the shape.
result<std::optional<vec>> place_of_point(block_no b, block_no end_point, block_no own) {
    vec place;
    block_no q = b;
    for (int steps = 0; steps < walk_limit; ++steps) {
        const auto d = read_block(q);
        if (!d) return d.error();
        if (!is_curve_point(*d)) return err_chain_broken;
        place += move_of(*d);
        if (q == own) return std::optional<vec>{place};
        if (q == end_point) return std::optional<vec>{};
        const auto next = step_forward(q);
        if (!next || *next == link_tail) return err_chain_broken;
        q = *next;
    }
    return err_chain_broken;
}

// One cut of one curve: the shape's fields and the running state of the rebuild.
class curve_cut {
  public:
    curve_cut(bool zigzag, const shape_bounds& bounds, const decoded_block& shape)
        : zigzag_(zigzag), bounds_(bounds), shape_(shape) {}

    // Which piece a run of records is rebuilt for: the one that ends at the cut, or the one that runs on
    // from it to the seam.
    enum class piece : std::uint8_t { before_cut, after_cut };

    // Records first .. last as new points (or single stitches) after `position`, the last of them with
    // `attribute`; each part's records are given `owner`, which then moves on to the part's point. Answers
    // the last block made, or no_block when nothing was.
    result<block_no> remake_run(int first, int last, std::uint8_t attribute, piece which, block_no& position,
                                block_no& owner) const;

  private:
    result<block_no> split_run_into_thirds(int first, int last, std::uint8_t attribute, block_no& position,
                                           block_no& owner) const;
    // With a zigzag, a point may only end a part where a stitch pair ends: counted from the shape's first
    // own stitch, after its second record.
    int to_pair_end(int k) const {
        if (zigzag_ && (k - bounds_.start) % 2 == 0) return k + 1;
        return k;
    }
    int group() const { return zigzag_ ? 2 : 1; }

    bool zigzag_;
    shape_bounds bounds_;
    decoded_block shape_;
};

result<block_no> curve_cut::remake_run(int first, int last, std::uint8_t attribute, piece which, block_no& position,
                                       block_no& owner) const {
    if (last < first) return no_block;
    if ((last - first + 1) / group() > 1) return split_run_into_thirds(first, last, attribute, position, owner);

    // One group, or a part shorter than one: a point where the curve goes on, else single stitches, which
    // sew exactly what the records did. After the cut, a zigzag's odd stitch stays a curve all the same:
    // the part then ends between the two stitches of a pair, and the zigzag that goes on from there must
    // begin where a pair ends, which only a point moved onto the seam gives it.
    const auto at = read_block(position);
    if (!at) return at.error();
    const bool ends_inside_pair = zigzag_ && (last - first + 1) % 2 != 0;
    if (is_curve_point(*at) || (ends_inside_pair && which == piece::after_cut)) {
        const auto move = sum_moves_in_range(first, last);
        if (!move) return move.error();
        TRY(give_records(first, last, owner));
        if (move->is_zero()) return no_block;
        const auto point = emit_point_block(shape_, *move, attribute, position, zigzag_);
        if (!point) return point;
        owner = *point;
        return point;
    }
    TRY(rebuild_as_single_stitches(first, last, position));
    owner = position;
    return position;
}

result<block_no> curve_cut::split_run_into_thirds(int first, int last, std::uint8_t attribute, block_no& position,
                                                  block_no& owner) const {
    // Cuts after a third and two thirds of the whole groups; the last part runs to the last record, an odd
    // record of a zigzag run included.
    const int groups = (last - first + 1) / group();
    const std::array<int, 3> ends{
        std::min(to_pair_end(first + group() * (groups / 3) - 1), last),
        std::min(to_pair_end(first + group() * (2 * groups / 3) - 1), last),
        last,
    };

    // Parts without a move would make points on top of their neighbours: their records join the next part,
    // the last part's the one before it.
    struct part {
        int first = 0;
        int last = 0;
        vec move;
    };
    std::array<part, 3> parts{};
    int count = 0;
    int from = first;
    for (const int to : ends) {
        if (to < from) continue;
        const auto move = sum_moves_in_range(from, to);
        if (!move) return move.error();
        if (!move->is_zero() || to == last) {
            parts[static_cast<std::size_t>(count++)] = {from, to, *move};
            from = to + 1;
        }
    }
    if (count > 1 && parts[static_cast<std::size_t>(count - 1)].move.is_zero()) {
        parts[static_cast<std::size_t>(count - 2)].last = last;
        --count;
    }

    block_no made = no_block;
    for (int k = 0; k < count; ++k) {
        const part& p = parts[static_cast<std::size_t>(k)];
        TRY(give_records(p.first, p.last, owner));
        if (p.move.is_zero()) continue;
        const bool is_last = k == count - 1;
        const auto point =
            emit_point_block(shape_, p.move, is_last ? attribute : point_attribute::ordinary, position, zigzag_);
        if (!point) return point;
        owner = made = *point;
    }
    return made;
}

// Where the rebuilt blocks meet the rest of the chain, a trailer may stand twice (the copy that ends the
// second piece and the shape's own) or behind a block that has none (a single stitch, a plain point). The
// shape's own trailer goes in both cases.
status tidy_trailer_at(block_no rest) {
    if (rest == link_tail) return ok;
    const auto rd = read_block(rest);
    if (!rd) return rd.error();
    if (rd->code != block_code::trailer) return ok;
    auto before = step_back(rest);
    if (!before) return before.error();
    for (int steps = 0; steps < walk_limit; ++steps) {
        const auto d = read_block(*before);
        if (!d) return d.error();
        if (d->code == block_code::pending_value) {
            before = step_back(*before);
            if (!before) return before.error();
            continue;
        }
        if (d->code == block_code::trailer || (d->is_movement() && !needs_trailer(*d))) return delete_block(rest);
        return ok;
    }
    return err_chain_broken;
}

// Reads the point count of the piece that holds stitch k; a piece of 301 points or more cannot be sewn.
status check_piece_points(int k) {
    const auto b = find_block_of_stitch(k);
    if (!b) return err_not_found;
    return code_of(count_shape_points(*b));
}

// The point whose run follows own's: from the block after own (from b when own lies before the shape) to
// the owner of record e + 1, or the shape's last point. The points passed on the way own no records: they
// are deleted, and their moves add up in `passed`. A corner deleted passes to own when own is an ordinary
// point just before it, so `own` may change.
struct seam_walk {
    block_no seam;
    vec passed;
};
result<seam_walk> delete_points_up_to_seam(block_no b, bool own_in_shape, int e, block_no& own) {
    const auto next_owner = e + 1 < stitch_count_in_table() ? get_owner(e + 1) : result<block_no>{no_block};
    if (!next_owner) return next_owner.error();
    seam_walk walk{b, {}};
    if (own_in_shape) {
        const auto next = step_forward(own);
        if (!next) return next.error();
        walk.seam = *next;
    }
    for (int steps = 0; steps < walk_limit && walk.seam != link_tail; ++steps) {
        const auto d = read_block(walk.seam);
        if (!d) return d.error();
        if (!is_curve_point(*d)) return err_chain_broken;
        if (walk.seam == *next_owner || d->attribute == point_attribute::last) return walk;
        if (owns_records(walk.seam)) return err_chain_broken;
        walk.passed += move_of(*d);
        const auto next = step_forward(walk.seam);
        if (!next) return next.error();
        const auto now_before = delete_curve_point(walk.seam);
        if (!now_before) return now_before.error();
        if (own_in_shape) own = *now_before; // every point between own and this one has gone already
        walk.seam = *next;
    }
    return err_chain_broken;
}

// The first new point after `top` was measured from where record h begins, `offset` before own's point:
// it is moved to start from own's point. Shorter than half the pitch it is no point of its own: it goes
// into the next new point, or else own takes its place.
status start_first_point_at_own(block_no top, block_no rest, vec offset, std::uint16_t pitch) {
    const auto x = step_forward(top);
    if (!x) return x.error();
    if (*x == rest) return ok;
    const auto xd = read_block(*x);
    if (!xd) return xd.error();
    if (!is_curve_point(*xd)) return ok; // single stitches begin at own's point already
    const vec m = move_of(*xd) - offset;
    const bool short_move = m.is_zero() || shorter_than_half_pitch(m, pitch);

    const auto after_x = step_forward(*x);
    if (!after_x) return after_x.error();
    const auto yd = read_block(*after_x);
    if (!yd) return yd.error();
    const auto td = read_block(top);
    if (!td) return td.error();
    if (short_move && xd->attribute == point_attribute::ordinary && *after_x != rest && is_curve_point(*yd)) {
        decoded_block grown = *yd;
        set_move(grown, move_of(grown) + m);
        const auto moved = rewrite_block(*after_x, grown);
        if (!moved) return moved.error();
        TRY(delete_block(*x));
        reassign_owner(*x, find_prev_owner_block(top));
        return ok;
    }
    // A corner keeps its place unless nothing is moved onto it.
    if (short_move && continues_curve(*td) && (m.is_zero() || td->attribute == point_attribute::ordinary))
        return merge_into_previous(*x, m);
    if (m == move_of(*xd) || m.is_zero()) return ok;
    decoded_block corrected = *xd;
    set_move(corrected, m);
    return code_of(rewrite_block(*x, corrected));
}

// The last new block before `rest` is moved onto the seam's point by `remainder`: a last new point takes
// it into its move (merged into the point before it when it becomes shorter than half the pitch), single
// stitches get a point of their own behind them, made from the curve's template `shape` with the seam's
// point attribute. Answers the block that now stands on the seam's point, which the records of the seam's
// run have passed.
result<block_no> end_last_point_at_seam(block_no rest, vec remainder, const decoded_block& shape,
                                        std::uint8_t seam_attribute) {
    const auto rest_before = step_back(rest);
    if (!rest_before) return rest_before;
    const auto last_made = find_prev_movement_block(*rest_before, walk_mode::owners);
    if (!last_made) return last_made;
    if (remainder.is_zero()) return last_made;
    const auto ld = read_block(*last_made);
    if (!ld) return ld.error();

    if (!is_curve_point(*ld)) {
        decoded_block seam_end = shape;
        seam_end.attribute = seam_attribute;
        set_move(seam_end, remainder);
        block_record record{};
        TRY(encode_block(seam_end, record));
        return insert_block_after(record, *rest_before);
    }

    const vec m = move_of(*ld) + remainder;
    const auto before_last = step_back(*last_made);
    if (!before_last) return before_last;
    const auto bd = read_block(*before_last);
    if (!bd) return bd.error();
    const bool short_move = m.is_zero() || shorter_than_half_pitch(m, shape.pitch);
    if (short_move && continues_curve(*bd) && (m.is_zero() || bd->attribute == point_attribute::ordinary)) {
        TRY(merge_into_previous(*last_made, m));
    } else {
        decoded_block moved = *ld;
        set_move(moved, m);
        TRY(code_of(rewrite_block(*last_made, moved)));
    }
    const auto now_before_rest = step_back(rest);
    if (!now_before_rest) return now_before_rest;
    return find_prev_movement_block(*now_before_rest, walk_mode::owners);
}

// Where a cut falls: the shape that holds n, its bounds, and the run of the segment that holds n. Whether
// the cut is at the other parity is decided on the shape as it was found.
struct cut_place {
    block_no b = no_block;
    shape_bounds bounds{};
    segment_run run{};
    bool different_parity = false;
};

// A stitch that begins its point's run has nothing of the segment before it: the points around it are
// merged, so that it lies inside one segment, and the shape is looked at again. So is a stitch within one
// stitch (pair) behind the first point of a spline piece, which would leave that point's segment and a
// short step as the first piece: a spline of one segment is straight, and the segment's bend would be
// lost. Merged, the first piece is rebuilt from its own records.
result<cut_place> find_cut_place(bool zigzag, block_no b, int n) {
    cut_place place{.b = b};
    const auto bounds = prepare_shape_split(b, n);
    if (!bounds) return bounds.error();
    const auto run = segment_run_of(n, *bounds);
    if (!run) return run.error();
    place.bounds = *bounds;
    place.run = *run;
    place.different_parity = zigzag && (n - bounds->start) % 2 != 0;

    const int before_cut = (place.different_parity ? n - 1 : n) - run->first;
    const auto starts_piece = begins_spline_piece(run->own, b);
    if (!starts_piece) return starts_piece.error();
    const bool begins_run = run->first == n || (place.different_parity && run->first == n - 1);
    if (!begins_run && !(*starts_piece && before_cut <= (zigzag ? 2 : 1))) return place;

    TRY(merge_curve_point_run(run->own, begins_run ? merge_reach::over_corners : merge_reach::up_to_a_corner));
    const auto again = find_block_of_stitch(n);
    if (!again) return err_not_found;
    place.b = *again;
    const auto merged_bounds = prepare_shape_split(place.b, n);
    if (!merged_bounds) return merged_bounds.error();
    const auto merged_run = segment_run_of(n, *merged_bounds);
    if (!merged_run) return merged_run.error();
    place.bounds = *merged_bounds;
    place.run = *merged_run;
    return place;
}

// Own's point, from the shape's start, and D, the correction from where record h begins to it. Both are
// (0, 0) when own stands before the shape.
struct own_point {
    bool in_shape = false;
    vec place{};
    vec offset{}; // D
};
result<own_point> own_point_of(const cut_place& at) {
    const auto place = place_of_point(at.b, at.bounds.end_point, at.run.own);
    if (!place) return place.error();
    const auto before_h = sum_moves_in_range(at.bounds.start, at.run.first - 1);
    if (!before_h) return before_h.error();
    own_point p{.in_shape = place->has_value(), .place = place->value_or(vec{})};
    if (p.in_shape) p.offset = p.place - *before_h;
    return p;
}

// The seam: the point that the rebuilt segment must end on, with its point attribute and the way from
// where record e ends to it.
struct seam_point {
    block_no seam = no_block;
    std::uint8_t attribute = 0;
    vec remainder{};
};
// Deletes the points up to the seam (delete_points_up_to_seam, which may move `own`) and reads the seam.
result<seam_point> clear_up_to_seam(const cut_place& at, const own_point& p, block_no& own) {
    const int e = at.run.last;
    const auto walk = delete_points_up_to_seam(at.b, p.in_shape, e, own);
    if (!walk) return walk.error();
    const auto seam = read_block(walk->seam);
    if (!seam) return seam.error();
    const auto through_e = sum_moves_in_range(at.bounds.start, e);
    if (!through_e) return through_e.error();
    return seam_point{.seam = walk->seam,
                      .attribute = seam->attribute,
                      .remainder = p.place + walk->passed + move_of(*seam) - *through_e};
}

// The two pieces, from `top` on and linked to `rest`: records h .. n - 1 end the first on a last point,
// records n .. e carry the second up to the seam. At the other parity, n - 1 and n become single stitches
// between them.
status remake_pieces(const curve_cut& cut, const cut_place& at, int n, std::uint8_t seam_attribute, block_no top,
                     block_no rest, block_no& own, const decoded_block& shape) {
    const int h = at.run.first;
    const int e = at.run.last;
    block_no position = top;
    if (!at.different_parity) {
        TRY(cut.remake_run(h, n - 1, point_attribute::last, curve_cut::piece::before_cut, position, own));
        TRY(cut.remake_run(n, e, seam_attribute, curve_cut::piece::after_cut, position, own));
    } else {
        TRY(cut.remake_run(h, n - 2, point_attribute::last, curve_cut::piece::before_cut, position, own));
        const auto pair = make_two_single_stitches(shape, n - 1, position, own);
        if (!pair) return pair.error();
        own = pair->second;
        TRY(cut.remake_run(n + 1, e, seam_attribute, curve_cut::piece::after_cut, position, own));
    }
    return chain_set_link(position, rest);
}

// The shape's closing blocks after the cut: the trailer tidied at `rest`, the pending value's original
// dropped once it went with the first piece's end (the copy was armed and is spent), and an overlap
// dissolved. Answers whether there was an overlap.
result<bool> settle_closing_blocks(block_no rest, bool value_copy_armed) {
    TRY(tidy_trailer_at(rest));
    if (const auto value = memo_get(memo_table::after_shape, subcode::pending_value);
        value && value_copy_armed && !pending_value_reemit_flag()) {
        if (chain_predecessor(*value)) TRY(code_of(chain_unlink(*value)));
        TRY(memo_clear_code(memo_table::after_shape, subcode::pending_value));
    }
    const auto overlap = memo_get(memo_table::after_shape, subcode::overlap);
    if (overlap) TRY(dissolve_end_backtack(*overlap));
    return static_cast<bool>(overlap);
}

// The back-tack copies follow the stitches they repeat; end copies stay where an overlap was dissolved.
status give_backtack_copies(const shape_bounds& bounds, bool had_overlap) {
    const auto first_owner = get_owner(bounds.start);
    if (!first_owner) return first_owner.error();
    TRY(give_records(bounds.first, bounds.start - 1, *first_owner));
    if (had_overlap) return ok;
    const auto last_owner = get_owner(bounds.last);
    if (!last_owner) return last_owner.error();
    return give_records(bounds.last + 1, bounds.last_with_copies, *last_owner);
}

} // namespace

result<block_no> split_smooth_curve_shape(bool zigzag, block_no b, int n) {
    const auto at = find_cut_place(zigzag, b, n);
    if (!at) return at.error();
    block_no own = at->run.own;
    // Every new point and single stitch repeats the first point's speed, pitch and attributes: a curve is
    // sewn with those, whatever its later points hold, and b itself may go with the points deleted below.
    const auto shape = read_block(at->b);
    if (!shape) return shape.error();
    const auto own_at = own_point_of(*at);
    if (!own_at) return own_at.error();
    const auto seam = clear_up_to_seam(*at, *own_at, own);
    if (!seam) return seam.error();

    // The records sewn past the seam's point: a rebuild into single stitches hands them to its last stitch
    // on the way, but they belong to whatever ends up on that point.
    const auto seam_run = find_owner_range(seam->seam);
    const auto cut_out = chain_unlink(seam->seam);
    if (!cut_out) return cut_out.error();
    const block_no top = cut_out->predecessor;
    const block_no rest = cut_out->next; // a shape is never the chain's end: its end block follows
    if (rest == link_tail) return err_chain_broken;
    const bool value_copy_armed = pending_value_reemit_flag();

    const curve_cut cut{zigzag, at->bounds, *shape};
    TRY(remake_pieces(cut, *at, n, seam->attribute, top, rest, own, *shape));
    TRY(start_first_point_at_own(top, rest, own_at->offset, shape->pitch));
    const auto anchor = end_last_point_at_seam(rest, seam->remainder, *shape, seam->attribute);
    if (!anchor) return anchor.error();
    if (seam_run) TRY(give_records(seam_run->first, seam_run->last, *anchor));

    const auto had_overlap = settle_closing_blocks(rest, value_copy_armed);
    if (!had_overlap) return had_overlap.error();
    TRY(check_piece_points(at->run.first));
    TRY(check_piece_points(at->run.last));
    TRY(give_backtack_copies(at->bounds, *had_overlap));

    const auto piece = find_block_of_stitch(n);
    if (!piece) return err_not_found;
    return step_back(*piece);
}

} // namespace sc
