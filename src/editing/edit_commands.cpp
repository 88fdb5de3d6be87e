// The tkx and tdh editing commands: one frame for all of them, told by a few marks per member, and the range
// edits whose workers live here: one stitch added, stitches deleted, a range replaced by the host's blocks.
// The workers of the transforms, the mirror, the line types, the sewing settings, the reversal and the joins
// live in files of their own.
#include "editing/edit_commands.hpp"

#include "editing/command_frames.hpp"
#include "editing/edit_frame.hpp"
#include "editing/line_type.hpp"
#include "editing/mirror.hpp"
#include "editing/reverse_join.hpp"
#include "editing/sewing_settings.hpp"
#include "editing/split/split_at_stitch.hpp"
#include "editing/transforms.hpp"
#include "frame/operation_frame.hpp"
#include "frame/rebuild.hpp"
#include "sewing/regeneration.hpp"
#include "store/block_buffer.hpp"
#include "store/block_chain.hpp"
#include "store/block_codec.hpp"
#include "store/chain_walks.hpp"
#include "store/codes.hpp"
#include "store/numeric.hpp"
#include "store/stitch_records.hpp"
#include "store/stitch_runs.hpp"

#include <cstdint>

namespace sc {
namespace {

// How a member's worker is closed: finish_edit with the pattern's own return-feed state, finish_edit that
// builds no return feed (the joins, and a deletion through the end), or no finish_edit at all (workers that
// regenerate and close the pattern themselves: the rotations and the mirror).
enum class closing : std::uint8_t { finish, finish_without_return_feed, no_finish };

struct frame_marks {
    closing close = closing::finish;
    bool guarded = false; // the needle position starts at (0, 0) and only a failure passes out
};

constexpr frame_marks plain{};
constexpr frame_marks joining{closing::finish_without_return_feed, false};
constexpr frame_marks rotating{closing::no_finish, false};
constexpr frame_marks mirroring{closing::no_finish, true};
constexpr frame_marks guarded{closing::finish, true};

// The edit frame around a worker; always closed, whatever the worker answered.
template <class Worker>
status in_command_frame(frame_marks marks, Worker worker) {
    const edit_frame_state frame = begin_edit();
    if (marks.guarded) begin_guarded_edit();
    status s = worker();
    switch (marks.close) {
    case closing::finish: s = finish_edit(s, frame.was_closed); break;
    case closing::finish_without_return_feed: s = finish_edit(s, without_return_feed); break;
    case closing::no_finish: break;
    }
    if (marks.guarded) s = end_guarded_edit(s);
    end_edit(s, frame);
    return s;
}

// The needle at the end of the pattern, where the transforms and the sewing settings leave it.
void needle_to_pattern_end() {
    const auto end = sum_moves_in_range(0, header().stitch_count - 1);
    if (end) needle_position() = *end;
}

template <class Worker>
host_code run_member(frame_marks marks, Worker worker) {
    return run_with_rollback([&] { return in_command_frame(marks, worker); }, [] {}, [] { return status{ok}; });
}

// The sewing-settings and mirror members: the needle ends at the pattern end.
template <class Worker>
host_code run_member_ending_at_pattern_end(frame_marks marks, Worker worker) {
    return run_with_rollback([&] { return in_command_frame(marks, worker); }, [] {},
                             [] {
                                 needle_to_pattern_end();
                                 return status{ok};
                             });
}

vec pair_at(int k) { return {point_at(k).x, point_at(k).y}; }

bool decodes_as_feed(block_no b) { return b != no_block && decoded_block_at(b).is_feed(); }

block_record code2_block() { return build_function_block(code::code_2, 0, 0); }

// Takes `move` off feed block f, in place; with `drop_zero` a feed left without a move is deleted.
status take_move_off_feed(block_no f, vec move, bool drop_zero) {
    decoded_block d = decoded_block_at(f);
    const auto rest = exact_difference({d.dx, d.dy}, move);
    if (!rest) return rest.error();
    if (drop_zero && rest->is_zero()) return delete_block(f);
    d.dx = rest->x;
    d.dy = rest->y;
    block_record record{};
    TRY(encode_block(d, record));
    return put_block(f, record);
}

bool is_code2_block(block_no b) {
    return block_at(b).head == head::control && decoded_block_at(b).code == code::code_2;
}

// Whether a code-2 block stands among the blocks from `first` up to `feed`, which is not counted.
bool code2_in_front_of(block_no first, block_no feed) {
    result<block_no> b = first;
    for (int steps = 0; b && *b != no_block && *b != feed && steps < block_capacity; ++steps) {
        if (is_code2_block(*b)) return true;
        b = chain_successor(*b);
    }
    return false;
}

// Inserts a code 2 after `last` when the machine sews there and the first movement block from `from` on is
// a feed that has no code 2 in front of it yet.
status code2_before_following_feed(block_no last, block_no from) {
    if (from == no_block || require_sewing_at_block(last) != ok) return ok;
    const auto feed = find_movement_block_from(from, walk_mode::movement);
    if (!feed || *feed == no_block || !decodes_as_feed(*feed)) return ok;
    if (code2_in_front_of(from, *feed)) return ok;
    return insert_block_after(code2_block(), last).code();
}

decoded_block decoded(const block_record& record) {
    decoded_block d;
    decode_block(record, d);
    return d;
}

std::uint8_t code_or_none(int n) {
    const auto c = read_stitch_code(n);
    return c ? *c : code::none;
}

// The worker of tkx_1stadd: a one-stitch line (or a feed) of pair 1 in front of stitch word 13.
status add_one_stitch() {
    const pattern_header& h = header();
    const vec move = pair_at(1);
    if (hypot_f32(static_cast<float>(move.x), static_cast<float>(move.y)) >
        static_cast<float>(limits().max_stitch_length))
        return err_stitch_too_long;
    const auto new_code = static_cast<std::uint8_t>(h.parameter_42);
    if (new_code != block_code::stitch && new_code != block_code::feed) return err_failed;
    if (h.range_start < 0) return err_failed;

    const auto p = split_at_stitch(h.range_start);
    if (!p) return p.error();
    const std::uint8_t in_front_of = code_or_none(h.range_start);
    const bool before = h.parameter_39 == 1;
    block_no q = *p;
    if (!before) {
        const auto next = chain_successor(*p);
        if (!next) return next.error();
        q = *next;
    }

    decoded_block d;
    d.code = new_code;
    d.kind = static_cast<std::uint8_t>(shape_kind::line);
    d.attribute = point_attribute::last;
    d.speed = static_cast<std::int16_t>(h.parameter_41 & 0xFF);
    d.dx = move.x;
    d.dy = move.y;
    d.pitch = static_cast<std::uint16_t>(limits().max_stitch_length); // one stitch for the whole move
    d.quality = header_quality();
    block_record record{};
    TRY(encode_block(d, record));
    const auto added = insert_block_after(record, *p);
    if (!added) return added.error();
    if (new_code == block_code::stitch && code::is_feed(in_front_of)) TRY(insert_block_after(code2_block(), *added));

    if (q == no_block) return ok;
    return compensate_feed(q, before ? compensation_place::before : compensation_place::after, h.parameter_40 == 1,
                           move);
}

// Stitches first .. first + count - 1 deleted, inside the frame that delete_stitches_keep_end opened.
status delete_stitches(int first, int count) {
    pattern_header& h = header();
    if (first < 0) return err_failed;
    if (count < 1) return err_not_found;
    if (first + count > h.stitch_count) return err_stitch_index;

    const auto moved = sum_moves_in_range(first, first + count - 1);
    if (!moved) return moved.error();
    // Split at both ends and delete what lies between: s stands before the deleted blocks, a after them.
    const auto s = cut_stitch_range(first, first + count);
    if (!s) return s.error();
    const auto a = chain_successor(*s);
    if (!a) return a.error();

    h.parameter_39 = 0;
    // With word 40 = 1 the first feed behind takes up the deleted move D: taking -D off it adds D.
    const auto taken_off = exact_difference({}, *moved);
    if (!taken_off) return taken_off.error();
    TRY(compensate_feed(*a, compensation_place::after, h.parameter_40 == 1, *taken_off));
    // s is the block now in front of a, and stays valid even when the compensation deleted a. A code 2 that
    // finds no free slot fails the deletion: the machine would otherwise sew into the feed.
    return insert_code2_before_feed(*s);
}

// Whether a host block may join the chain: a movement or control block that is no end block, which the next
// call's begin would take for the end of the pattern.
bool acceptable_new_block(const block_record& b) {
    if (b.head >= head::movement) return true;
    if (b.head != head::control) return false;
    return !code::is_end(b.code);
}

// One or three strokes over a seam's end leave the needle where those strokes began, away from the end.
constexpr bool leaves_needle_behind(std::uint16_t stroke_code) { return strokes_of(stroke_code) % 2 == 1; }

// Whether the new blocks can keep the pattern's end by the last of their movements: they move as the range
// did (`range_move`; a circle in them makes that (0, 0)), and none is a section, an end back-tack or an
// overlap that sews a stroke back.
bool end_kept_by_last_move(const block_record* blocks, int k, vec range_move) {
    vec sum{};
    for (int i = 1; i < k; ++i) {
        const decoded_block d = decoded(blocks[i]);
        if (d.is_stitch() && d.kind == static_cast<std::uint8_t>(shape_kind::circle)) range_move = {};
        if (d.is_stitch() && d.section != section_mode::none) return false;
        if (d.is_movement()) sum += vec{d.dx, d.dy};
        if (d.code == block_code::end_backtack && leaves_needle_behind(d.end_stroke)) return false;
        if (d.code == block_code::overlap && leaves_needle_behind(d.overlap_stroke)) return false;
    }
    return sum == range_move;
}

// Whether the host's blocks 1 .. k - 1 (k = word 4) may replace the range: the range lies in the list and is
// not empty, and each block may join the chain.
status check_replacement(const block_record* blocks) {
    const pattern_header& h = header();
    const int k = h.point_count;
    if (h.range_start < 0) return err_failed;
    if (h.range_end > h.stitch_count) return err_stitch_index;
    if (h.range_end <= h.range_start) return err_not_found;
    if (k > 1 && blocks == nullptr) return err_failed;
    for (int i = 1; i < k; ++i)
        if (!acceptable_new_block(blocks[i])) return err_failed;
    return ok;
}

// Where the range's blocks stood: the block before them and the one that followed them (no_block at the tail).
struct chain_gap {
    block_no before = no_block;
    block_no after = no_block;
};

// Takes the blocks that sew the range out of the chain, their value blocks with them.
result<chain_gap> cut_out_range(const pattern_header& h) {
    const auto range = split_stitch_range(h.range_start, h.range_end);
    if (!range) return range.error();
    const auto after = chain_successor(range->end);
    if (!after) return after.error();
    if (range->end != range->start) {
        const auto from = chain_successor(range->start);
        if (!from) return from.error();
        set_keep_value_blocks_flag(false);
        TRY(delete_chain_range(*from, range->end));
    }
    return chain_gap{.before = range->start, .after = *after};
}

// The host's blocks as they stand in the chain: the block before the first of them, and the last.
struct placed_blocks {
    block_no before_first = no_block;
    block_no last = no_block;
};

// Places blocks 1 .. k - 1 into the gap, behind a code 2 when their first movement is a feed where the
// machine sews (a start back-tack at their head passed over).
result<placed_blocks> place_replacement(const block_record* blocks, int k, chain_gap gap) {
    block_no last = gap.before;
    if (k > 1) {
        const bool opens_with_backtack = decoded(blocks[1]).code == block_code::start_backtack;
        const int first_move = opens_with_backtack && k > 2 ? 2 : 1;
        if (decoded(blocks[first_move]).is_feed() && require_sewing_at_block(last) == ok) {
            const auto code2 = append_block_after(last, code2_block());
            if (!code2) return code2.error();
            last = *code2;
        }
    }
    const block_no before_first = last;
    for (int i = 1; i < k; ++i) {
        const auto placed = append_block_after(last, blocks[i]);
        if (!placed) return placed.error();
        last = *placed;
    }
    TRY(chain_set_link(last, gap.after == no_block ? link_tail : gap.after));
    return placed_blocks{.before_first = before_first, .last = last};
}

// The last new movement takes up `difference`; the walk stays among the blocks just placed.
status move_last_new_movement(placed_blocks placed, vec difference) {
    for (block_no b = placed.last; b != placed.before_first;) {
        decoded_block d = decoded_block_at(b);
        if (d.is_movement()) {
            const auto moved = exact_sum({d.dx, d.dy}, difference);
            if (!moved) return moved.error();
            d.dx = moved->x;
            d.dy = moved->y;
            block_record record{};
            TRY(encode_block(d, record));
            return put_block(b, record);
        }
        const auto before = chain_predecessor(b);
        if (!before) return before.error();
        b = *before;
    }
    return ok;
}

// Replaces the range's blocks with the host's, and keeps the pattern's end where it was: by the last new
// movement where the new blocks allow it, else by a feed behind them.
status replace_range_blocks(const block_record* blocks) {
    TRY(check_replacement(blocks));
    const pattern_header& h = header();
    const int k = h.point_count;
    const auto old_end = sum_moves_in_range(0, h.stitch_count - 1);
    if (!old_end) return old_end.error();
    const auto range_move = sum_moves_in_range(h.range_start, h.range_end - 1);
    if (!range_move) return range_move.error();
    const bool keep_by_last_move = end_kept_by_last_move(blocks, k, *range_move);

    const auto gap = cut_out_range(h);
    if (!gap) return gap.error();
    const auto placed = place_replacement(blocks, k, *gap);
    if (!placed) return placed.error();

    TRY(rebuild_stitch_list());
    const auto new_end = sum_moves_in_range(0, header().stitch_count - 1);
    if (!new_end) return new_end.error();
    if (*new_end == *old_end) return code2_before_following_feed(placed->last, gap->after);

    const auto difference = exact_difference(*old_end, *new_end);
    if (!difference) return difference.error();
    if (keep_by_last_move) return move_last_new_movement(*placed, *difference);
    return insert_feed_after(placed->last, *difference).code();
}

} // namespace

host_code add_one_stitch_command() { return run_member(plain, add_one_stitch); }

host_code delete_stitches_command() {
    return run_with_rollback(
        delete_stitches_keep_end, [] {},
        [] {
            pattern_header& h = header();
            if (h.cursor > h.stitch_count) h.cursor = h.stitch_count;
            return append_point({0, 0});
        });
}

host_code replace_range_blocks_command(const block_record* replacement) {
    return run_member(plain, [replacement] { return replace_range_blocks(replacement); });
}

host_code reverse_direction_command() { return run_member(plain, reverse_range); }

host_code change_line_type_command() { return run_member(plain, change_line_type); }

host_code join_before_command(vec move) {
    return run_member(joining, [move] { return join_before_range(move); });
}

// Whether the join became a feed is not needed here: no return feed is built either way.
host_code join_after_command(vec move) {
    return run_member(joining, [move] { return join_after_range(move).code(); });
}

namespace {

// What the transform frames change around their worker and give back after a failure.
struct transform_words {
    std::int16_t mode = 0;
    std::int16_t direction = 0;
    std::int16_t centre_x = 0;
    std::int16_t centre_y = 0;
    vec centre;

