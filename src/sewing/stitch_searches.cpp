// The searches of the stitch list by code. A scan reads only records of the list, 0 up to the stitch count
// (limited to the table), so stale records behind the list are never found.
#include "sewing/stitch_searches.hpp"

#include "store/codes.hpp"
#include "store/stitch_records.hpp"

#include <algorithm>

namespace sc {
namespace {

enum class way : std::uint8_t { forward, backward };

// The first record from n on (or down) whose code passes `wanted`.
template <class Wanted>
result<int> search(int n, way w, Wanted wanted) {
    const int count = stitch_count_in_table();
    if (w == way::forward) {
        if (n < 0) return err_failed;
        for (int k = n; k < count; ++k) {
            const auto c = read_stitch_code(k);
            if (!c) return c.error();
            if (wanted(*c)) return k;
        }
        return no_stitch;
    }
    for (int k = std::min(n, count - 1); k >= 0; --k) {
        const auto c = read_stitch_code(k);
        if (!c) return c.error();
        if (wanted(*c)) return k;
    }
    return no_stitch;
}

} // namespace

result<int> find_next_stitch_with_code(int n, std::uint8_t code) {
    return search(n, way::forward, [code](std::uint8_t c) { return c == code; });
}

result<int> find_next_feed_stitch(int n) { return search(n, way::forward, code::is_feed); }

result<int> find_next_non_feed_stitch(int n) {
    return search(n, way::forward, [](std::uint8_t c) { return !code::is_feed(c); });
}

result<int> find_prev_stitch_with_code(int n, std::uint8_t code) {
    return search(n, way::backward, [code](std::uint8_t c) { return c == code; });
}

result<int> find_prev_feed_stitch(int n) { return search(n, way::backward, code::is_feed); }

} // namespace sc
