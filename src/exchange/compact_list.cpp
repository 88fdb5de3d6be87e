// Compact stitch lists into blocks. Normalisation deletes records the way a list editor does, each deletion
// moving the rest of the list down through the record codec; it is computed in one sweep per pass, so that
// a list of 8000 records costs 8000 steps and not one move of the tail per deletion.
#include "exchange/compact_list.hpp"

#include "frame/rollback.hpp"
#include "geometry/feed_corners.hpp"
#include "store/block_codec.hpp"
#include "store/codes.hpp"
#include "store/numeric.hpp"

#include <algorithm>
#include <limits>

namespace sc {
namespace {

// The end record is found by its whole code byte; a 31 with high bits set ends only the passes that look at
// the code.
constexpr std::uint8_t end_record_byte = code::end_of_pattern;

constexpr std::uint8_t sign_bit = 0x80;
constexpr std::uint8_t magnitude_bits = 0x7F;

constexpr std::uint8_t from_sign_and_magnitude(std::uint8_t b) {
    if ((b & sign_bit) == 0) return b;
    return static_cast<std::uint8_t>(-(b & magnitude_bits));
}

// Codes that normalisation keeps. Codes 27 and 28 go with the others, as they always have: lists made for
// the normalisation may rely on it.
constexpr bool kept_by_normalisation(std::uint8_t c) {
    return (c >= code::stitch && c <= code::code_7) || (c >= code::code_11 && c <= code::code_13) ||
           c == code::end_of_pattern;
}

// Codes that become a control block of their own number and nothing else.
constexpr bool is_plain_control_code(std::uint8_t c) {
    switch (c) {
    case code::code_2:
    case code::code_4:
    case code::code_5:
    case code::origin_mark:
    case code::code_7:
    case code::code_11:
    case code::code_12:
    case code::code_13:
    case code::code_20:
    case code::end_30: return true;
    default: return false;
    }
}

// One sweep of normalisation over a list, with a write index behind the read index.
//
//     read:   A  x  B  C  x  D         x dropped
//     write:  A  B' C' D'              ' moved through the codec
//
// Dropping a record moves everything behind it one place down through the codec, which writes a record in
// its canonical form or refuses it. A record once moved reads back as written, so the second and later
// deletions move it again without effect and cannot fail: each record behind the first deletion goes
// through the codec once, in the order the first deletion moves it, and a refusal is that deletion's
// failure. Records that the sweep drops later are moved before that too, and are checked in the slot that
// the next kept record will take.
class sweep {
  public:
    explicit sweep(compact_list list) : list_(list) {}

    // The record stays, as `e`; `rewritten` when `e` differs from what the list holds.
    [[nodiscard]] status keep(const compact_entry& e, bool rewritten) {
        if (moving_ || rewritten) TRY(write_compact_record(kept_, list_, e.code_byte, e.xy));
        ++kept_;
        return ok;
    }

    [[nodiscard]] status drop(const compact_entry& e) {
        if (moving_) TRY(write_compact_record(kept_, list_, e.code_byte, e.xy));
        moving_ = true;
        return ok;
    }

    int kept() const { return kept_; }

  private:
    compact_list list_;
    int kept_ = 0;
    bool moving_ = false; // something was dropped: every later record moves
};

// The first pass: every record of a code that normalisation does not keep is dropped, over the whole list.
result<int> drop_foreign_codes(compact_list list, int count) {
    sweep s(list);
    for (int r = 0; r < count; ++r) {
        const auto e = read_compact_record(r, list);
        if (!e) return e.error();
        TRY(kept_by_normalisation(e->code()) ? s.keep(*e, false) : s.drop(*e));
    }
    return s.kept();
}

// Whether feed r ends its run: the list ends after it, the next record is no feed, or the feed turns there.
result<bool> ends_feed_run(compact_list list, int r, int count, vec move) {
    if (r + 1 >= count) return true;
    const auto next = read_compact_record(r + 1, list);
    if (!next) return next.error();
    return !code::is_feed(next->code()) || feed_turn_test_15deg(move, next->xy);
}

// The second pass: zero stitches dropped and the feed ends marked, up to the first record of code 31. The
// records behind it are not looked at, but a deletion before them has moved them all the same.
result<int> mark_feed_ends(compact_list list, int count) {
    sweep s(list);
    int r = 0;
    for (; r < count; ++r) {
        const auto e = read_compact_record(r, list);
        if (!e) return e.error();
        const std::uint8_t c = e->code();
        if (c == code::end_of_pattern) break;
        if (c == code::stitch && e->xy.is_zero()) {
            TRY(s.drop(*e));
            continue;
        }
        bool feed_end = false;
        if (c == code::feed) {
            const auto ends = ends_feed_run(list, r, count, e->xy);
            if (!ends) return ends.error();
            feed_end = *ends;
        }
        TRY(feed_end ? s.keep({code::feed_end, e->xy}, true) : s.keep(*e, false));
    }
    for (; r < count; ++r) {
        const auto e = read_compact_record(r, list);
        if (!e) return e.error();
        TRY(s.keep(*e, false));
    }
    return s.kept();
}

// Writes blocks from slot 1 on, in the host's block buffer.
class block_writer {
  public:
    explicit block_writer(std::span<block_record, block_capacity> blocks) : blocks_(blocks) {}

