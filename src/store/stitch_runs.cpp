// Runs of records from a generator's steps, sums and state queries over the stitch list, the checks before
// a function code is appended, and the point list.
#include "store/stitch_runs.hpp"

#include "store/block_codec.hpp"
#include "store/codes.hpp"

#include <algorithm>

namespace sc {
namespace {

vec host_move;

// The highest record a backward walk from before n may read.
int last_record_before(int n) { return std::min(n, stitch_capacity) - 1; }

// The stitch list's records from `from` down to 0: the code of the nearest one that `stop` accepts, or
// code::none when there is none.
template <class Stop>
std::uint8_t nearest_code_below(int from, Stop stop) {
    for (int k = from; k >= 0; --k) {
        const std::uint8_t c = stitch_at(k).code & code::mask;
        if (stop(c)) return c;
    }
    return code::none;
}

} // namespace

result<int> write_run_from_steps(int n, std::span<const vec> steps, std::uint8_t type, const quality_data& quality,
                                 run_order order) {
    const auto code_byte = static_cast<std::uint8_t>(type + 1);
    if (order == run_order::forward) {
        for (const vec step : steps) TRY(write_stitch_record(n++, code_byte, step, quality));
    } else {
        for (auto k = steps.size(); k > 0; --k) TRY(write_stitch_record(n++, code_byte, -steps[k - 1], quality));
    }
    return n;
}

result<int> write_feed_run(int n, std::span<const vec> steps) {
    for (const vec step : steps) TRY(write_stitch_record(n++, code::feed, step, zero_quality_data));
    if (!steps.empty()) TRY(set_stitch_code_byte(n - 1, code::feed_end));
    return n;
}

result<int> insert_feed_run_after_sewing(int n, int p, std::span<const vec> steps) {
    if (stitch_sewing_state_before(p) == sewing_state::sewing) {
        // Below 2 there is no earlier record that could be a code 20.
        std::uint8_t before = code::feed;
        if (p >= 2) {
            const auto c = read_stitch_code(p - 1);
            if (!c) return c.error();
            before = *c;
        }
        if (before != code::code_20) TRY(write_stitch_record(n++, code::code_2, {}, zero_quality_data));
    }
    return write_feed_run(n, steps);
}

result<vec> sum_moves_in_range(int first, int last) {
    vec sum;
    // A move's record holds its move in dx and dy, so the records are read in place.
    for (int k = first; k <= last; ++k) {
        TRY(check_stitch_index(k));
        const stitch_record& r = stitch_at(k);
        if (code::is_move(r.code & code::mask)) sum += vec{r.dx, r.dy};
    }
    return sum;
}

vec vector_back_to_code6(int n) {
    vec v;
    for (int k = last_record_before(n); k >= 0; --k) {
        const auto e = read_stitch_record(k);
        if (!e || e->code() == code::origin_mark) break;
        if (code::is_move(e->code())) v -= e->xy;
    }
    return v;
}

result<std::uint16_t> sum_stitch_values_in_range(int first, int last) {
    std::uint16_t sum = 0;
    pending_value().value = 0;
    for (int k = first; k <= last; ++k) {
        // Reading parks a non-zero value word in the pending value; the next stitch takes it.
        const auto e = read_stitch_record(k);
        if (!e) return e.error();
        if (e->code() == code::stitch) {
            sum = static_cast<std::uint16_t>(sum + pending_value().value);
            pending_value().value = 0;
        }
    }
    return sum;
}

sewing_state stitch_sewing_state_before(int n) {
    int k = last_record_before(n);
    for (; k >= 0; --k) {
        const std::uint8_t c = stitch_at(k).code & code::mask;
        if (c == code::stitch) return sewing_state::sewing;
        if (c == code::code_2) return sewing_state::after_code_2;
        if (c == code::code_7) return sewing_state::after_code_7;
        if (code::is_feed(c)) break;
    }
    if (k < 0) return sewing_state::none;
    // A feed came first: whatever stopped sewing before the feeds began, it is feeding after sewing.
    const std::uint8_t before_feeds = nearest_code_below(
        k, [](std::uint8_t c) { return c == code::stitch || c == code::code_2 || c == code::code_7; });
    return before_feeds == code::code_7 ? sewing_state::after_code_7 : sewing_state::feeding_after_sewing;
}

status require_sewing_before_stitch(int n) {
    return stitch_sewing_state_before(n) == sewing_state::sewing ? ok : status{err_not_sewing};
}

status check_return_to_origin(int n) {
    if (vector_back_to_code6(n).is_zero() && stitch_sewing_state_before(n) != sewing_state::sewing) return ok;
    return err_failed;
}

bool has_code6_record() {
    const int count = stitch_count_in_table();
    for (int k = 0; k < count; ++k)
        if ((stitch_at(k).code & code::mask) == code::origin_mark) return true;
    return false;
}

namespace {

// The code of the last record of the list, or code::none for an empty one.
std::uint8_t last_code() {
    const int count = stitch_count_in_table();
    return count > 0 ? static_cast<std::uint8_t>(stitch_at(count - 1).code & code::mask) : code::none;
}

} // namespace

status check_not_repeat_last_code(std::uint8_t c) {
    return stitch_count_in_table() > 0 && last_code() == c ? status{err_code_repeated} : ok;
}

status check_code6_append() {
    if (has_code6_record()) return err_code6_twice;
    if (stitch_count_in_table() > 0 && !code::is_feed(last_code())) return err_code6_not_after_feed;
    return ok;
}

status check_end_code_append() {
    const int count = stitch_count_in_table();
    if (count < 2) return err_end_after_stitch;
    const std::uint8_t last_move = nearest_code_below(count - 1, [](std::uint8_t c) {
        return c == code::stitch || c == code::code_7 || c == code::code_2 || code::is_feed(c);
    });
    return last_move == code::stitch || last_move == code::code_7 ? status{err_end_after_stitch} : ok;
}

status append_point(vec move) {
    pattern_header& h = header();
    if (move.is_zero()) {
        h.point_count = 1;
        for (int k = 0; k < point_capacity; ++k) point_at(k) = {0, 0};
        host_move = {};
        return ok;
    }
    // Pair 300 is never written: at most 300 pairs are in use.
    if (h.point_count < 0) return err_failed;
    if (h.point_count + 1 >= point_capacity) return err_point_list_full;
    point_at(h.point_count) = {move.x, move.y};
    ++h.point_count;
    host_move = {};
    return ok;
}

vec& move_vector() { return host_move; }

void begin_guarded_edit() { needle_position() = {}; }

} // namespace sc
