// The pattern queries. They read the stitch list, the correspondence table and the chain as begin built
// them. The seam search walks the stitch list from feed to feed and asks the table which block made the
// stitches at the seam's ends, to leave out single stitches and the passes of a section that the cursor
// is not in.
#include "editing/pattern_queries.hpp"

#include "editing/edit_frame.hpp"
#include "sewing/stitch_searches.hpp"
#include "store/block_chain.hpp"
#include "store/block_codec.hpp"
#include "store/chain_walks.hpp"
#include "store/codes.hpp"
#include "store/correspondence.hpp"
#include "store/numeric.hpp"
#include "store/stitch_runs.hpp"

#include <stitchcalc/stitchcalc.h>

#include <algorithm>

namespace sc {
namespace {

constexpr std::int16_t seam_refused = SC_RESULT_NOT_A_STITCH;
constexpr std::int16_t seam_starts_single = SC_RESULT_SEAM_STARTS_SINGLE;
constexpr std::int16_t seam_ends_single = SC_RESULT_SEAM_ENDS_SINGLE;

bool is_multiple_section(const decoded_block& d) {
    return d.is_stitch() && (d.section == section_mode::multiple || d.section == section_mode::back_and_forth);
}

bool is_single_stitch(const decoded_block& d) {
    return d.is_stitch() && d.kind == static_cast<std::uint8_t>(shape_kind::single_stitch);
}

bool can_close(const decoded_block& d) {
    switch (static_cast<shape_kind>(d.kind)) {
    case shape_kind::circle:
    case shape_kind::smooth_curve:
    case shape_kind::polyline:
    case shape_kind::even_pitch_curve: return d.is_stitch();
    default: return false;
    }
}

enum class toward : std::uint8_t { list_end, list_start };

// Moves n to the nearest stitch record from n itself on (or back); the refusal when there is none.
std::int16_t move_to_stitch(int& n, toward way) {
    const auto s = way == toward::list_end ? find_next_stitch_with_code(n, code::stitch)
                                           : find_prev_stitch_with_code(n, code::stitch);
    if (!s) return s.code();
    if (*s == no_stitch) return seam_refused;
    n = *s;
    return ok;
}

// The start of the seam moves over the passes of a multiple section that lie wholly before the cursor.
// Answers ok, the single-stitch outcome or an error.
std::int16_t move_seam_start(stitch_range& seam, int cursor) {
    for (;;) {
        const auto b = find_block_of_stitch(seam.first);
        if (!b) return err_failed;
        const decoded_block d = decoded_block_at(*b);
        if (is_multiple_section(d)) {
            const auto pass = find_stitch_range_before_block(*b);
            if (!pass) return pass.error();
            const auto next = find_next_stitch_with_code(pass->last + 1, code::stitch);
            if (!next) return next.error();
            if (*next != no_stitch && *next > seam.first && *next <= cursor) {
                seam.first = *next;
                continue;
            }
        }
        if (is_single_stitch(d)) {
            ++seam.first;
            return seam_starts_single;
        }
        return ok;
    }
}

// Its twin at the end: the passes that lie wholly after the cursor are left out.
std::int16_t move_seam_end(stitch_range& seam, int cursor) {
    for (;;) {
        const auto b = find_block_of_stitch(seam.last);
        if (!b) return err_failed;
        const decoded_block d = decoded_block_at(*b);
        if (is_single_stitch(d)) {
            --seam.last;
            return seam_ends_single;
        }
        if (is_multiple_section(d)) {
            const auto pass = find_stitch_range_before_block(*b);
            if (!pass) return pass.error();
            const auto before = find_prev_stitch_with_code(pass->first - 1, code::stitch);
            if (!before) return before.error();
            if (*before != no_stitch && *before < seam.last && *before >= cursor) {
                seam.last = *before;
                continue;
            }
        }
        return ok;
    }
}

std::int16_t box_centre(std::int16_t min, std::int16_t max) {
    if (max == min) return max;
    const int extent = max - min;
    return static_cast<std::int16_t>(max - truncate_to_i32(extent / 2.0 + 0.5));
}

void widen(stitch_box& box, vec p) {
    box.min = {std::min(box.min.x, p.x), std::min(box.min.y, p.y)};
    box.max = {std::max(box.max.x, p.x), std::max(box.max.y, p.y)};
}

} // namespace

bool is_pattern_block(int b) { return static_cast<bool>(count_chain_steps_to(b)); }

std::int16_t find_seam_at_cursor(stitch_range& seam) {
    const int count = header().stitch_count;
    const int cursor = header().cursor;
    if (cursor < 0 || cursor >= count - 1) return seam_refused;

    const auto b = find_block_of_stitch(cursor);
    if (!b) return err_failed;
    const auto shape = find_stitch_range_before_block(*b);
    if (!shape) return shape.code();
    seam = *shape;
    // A compact multiple section sews all its passes from one shape: the seam is the whole section.
    if (is_multiple_section(decoded_block_at(*b))) return ok;

    if (const std::int16_t s = move_to_stitch(seam.first, toward::list_end); s != ok) return s;
    if (const std::int16_t s = move_seam_start(seam, cursor); s != ok) return s;

    const auto feed = find_next_feed_stitch(seam.last);
    if (!feed) return feed.code();
    if (*feed == seam.last) return seam_refused;
    seam.last = *feed == no_stitch ? count - 1 : *feed - 1;
    if (const std::int16_t s = move_to_stitch(seam.last, toward::list_start); s != ok) return s;
    if (const std::int16_t s = move_seam_end(seam, cursor); s != ok) return s;

    if (const std::int16_t s = move_to_stitch(seam.last, toward::list_start); s != ok) return s;
    return seam.first > cursor || seam.last < cursor ? seam_refused : std::int16_t{ok};
}

vec stitch_box::centre() const { return {box_centre(min.x, max.x), box_centre(min.y, max.y)}; }

result<std::optional<stitch_box>> find_pattern_centre() {
    std::optional<stitch_box> box;
    vec at;
    for (int n = 0; n < header().stitch_count; ++n) {
        const auto e = read_stitch_record(n);
        if (!e) return e.error();
        if (e->code() == code::stitch) {
            if (!box) box = stitch_box{at, at};
            widen(*box, at);
            at += e->xy;
            widen(*box, at);
        } else if (code::is_feed(e->code())) {
            at += e->xy;
        }
    }
    return box;
}

result<stitch_box> stitch_range_center(int first, int end) {
    stitch_box box;
    vec at;
    for (int n = first; n < end; ++n) {
        const auto e = read_stitch_record(n);
        if (!e) return e.error();
        if (!code::is_move(e->code())) continue;
        at += e->xy;
        widen(box, at);
    }
    return box;
}

block_no step_to_section_block(block_no from, std::uint8_t mode_a, std::uint8_t mode_b) {
    block_no b = from;
    for (int steps = 0; steps < block_capacity; ++steps) {
        const auto next = chain_next_block(b);
        if (!next || *next == link_tail || *next == link_free || *next == link_deleted) return no_block;
        b = *next;
        const decoded_block d = decoded_block_at(b);
        if (d.is_movement() && (d.section == mode_a || d.section == mode_b)) return b;
    }
    return no_block;
}

status check_range_closed(int first, int last) {
    const auto b = find_block_of_stitch(first);
    if (!b || !can_close(decoded_block_at(*b))) return err_failed;

    const int count = stitch_count_in_table();
    if (first < 0 || last >= count || first > last) return err_failed;
    int seam_first = first;
    while (seam_first <= last && (owner_record_at(seam_first).flags & copy_mark::start_backtack)) ++seam_first;
    int seam_last = last;
    while (seam_last >= seam_first && (owner_record_at(seam_last).flags & copy_mark::end_or_overlap)) --seam_last;
    if (seam_first > seam_last) return err_failed;

    // The needle comes back to where it began when the moves in between add up to nothing.
    const auto way = sum_moves_in_range(seam_first, seam_last);
    if (!way) return way.error();
    return way->is_zero() ? ok : status{err_failed};
}

} // namespace sc