    [[nodiscard]] status put(const block_record& b) {
        if (next_ >= block_capacity) return err_block_buffer_full;
        blocks_[static_cast<std::size_t>(next_++)] = b;
        last_is_end_ = b.head == head::control && code::is_end(b.code);
        return ok;
    }

    std::int16_t next() const { return static_cast<std::int16_t>(next_); }
    bool last_is_end() const { return last_is_end_; }

  private:
    std::span<block_record, block_capacity> blocks_;
    int next_ = 1;
    bool last_is_end_ = false;
};

// The sum of a feed run. A sum outside the 16-bit range cannot be stored and fails the conversion.
class feed_sum {
  public:
    [[nodiscard]] status add(vec move) {
        x_ += move.x;
        y_ += move.y;
        return fits(x_) && fits(y_) ? ok : err_failed;
    }
    bool is_zero() const { return x_ == 0 && y_ == 0; }
    vec take() {
        const vec sum{static_cast<std::int16_t>(x_), static_cast<std::int16_t>(y_)};
        x_ = y_ = 0;
        return sum;
    }

  private:
    static bool fits(int v) {
        return v >= std::numeric_limits<std::int16_t>::min() && v <= std::numeric_limits<std::int16_t>::max();
    }
    int x_ = 0;
    int y_ = 0;
};

status put_feed(block_writer& out, feed_sum& sum) {
    const vec move = sum.take();
    return out.put(feed_block(move.x, move.y));
}

block_record stitch_block(std::uint8_t code_byte, vec move) {
    constexpr movement_head line_stitch{static_cast<std::uint8_t>(head::feed | head::stitch), 0};
    const auto pitch = static_cast<std::uint8_t>(limits().max_stitch_length);
    return assemble_movement_block(line_stitch, code_byte & code::speed_mask, pitch, move.x, move.y,
                                   default_quality_data());
}

} // namespace

compact_list compact_list_in(stitch_record* stitches) {
    static_assert(compact_list_capacity * sizeof(compact_record) <= stitch_capacity * sizeof(stitch_record));
    return compact_list(reinterpret_cast<compact_record*>(stitches), compact_list_capacity);
}

status fix_compact_list_signs(compact_list list) {
    const auto end = std::ranges::find(list, end_record_byte, &compact_record::code);
    if (end == list.end()) return err_compact_no_end;
    for (compact_record& r : std::span(list.begin(), end)) {
        r.b2 = from_sign_and_magnitude(r.b2);
        r.b3 = from_sign_and_magnitude(r.b3);
    }
    return ok;
}

// A sweep fails only in its first deletion, or in a rewrite before any deletion, so word 0 then stays at
// the count the sweep started from.
status normalize_compact_list(compact_list list) {
    const int count = header().stitch_count;
    if (count < 0) return ok; // no records, and so nothing to change
    const auto without_foreign = drop_foreign_codes(list, count);
    if (!without_foreign) return without_foreign.error();
    header().stitch_count = static_cast<std::int16_t>(*without_foreign);
    const auto marked = mark_feed_ends(list, *without_foreign);
    if (!marked) return marked.error();
    header().stitch_count = static_cast<std::int16_t>(*marked);
    return ok;
}

status copy_and_normalize_compact_list(compact_list list) {
    const compact_list work = compact_list_in(stitch_rollback_area().data());
    std::ranges::copy(list, work.begin());
    TRY(normalize_compact_list(work));
    const auto count = static_cast<std::size_t>(std::clamp<int>(header().stitch_count, 0, compact_list_capacity));
    std::copy_n(work.begin(), count, list.begin());
    return ok;
}

result<std::int16_t> compact_list_to_blocks(std::span<const compact_record> list, int count,
                                            std::span<block_record, block_capacity> blocks) {
    if (count >= block_capacity) return err_block_buffer_full;
    block_writer out(blocks);
    feed_sum pending;
    for (int i = 0; i < count; ++i) {
        const auto e = read_compact_record(i, list);
        if (!e) return e.error();
        const std::uint8_t c = e->code();
        if (!code::is_feed(c) && !pending.is_zero()) TRY(put_feed(out, pending));
        if (c == code::end_of_pattern) break;

        const compact_record& raw = list[static_cast<std::size_t>(i)];
        switch (c) {
        case code::stitch:
            if (e->xy.is_zero()) break;
            if (hypot_f32(e->xy.x, e->xy.y) > static_cast<float>(limits().max_stitch_length))
                return err_stitch_too_long;
            TRY(out.put(stitch_block(e->code_byte, e->xy)));
            break;
        case code::feed: TRY(pending.add(e->xy)); break;
        case code::feed_end:
            TRY(pending.add(e->xy));
            TRY(put_feed(out, pending));
            break;
        case code::code_28: TRY(out.put(build_function_block(c, raw.b1, raw.b2))); break;
        case code::code_29: TRY(out.put(build_function_block(c, raw.b1, 0))); break;
        default:
            if (is_plain_control_code(c)) TRY(out.put(build_function_block(c, 0, 0)));
            break;
        }
    }
    // A list that the count ends before its end record may leave a feed run open: it is sewn all the same.
    if (!pending.is_zero()) TRY(put_feed(out, pending));
    if (out.last_is_end()) return out.next();
    TRY(out.put(build_function_block(code::end_of_pattern, 0, 0)));
    return out.next();
}

} // namespace sc
