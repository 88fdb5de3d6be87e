// Stitch records and compact records. A record's code decides which bytes carry what: moves for stitches,
// feeds and most function codes, parameters for codes 25, 28 and 29, a seven-word payload for code 19.
#include "store/stitch_records.hpp"

#include "store/codes.hpp"
#include "store/correspondence.hpp"
#include "store/numeric.hpp"

#include <cstddef>
#include <cstring>

namespace sc {
namespace {

// A single slot shared by all code-19 records: each read of one overwrites it and each write of
// one copies it out. To copy such a record, write it before another code 19 is read.
code19_words payload;
pending_value_slot pending;

// Code 19 keeps its payload in bytes 2-15, where other records hold value, move and attributes.
constexpr std::size_t payload_offset = offsetof(stitch_record, value);
// The seven words must fill the record exactly from `value` to its end, since both `memcpy` calls
// move the whole payload at that offset.
static_assert(sizeof(code19_words) == sizeof(stitch_record) - payload_offset);

// Codes whose writing leaves a waiting value alone.
constexpr bool keeps_pending_value(std::uint8_t c) {
    switch (c) {
    case code::stitch:
    case code::code_2:
    case code::feed:
    case code::code_19:
    case code::code_25:
    case code::feed_end:
    case code::code_28:
    case code::code_29: return true;
    default: return false;
    }
}

// Sign-extends a stored byte: 0xFF gives -1 and 0x80 gives -128.
constexpr std::int16_t signed_byte(std::uint8_t b) { return static_cast<std::int8_t>(b); }

// The longest move a compact record can hold.
constexpr float compact_move_limit = 127.0f;
// A code-29 parameter of a compact record lies below this.
constexpr std::int16_t code29_parameter_limit = 4;

} // namespace

// The header's end is exclusive and the answer's is inclusive: a start of 3 and an end of 7 give 3
// to 6.
result<stitch_range> header_stitch_range() {
    const pattern_header& h = header();
    if (h.range_start < 0) return err_failed;
    if (h.range_end > h.stitch_count) return err_stitch_index;
    if (h.range_end <= h.range_start) return err_not_found;
    return stitch_range{h.range_start, h.range_end - 1};
}

status check_stitch_index(int n) {
    if (n >= stitch_capacity) return err_stitch_index;
    if (n < 0) return err_failed;
    return ok;
}

int stitch_count_in_table() {
    const int count = header().stitch_count;
    return count < 0 ? 0 : (count > stitch_capacity ? stitch_capacity : count);
}

code19_words& code19_payload() { return payload; }
pending_value_slot& pending_value() { return pending; }

result<stitch_entry> read_stitch_record(int n) {
    TRY(check_stitch_index(n));
    const stitch_record& r = stitch_at(n);
    stitch_entry e;
    e.code_byte = r.code;
    e.value = r.value;
    e.quality = r.quality;
    switch (e.code()) {
    case code::code_19:
        // The value word is also payload word 0, because the payload starts at `value`. The
        // entry's `quality` was copied from payload bytes here and holds no attributes.
        e.xy = {static_cast<std::int16_t>(r.value), 0};
        std::memcpy(payload.data(), reinterpret_cast<const unsigned char*>(&r) + payload_offset, sizeof payload);
        break;
    case code::code_25:
    case code::code_28: e.xy = {static_cast<std::int16_t>(r.value), r.dx}; break;
    case code::code_29: e.xy = {static_cast<std::int16_t>(r.value), 0}; break;
    default:
        e.xy = {r.dx, r.dy};
        // A zero word leaves an earlier parked value in place, so it survives until a reader
        // consumes it. `pending.set` is not touched by reading.
        if (r.value != 0) pending.value = r.value;
        break;
    }
    return e;
}

result<std::uint8_t> read_stitch_code(int n) {
    TRY(check_stitch_index(n));
    return static_cast<std::uint8_t>(stitch_at(n).code & code::mask);
}

status write_stitch_record(int n, std::uint8_t code_byte, vec xy, const quality_data& quality) {
    TRY(check_stitch_index(n));
    stitch_record& r = stitch_at(n);
    r.zero = 0;
    r.quality = quality;
    r.code = code_byte;
    const std::uint8_t c = code_byte & code::mask;
    // Stitches and feeds, nearly every record written, come first; they keep a waiting value.
    if (code::is_move(c)) {
        // With the value word zeroed, reading this record back parks nothing.
        r.value = 0;
        r.dx = xy.x;
        r.dy = xy.y;
        init_correspondence_record(n);
        return ok;
    }
    switch (c) {
    case code::code_2:
        r.value = 0;
        r.dx = 0;
        r.dy = 0;
        break;
    case code::code_19:
        // This has to follow the assignment of `quality` above, because the payload covers those
        // bytes too. Both `xy` and `quality` are without effect for this code.
        std::memcpy(reinterpret_cast<unsigned char*>(&r) + payload_offset, payload.data(), sizeof payload);
        break;
    case code::code_25:
    case code::code_28:
        // The first parameter is kept as an unsigned word and cast back by the reader: -1 is
        // stored as 0xFFFF and read as -1.
        r.value = static_cast<std::uint16_t>(xy.x);
        r.dx = xy.y;
        r.dy = 0;
        break;
    case code::code_29:
        r.value = static_cast<std::uint16_t>(xy.x);
        r.dx = 0;
        r.dy = 0;
        break;
    default:
        // Only the flag is dropped; the value word itself stays in the slot.
        if (!keeps_pending_value(c)) pending.set = false;
        r.value = 0;
        r.dx = xy.x;
        r.dy = xy.y;
        break;
    }
    init_correspondence_record(n);
    return ok;
}

// Changes the code without converting the rest: the other bytes, the correspondence record and the
// pending value stay as they were. The new code must therefore read those bytes the same way, as
// when a feed becomes the closing feed of its run.
status set_stitch_code_byte(int n, std::uint8_t code_byte) {
    if (check_stitch_index(n) != ok) return err_failed;
    stitch_at(n).code = code_byte;
    return ok;
}

// Copies whole records without looking at their codes, so neither the code-19 payload slot nor the
// pending value changes. With src 5, dst 6 and count 3, records 6, 7 and 8 all end up as the old
// record 5.
status move_stitch_records(int src, int dst, int count) {
    if (src < 0 || dst < 0 || dst + count >= stitch_capacity || src + count > stitch_capacity) return err_failed;
    // Upward and one record at a time on purpose: an overlapping move to a higher target repeats the head.
    for (int k = 0; k < count; ++k) stitch_at(dst + k) = stitch_at(src + k);
    move_correspondence_records(src, dst, count);
    return ok;
}

namespace {

status check_compact_index(int i, std::size_t size) {
    // The sign is tested first, as a negative index would turn into a huge number in the cast
    // below.
    if (i < 0) return err_failed;
    if (i >= compact_list_capacity || static_cast<std::size_t>(i) >= size) return err_stitch_index;
    return ok;
}

} // namespace

result<compact_entry> read_compact_record(int i, std::span<const compact_record> list) {
    TRY(check_compact_index(i, list.size()));
    const compact_record& r = list[static_cast<std::size_t>(i)];
    compact_entry e;
    e.code_byte = r.code;
    switch (r.code & code::mask) {
    case code::code_25:
    // The second parameter is split with its signed high byte in b2 and its low byte in b3. 300 is
    // stored as 1 and 44 and read as 1 * 256 | 44; -2 is stored as 0xFF and 0xFE and read as -256
    // | 254.
    case code::code_28: e.xy = {signed_byte(r.b1), static_cast<std::int16_t>(signed_byte(r.b2) * 256 | r.b3)}; break;
    case code::code_29: e.xy = {signed_byte(r.b1), 0}; break;
    default: e.xy = {signed_byte(r.b2), signed_byte(r.b3)}; break;
    }
    return e;
}

status write_compact_record(int i, std::span<compact_record> list, std::uint8_t code_byte, vec xy) {
    TRY(check_compact_index(i, list.size()));
    // The record is built aside and stored only at the end, so a refusal leaves the list as it
    // was. Bytes a code does not use stay 0.
    compact_record r{code_byte, 0, 0, 0};
    switch (code_byte & code::mask) {
    case code::stitch:
    case code::feed:
    case code::feed_end:
        // Limiting the length also keeps each component within -127 to 127, so the single bytes
        // below lose nothing. (127, 0) passes, while (90, 90) is about 127.3 long and is refused.
        if (hypot_f64(xy.x, xy.y) > compact_move_limit) return err_stitch_too_long;
        r.b2 = low_byte(xy.x);
        r.b3 = low_byte(xy.y);
        break;
    case code::code_2: break;
    // The reader accepts a code-25 record but this writer does not, which also stops a deletion
    // that has to shift one.
    case code::code_19:
    case code::code_25: return err_chain_broken;
    case code::code_28:
        r.b1 = low_byte(xy.x);
        r.b2 = low_byte(xy.y >> 8);
        r.b3 = low_byte(xy.y);
        break;
    case code::code_29:
        if (xy.x >= code29_parameter_limit) return err_chain_broken;
        r.b1 = low_byte(xy.x);
        break;
    default:
        r.b2 = low_byte(xy.x);
        r.b3 = low_byte(xy.y);
        break;
    }
    list[static_cast<std::size_t>(i)] = r;
    return ok;
}

result<int> delete_compact_records(int first, int end, int count, std::span<compact_record> list) {
    if (count < 0) return err_failed;
    // Nothing lies behind the removed run, so no record is touched and the list simply ends at
    // `first`. An empty or reversed range with a count of 0 or more ends here too.
    if (count >= end - first) return first;
    // Targets lie at or below their sources, so going upward reads each record before it is
    // overwritten. With first 2, end 10 and count 3, records 5 to 9 move to 2 to 6 and the new end
    // is 7; records 7 to 9 keep their old bytes. After a failure the records already shifted stay
    // shifted.
    for (int k = first + count; k < end; ++k) {
        const auto e = read_compact_record(k, list);
        if (!e) return e.error();
        TRY(write_compact_record(k - count, list, e->code_byte, e->xy));
    }
    return end - count;
}

} // namespace sc
