// Feed-corner marking and the compaction of the finished stitch list.
//
// The marking walks the list in two states, outside and inside a feed run. Inside, each feed is measured
// against the reference feed, the last one of the run that set the direction: a turn of 15 degrees or more
// marks the feed before it, and the run's last feed is marked when the run ends. Feeds shorter than 4 in
// both axes carry no direction of their own.
#include "geometry/feed_corners.hpp"

#include "store/codes.hpp"
#include "store/host.hpp"
#include "store/numeric.hpp"
#include "store/stitch_records.hpp"

#include <algorithm>
#include <cstdlib>

namespace sc {
namespace {

constexpr int small_feed = 4;      // a feed below this in both axes has no direction of its own
constexpr std::uint8_t code_8 = 8; // ends the marking and the list as the end codes do

// Whether the last marking ran to the end of its compaction and took nothing out: then a second marking
// would find the same feed runs and write the same records again.
bool settled = false;

bool is_small(vec v) { return std::abs(v.x) < small_feed && std::abs(v.y) < small_feed; }

// Codes that stop the marking (the end of what the machine sews).
bool stops_marking(std::uint8_t c) { return code::is_end(c) || c == code_8; }

// Record i - 1 becomes code 27, with its own move and attributes. Record 0 is never rewritten.
status mark_before(int i) {
    if (i - 1 < 1) return ok;
    const auto e = read_stitch_record(i - 1);
    if (!e) return e.error();
    return write_stitch_record(i - 1, code::feed_end, e->xy, e->quality);
}

// Both passes look at a record in place, as a checked index: the code, and the move of a stitch or a feed,
// which is its dx and dy whatever the record holds else. Only a record that is written again is read in full.
result<const stitch_record*> record_in_place(int i) {
    TRY(check_stitch_index(i));
    return &stitch_at(i);
}

vec move_of(const stitch_record& r) { return {r.dx, r.dy}; }

enum class walk_state : std::uint8_t { outside, inside };

// The first pass: answers whether an end code stopped it before the end of the list.
result<bool> mark_corners(int count) {
    walk_state state = walk_state::outside;
    vec reference;
    for (int i = 0; i < count; ++i) {
        const auto r = record_in_place(i);
        if (!r) return r.error();
        const std::uint8_t c = (*r)->code & code::mask;
        const vec d = move_of(**r); // read for feeds only
        if (state == walk_state::outside) {
            if (code::is_feed(c)) {
                reference = d;
                state = walk_state::inside;
            } else if (stops_marking(c)) {
                return true;
            }
            continue;
        }
        if (!code::is_feed(c)) {
            TRY(mark_before(i));
            if (stops_marking(c)) return true;
            state = walk_state::outside;
            continue;
        }
        if (is_small(reference)) {
            reference = d;
        } else if (!is_small(d)) {
            if (feed_turn_test_15deg(reference, d)) TRY(mark_before(i));
            reference = d;
        }
    }
    if (state == walk_state::inside) TRY(mark_before(count));
    return false;
}

// The second pass, in one sweep: every record is written again at its place in the compacted list, zero
// stitches are left out, and the list ends after its first end code. The correspondence records close up
// with their stitches, and behind the list the table shifts as if each removal had moved everything after
// it down by one, the last record repeating.
status compact_list(int count) {
    const int table_end = std::min(count, stitch_capacity - 1); // last correspondence record that moves
    const correspondence_record last_record = owner_record_at(table_end);
    int j = 0;
    int i = 0;
    while (i < count) {
        const auto r = record_in_place(i);
        if (!r) return r.error();
        const std::uint8_t code_byte = (*r)->code;
        ++i;
        if ((code_byte & code::mask) == code::stitch && move_of(**r).is_zero()) continue;
        // Until the first removal every record already stands where it belongs, as the writer made it.
        if (j != i - 1) {
            const auto e = read_stitch_record(i - 1);
            if (!e) return e.error();
            owner_record_at(j) = owner_record_at(i - 1);
            TRY(write_stitch_record(j, e->code_byte, e->xy, e->quality));
        }
        ++j;
        if (stops_marking(code_byte)) break;
    }
    const int removed = i - j;
    if (removed > 0) {
        if (i <= table_end) std::copy(&owner_record_at(i), &owner_record_at(table_end) + 1, &owner_record_at(j));
        std::fill(&owner_record_at(table_end - removed + 1), &owner_record_at(table_end) + 1, last_record);
    }
    header().stitch_count = static_cast<std::int16_t>(j);
    settled = removed == 0;
    return ok;
}

} // namespace

bool feed_turn_test_15deg(vec before, vec after) {
    if (before.is_zero() || after.is_zero()) return false;
    const float la = hypot_f32(before.x, before.y);
    const float lb = hypot_f32(after.x, after.y);
    const float lc = hypot_f32(static_cast<float>(before.x + after.x), static_cast<float>(before.y + after.y));
    const float negated_cosine = (la * la + lb * lb - lc * lc) / (2.0f * la * lb);
    return double{negated_cosine} >= feed_turn_cos_limit;
}

status mark_feed_corners() {
    settled = false;
    const int count = header().stitch_count;
    if (count <= 0) {
        header().stitch_count = 0;
        settled = true;
        return ok;
    }
    const auto stopped = mark_corners(count);
    if (!stopped) return stopped.error();
    TRY(compact_list(count));
    return *stopped ? status{err_failed} : ok;
}

bool feed_corners_settled() { return settled; }

} // namespace sc