    static transform_words save() {
        const pattern_header& h = header();
        return {h.operation_mode, h.direction, h.centre_x, h.centre_y, transform_centre()};
    }
    void restore() const {
        pattern_header& h = header();
        h.operation_mode = mode;
        h.direction = direction;
        h.centre_x = centre_x;
        h.centre_y = centre_y;
        transform_centre() = centre;
    }
};

// The rotation mode the rotating workers run in.
constexpr std::int16_t rotating_mode = 3;

// The scaling is closed by finish_edit like the range edits: a pattern that ended at its origin mark gets
// its way back again, and a code 2 behind a code 20 goes.
template <class Worker>
host_code run_transform(bool turns, Worker worker) {
    transform_words saved{};
    return run_with_rollback(
        [&] {
            saved = transform_words::save();
            if (turns) header().operation_mode = rotating_mode;
            return in_command_frame(turns ? rotating : plain, worker);
        },
        [&] { saved.restore(); },
        [turns] {
            needle_to_pattern_end();
            if (turns) {
                transform_centre() = {};
            } else {
                header().centre_x = 0;
                header().centre_y = 0;
            }
            move_vector() = {};
            return status{ok};
        });
}

} // namespace

host_code scale_pattern_command() {
    return run_transform(false, [] {
        const pattern_header& h = header();
        return scale_pattern(h.scale_x, h.scale_y, {h.centre_x, h.centre_y},
                             static_cast<scale_keeps>(h.operation_mode));
    });
}

namespace {
pattern_turn header_turn() { return {header().angle, static_cast<std::uint16_t>(header().direction)}; }
} // namespace

host_code rotate_blocks_command() {
    return run_transform(true, [] { return rotate_blocks(header_turn(), transform_centre()); });
}
host_code rotate_pattern_command() {
    return run_transform(true, [] { return rotate_pattern(header_turn(), transform_centre()); });
}

// The mirror regenerates and drops a code 2 behind a code 20 itself; no finish_edit follows.
host_code mirror_command(std::uint16_t mode, std::int16_t order) {
    const copy_order sewn = order == 1 ? copy_order::backward : copy_order::forward;
    return run_member_ending_at_pattern_end(mirroring, [mode, sewn] { return mirror(mode, sewn); });
}

// A block number that names no trailer of the pattern is refused before the frame opens: the worker would
// overwrite whatever block it names.
host_code set_offset_command(block_no trailer, std::int16_t distance, std::uint16_t side) {
    if (!is_pattern_trailer(trailer)) return SC_RESULT_NO_OFFSET_SECTION;
    return run_member_ending_at_pattern_end(plain, [=] { return set_offset_worker(trailer, distance, side); });
}
host_code set_multiple_command(block_no trailer, std::uint16_t mode, std::uint16_t joined, std::int16_t width,
                               std::uint16_t side, std::uint8_t passes) {
    if (!is_pattern_trailer(trailer)) return SC_RESULT_NO_MULTIPLE_SECTION;
    return run_member_ending_at_pattern_end(
        plain, [=] { return set_multiple_worker(trailer, mode, joined, width, side, passes); });
}

host_code set_section_command() {
    const block_no first = selected_block();
    return run_member_ending_at_pattern_end(guarded, [first] { return set_section_worker(first); });
}

// The preludes run before the frame opens: they find where the shape's tail stands, so that the stitches
// behind it keep their place.
host_code set_backtacks_command() {
    const std::int16_t mode = header().operation_mode;
    const auto before = backtacks_prelude();
    if (!before) return map_error_code(before.code());
    return run_member_ending_at_pattern_end(guarded, [&] { return set_backtacks_worker(mode, *before); });
}
host_code set_zigzag_command() {
    const block_no first = selected_block();
    const auto before = zigzag_prelude(first);
    if (!before) return map_error_code(before.code());
    return run_member_ending_at_pattern_end(guarded, [&] { return set_zigzag_worker(first, *before); });
}

status delete_stitches_keep_end() {
    const pattern_header& h = header();
    const int first = h.range_start;
    const int count = h.range_length;
    const edit_frame_state frame = begin_edit();
    // Deleting through the end leaves nothing to return from.
    const std::int16_t was_closed = first + count >= h.stitch_count ? without_return_feed : frame.was_closed;
    const status s = finish_edit(delete_stitches(first, count), was_closed);
    end_edit(s, frame);
    return s;
}

result<block_no> insert_feed_after(block_no position, vec move) {
    if (move.is_zero()) return position;
    if (require_sewing_at_block(position) == ok) {
        const auto code2 = insert_block_after(code2_block(), position);
        if (!code2) return code2;
        position = *code2;
    }
    return insert_block_after(feed_block(move.x, move.y), position);
}

status compensate_feed(block_no position, compensation_place place, bool feed_takes_move, vec move) {
    if (position == no_block) return ok;
    if (place == compensation_place::after) {
        if (!feed_takes_move) return ok;
        result<block_no> b = position;
        for (int steps = 0; b && *b != no_block && steps <= block_capacity; ++steps) {
            if (decodes_as_feed(*b)) return take_move_off_feed(*b, move, true);
            b = chain_successor(*b);
        }
        return b ? status{ok} : b.code();
    }
    if (feed_takes_move) {
        block_no b = position;
        for (int steps = 0; b != 0 && steps <= block_capacity; ++steps) {
            if (decodes_as_feed(b)) return take_move_off_feed(b, move, false);
            const auto before = chain_predecessor(b);
            if (!before) break;
            b = *before;
        }
    }
    // No feed before: the pattern start moves instead.
    const auto first = chain_successor(0);
    if (!first) return first.code();
    if (decodes_as_feed(*first)) return take_move_off_feed(*first, move, true);
    const auto reversed = exact_difference({}, move);
    if (!reversed) return reversed.code();
    return insert_block_after(feed_block(reversed->x, reversed->y), 0).code();
}

status insert_code2_before_feed(block_no b) {
    const auto n = find_next_movement_block(b, walk_mode::movement);
    if (!n) return n.code();
    if (*n == no_block || *n == 0 || !decodes_as_feed(*n)) return ok;
    if (require_sewing_at_block(b) != ok) return ok;
    const decoded_block at = decoded_block_at(b);
    if (block_at(b).head == head::control && at.code == code::code_20) return ok;
    const auto after_b = chain_successor(b);
    if (!after_b) return after_b.code();
    if (code2_in_front_of(*after_b, *n)) return ok;
    return insert_block_after(code2_block(), b).code();
}

} // namespace sc
