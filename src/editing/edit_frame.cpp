// The edit frame and the stitch-to-block look-ups. The frame's saved values live here; regeneration only
// needs to know whether a frame is open, which it reads through sewing/regeneration.hpp.
#include "editing/edit_frame.hpp"

#include "frame/rebuild.hpp"
#include "frame/rollback.hpp"
#include "sewing/control_block_memo.hpp"
#include "sewing/regeneration.hpp"
#include "store/block_chain.hpp"
#include "store/block_codec.hpp"
#include "store/chain_walks.hpp"
#include "store/codes.hpp"
#include "store/correspondence.hpp"
#include "store/stitch_records.hpp"
#include "store/stitch_runs.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <limits>

namespace sc {
namespace {

// The header bytes an edit keeps: words 4, 6, 11-14, 17, 18 and 25-30, and the attribute bytes 62-70.
struct byte_range {
    std::size_t first;
    std::size_t count;
};
constexpr std::array kept_header_ranges{
    byte_range{offsetof(pattern_header, point_count), sizeof(std::int16_t)},
    byte_range{offsetof(pattern_header, pitch), sizeof(std::int16_t)},
    byte_range{offsetof(pattern_header, zigzag_width), 4 * sizeof(std::int16_t)},
    byte_range{offsetof(pattern_header, repeat_count), 2 * sizeof(std::int16_t)},
    byte_range{offsetof(pattern_header, start_backtack_count), 6 * sizeof(std::int16_t)},
    byte_range{offsetof(pattern_header, tension_mode), 9},
};
static_assert(offsetof(pattern_header, point_count) == 8 && offsetof(pattern_header, pitch) == 12);
static_assert(offsetof(pattern_header, zigzag_width) == 22 && offsetof(pattern_header, range_end) == 28);
static_assert(offsetof(pattern_header, repeat_count) == 34 && offsetof(pattern_header, offset_distance) == 36);
static_assert(offsetof(pattern_header, start_backtack_count) == 50 && offsetof(pattern_header, overlap_stroke) == 60);
static_assert(offsetof(pattern_header, tension_mode) == 62 && offsetof(pattern_header, lomlom) + 2 == 71);

constexpr std::size_t kept_header_bytes = [] {
    std::size_t total = 0;
    for (const byte_range& r : kept_header_ranges) total += r.count;
    return total;
}();

// The settings that an edit's regenerations move on, kept with the header words.
struct edit_settings {
    std::uint16_t shape_type = 0;
    std::uint16_t shape_pitch = 0;
    std::uint16_t zigzag_pitch = 0;
    std::uint16_t insert_code_kind = 0;
};

struct edit_state {
    std::array<std::uint8_t, kept_header_bytes> header{};
    edit_settings settings;
    std::array<point, point_capacity> points{};
};

// Value-initialised, so that it is zero from load time without a dynamic initialiser.
edit_state saved_state{};
std::uint16_t insert_code = 0;
bool reemit_pending_value = false;
bool keep_value_blocks = false;

std::uint8_t* header_bytes() { return reinterpret_cast<std::uint8_t*>(bound().header); }

bool is_circle_stitch_block(const decoded_block& d) {
    return d.is_stitch() && d.kind == static_cast<std::uint8_t>(shape_kind::circle);
}

// The first stitch or feed record from n on whose owner is not `owner`: the records of one shape share
// their owner, so this passes over the rest of a shape. err_failed when none is left.
result<int> next_movement_of_another_owner(int n, block_no owner) {
    const int count = stitch_count_in_table();
    for (; n < count; ++n) {
        if (owner_record_at(n).owner == owner) continue;
        const auto c = read_stitch_code(n);
        if (!c) return c.error();
        if (code::is_move(*c)) return n;
    }
    return err_failed;
}

} // namespace

edit_frame_state begin_edit() {
    edit_frame_state state;
    state.tail = refresh_tail_cursor();
    state.edit_cursor = get_edit_cursor();
    state.was_closed = check_return_to_origin(header().stitch_count) == ok ? std::int16_t{0} : without_return_feed;
    snapshot_link_table();
    set_edit_frame_open(true);
    save_edit_state();
    reemit_pending_value = true;
    memo_clear_all(memo_table::before_shape);
    memo_clear_all(memo_table::after_shape);
    return state;
}

status finish_edit(status s, std::int16_t was_closed) {
    if (s == ok && was_closed == 0) {
        // The pattern ended at its origin mark before the edit: it gets its way back again.
        const bool before_end = check_end_code();
        s = rebuild_stitch_list();
        if (s == ok) s = append_feed_at_end(vector_back_to_code6(header().stitch_count), before_end);
    }
    if (s == ok) (void)drop_code2_after_code20();
    if (s == ok) s = rebuild_stitch_list();
    return s;
}

void end_edit(status s, const edit_frame_state& saved) {
    if (s != ok) {
        restore_link_table();
        (void)set_tail_cursor(saved.tail);
        (void)set_edit_cursor(saved.edit_cursor);
    }
    restore_edit_state();
    set_edit_frame_open(false);
    chain_reclaim_deleted();
}

void save_edit_state() {
    std::size_t at = 0;
    for (const byte_range& r : kept_header_ranges) {
        std::memcpy(saved_state.header.data() + at, header_bytes() + r.first, r.count);
        at += r.count;
    }
    saved_state.settings = {shape_type(), shape_pitch(), zigzag_pitch_setting(), insert_code};
    std::copy_n(bound().points, point_capacity, saved_state.points.begin());
}

void restore_edit_state() {
    std::size_t at = 0;
    for (const byte_range& r : kept_header_ranges) {
        std::memcpy(header_bytes() + r.first, saved_state.header.data() + at, r.count);
        at += r.count;
    }
    const edit_settings& s = saved_state.settings;
    shape_type() = s.shape_type;
    shape_pitch() = s.shape_pitch;
    zigzag_pitch_setting() = s.zigzag_pitch;
    insert_code = s.insert_code_kind;
    std::copy(saved_state.points.begin(), saved_state.points.end(), bound().points);
}

std::uint16_t& insert_code_kind() { return insert_code; }

bool pending_value_reemit_flag() { return reemit_pending_value; }
void set_pending_value_reemit_flag(bool on) { reemit_pending_value = on; }

void set_keep_value_blocks_flag(bool keep) { keep_value_blocks = keep; }

result<block_no> find_block_of_stitch(int n) {
    // A record's owner is the block after which its shape begins, so the block that made it is the next
    // block that can own stitches.
    const auto owner = get_owner(n);
    if (!owner) return err_failed;
    const auto made = find_next_movement_block(*owner, walk_mode::owners);
    if (!made || *made == no_block) return err_failed;
    const block_no b = *made;

    // A block that owns nothing and is no shape's last stitch point lies inside a shape whose records the
    // blocks after it own, so the links after it must be sound. The chain may end there: while an edit runs,
    // a feed that owns nothing can be its last block.
    decoded_block d;
    decode_block(block_at(b), d);
    const bool last_stitch_point = d.is_stitch() && d.attribute == point_attribute::last;
    if (!last_stitch_point && !find_owner_range(b) && !find_next_movement_block(b, walk_mode::owners))
        return err_failed;

    const auto start = find_section_start(b);
    if (!start) return err_failed;
    const auto cls = decode_block_to_current(*start);
    if (!cls) return err_failed;
    if (*cls != block_class::settings) return *start;
    // The shape opens with its start back-tack block: the answer is its first point.
    const auto first_point = find_next_movement_block(*start, walk_mode::owners);
    if (!first_point || *first_point == no_block) return err_failed;
    return *first_point;
}

result<int> find_prev_movement_stitch(int n) {
    // Records at or beyond the count are left over from an earlier list and never answer.
    for (int k = std::min(n, stitch_count_in_table()) - 1; k >= 0; --k) {
        const auto c = read_stitch_code(k);
        if (!c) return err_failed;
        if (code::is_move(*c)) return k;
    }
    return err_failed;
}

result<int> find_next_movement_stitch(int n) {
    const int count = header().stitch_count;
    for (int k = n + 1; k < count; ++k) {
        const auto c = read_stitch_code(k);
        if (!c) return c.error();
        if (code::is_move(*c)) return k;
    }
    return err_failed;
}

result<int> count_chain_steps_to(int e) {
    if (e < 0 || e >= block_capacity) return err_failed;
    block_no b = 0;
    // Every chained block is met within block_capacity links; a free link (0) leads nowhere, not back to the head.
    for (int k = 0; k < block_capacity; ++k) {
        if (b == e) return k;
        const auto next = chain_next_block(b);
        if (!next || *next == link_free || *next >= block_capacity) return err_failed;
        b = *next;
    }
    return err_failed;
}

result<tail_position> position_after_shape(int n) {
    if (n >= header().stitch_count) return tail_position{};
    const auto b = find_block_of_stitch(n);
    if (!b) return err_chain_broken;
    const auto shape_end = find_section_shape_end(*b);
    if (!shape_end) return err_chain_broken;
    const auto range = find_block_stitch_range(find_prev_owner_block(*shape_end));
    if (!range) return range.error();
    const auto at = sum_moves_in_range(0, range->last);
    if (!at) return at.error();
    return tail_position{*at, header().stitch_count - range->last};
}

status restore_tail_position(const tail_position& before) {
    const int count = header().stitch_count;
    const int m = count - before.remaining;
    if (m >= count - 1) return ok;
    const auto at = sum_moves_in_range(0, m);
    if (!at) return at.error();
    if (*at == before.position) return ok;

    const auto c = read_stitch_code(m + 1);
    if (!c) return c.error();
    auto j = code::is_move(*c) ? result<int>{m + 1} : find_next_movement_stitch(m + 1);

    // The correction goes into the next shape's first point. A circle comes back to where it began, so a
    // changed first point would only deform it: the correction passes on to the movement after it.
    decoded_block d;
    block_no b = 0;
    for (;;) {
        if (!j) return ok;
        const auto found = find_block_of_stitch(*j);
        if (!found || *found == 0) return ok;
        b = *found;
        clear_decoded_block(d);
        decode_block(block_at(b), d);
        if (!is_circle_stitch_block(d)) break;
        j = next_movement_of_another_owner(*j, owner_record_at(*j).owner);
    }
    if (!d.is_movement()) return ok;

    const int dx = d.dx + before.position.x - at->x;
    const int dy = d.dy + before.position.y - at->y;
    constexpr int low = std::numeric_limits<std::int16_t>::min();
    constexpr int high = std::numeric_limits<std::int16_t>::max();
    if (dx < low || dx > high || dy < low || dy > high) return err_coordinate_overflow;
    d.dx = static_cast<std::int16_t>(dx);
    d.dy = static_cast<std::int16_t>(dy);
    block_record corrected{};
    TRY(encode_block(d, corrected));
    return code_of(replace_block(corrected, b));
}

status delete_chain_range(int first, block_no last) {
    block_no b = 0;
    if (first == -1) {
        const auto tail = chain_tail();
        if (!tail) return err_failed;
        b = *tail;
    } else {
        if (first < 0 || first >= block_capacity) return err_failed;
        b = static_cast<block_no>(first);
    }
    if (last == no_block) {
        const auto tail = chain_tail();
        if (!tail) return err_failed;
        last = *tail;
    }

    for (int steps = 0; steps < block_capacity; ++steps) {
        // Deleting marks b's own link, so its successor is read first.
        const auto next = chain_next_block(b);
        if (!next) return err_failed;
        const bool kept = keep_value_blocks && is_settings(block_at(b), subcode::pending_value);
        if (!kept && delete_block(b) != ok) return err_failed;
        if (b == last) return ok;
        if (*next == link_free || *next == link_deleted || *next == link_tail) return err_failed;
        b = *next;
    }
    return err_failed;
}

} // namespace sc
