// The record checks and the small exports that need no pattern frame. The checks judge a host's block array,
// record stream or stitch list record by record before it is loaded, and answer through a host array of
// marks; the others turn one stitch record into a block, copy bytes, test a circle, or do nothing.
#include "editing/code_check.hpp"
#include "frame/operation_frame.hpp"
#include "frame/result_map.hpp"
#include "geometry/arcs.hpp"
#include "store/block_codec.hpp"
#include "store/codes.hpp"
#include "store/numeric.hpp"

#include <stitchcalc/stitchcalc.h>

#include <algorithm>
#include <cstddef>
#include <cstring>

using namespace sc;

namespace {

// What a record check answers when it set a mark: -1 in the host's 16 bits.
constexpr std::uint16_t marks_set = 0xFFFF;

namespace record_mark {
inline constexpr std::uint16_t accepted = 0;
inline constexpr std::uint16_t code_not_allowed = 29;
inline constexpr std::uint16_t level_out_of_range = 40;
} // namespace record_mark

constexpr int block_check_marks = 20000;
constexpr int stream_check_marks = 5000;
constexpr std::size_t stream_record_bytes = 8;
// The running PF-height level of a stream's code-42 records stays within 0..stream_level_limit.
constexpr int stream_level_limit = 240;
// A code-28 block's first parameter 0, 1 or 2 is refused in a block array.
constexpr int code28_refused_parameter_limit = 2;

// The code that stands for a 0x20-class record of a subcode the codec does not know; no check accepts it.
constexpr std::uint8_t unknown_settings = 0xFF;

// Sets of the codes a check accepts, one bit per code 0..63: the function codes and the 0x20 class.
using code_set = std::uint64_t;
constexpr code_set code_bit(int c) { return code_set{1} << c; }
constexpr code_set codes_from(int first, int last) {
    code_set s = 0;
    for (int c = first; c <= last; ++c) s |= code_bit(c);
    return s;
}
constexpr bool accepts(code_set s, std::uint8_t c) { return c < 64 && (s & code_bit(c)) != 0; }

constexpr code_set backtack_codes = codes_from(block_code::start_backtack, block_code::overlap);
constexpr code_set block_check_accepts = codes_from(0, 8) | codes_from(code::code_11, code::code_13) |
                                         code_bit(code::code_19) | code_bit(code::code_20) | code_bit(code::code_25) |
                                         code_bit(code::feed_end) | codes_from(code::code_29, block_code::trailer) |
                                         backtack_codes;
constexpr code_set stream_check_accepts = codes_from(0, 8) | codes_from(code::code_11, code::code_13) |
                                          code_bit(code::code_20) | code_bit(code::code_25) |
                                          codes_from(code::feed_end, block_code::trailer) | backtack_codes;

bool is_known_settings_subcode(std::uint8_t s) {
    return s == subcode::trailer || s == subcode::start_backtack || s == subcode::end_backtack ||
           s == subcode::overlap || s == subcode::pending_value;
}

// `r` as the checks judge it. Each record is decoded into a cleared block, since decoding keeps the fields
// of an earlier record that this record's class does not carry; that would make a verdict depend on the
// record before.
decoded_block decode_for_check(const block_record& r) {
    decoded_block d;
    decode_block(r, d);
    const bool settings =
        r.head == head::control && (r.code & control_bits::class_mask) == control_bits::settings_class;
    if (settings && !is_known_settings_subcode(r.code & control_bits::subcode_mask)) d.code = unknown_settings;
    return d;
}

bool block_allowed(const block_record& r) {
    const decoded_block d = decode_for_check(r);
    if (d.code == code::code_28) return d.dx < 0 || d.dx > code28_refused_parameter_limit;
    return accepts(block_check_accepts, d.code);
}

// The frame of the checks: `header` and `stitches` become the bound pointers, the other three stay as the
// last bind left them, and the per-call limits are reset.
void enter_limits_only_frame(sc_pattern_header* header, sc_stitch_record* stitches) {
    host_buffers b = bound();
    b.header = header;
    b.stitches = stitches;
    store_buffers(b);
    reset_pattern_limits();
}

// The block that stands for one stitch record: a single stitch, a feed, or a function code with what its
// record carries.
block_record block_for_stitch_record(const stitch_record& s) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(&s);
    const std::uint8_t c = s.code & code::mask;
    switch (c) {
    case code::stitch: {
        const movement_head single{head::movement | head::stitch | SC_KIND_SINGLE_STITCH, 0};
        return assemble_movement_block(single, s.code & code::speed_mask, low_byte(limits().max_stitch_length), s.dx,
                                       s.dy, default_quality_data());
    }
    case code::feed:
    case code::feed_end: return feed_block(s.dx, s.dy);
    case code::code_19: {
        block_record r{};
        r.head = head::control;
        r.code = code::code_19;
        static_assert(offsetof(stitch_record, value) == offsetof(block_record, body));
        std::memcpy(&r.body, bytes + offsetof(stitch_record, value), sizeof r.body);
        return r;
    }
    case code::code_25:
    case code::code_28: return build_function_block(c, bytes[2], bytes[4]);
    case code::code_29: return build_function_block(c, bytes[2], 0);
    default: return build_function_block(c, 0, 0);
    }
}

} // namespace

SC_API std::uint16_t SC_CALL td_QBlockData_chk(const sc_block_record* blocks, sc_pattern_header* header,
                                               std::uint16_t* marks) {
    enter_limits_only_frame(header, bound().stitches);
    std::fill_n(marks, block_check_marks, record_mark::accepted);
    bool any = false;
    for (int i = 1; i < block_check_marks; ++i) {
        if (block_allowed(blocks[i - 1])) continue;
        marks[i] = record_mark::code_not_allowed;
        any = true;
    }
    return any ? marks_set : host_ok;
}

SC_API std::uint16_t SC_CALL td_kk2qq_chk(const std::uint8_t* records, sc_pattern_header* header,
                                          std::uint32_t /*ignored*/, std::uint16_t* marks) {
    enter_limits_only_frame(header, bound().stitches);
    std::fill_n(marks, stream_check_marks, record_mark::accepted);
    // Wide enough that no stream of 4999 records wraps it.
    int level = 0;
    for (int i = 1; i < stream_check_marks; ++i) {
        const std::uint8_t* record = records + static_cast<std::size_t>(i - 1) * stream_record_bytes;
        block_record r{};
        std::memcpy(&r, record, stream_record_bytes);
        const decoded_block d = decode_for_check(r);
        if (d.code == block_code::pending_value) {
            level += static_cast<std::int8_t>(record[2]);
            if (level < 0 || level > stream_level_limit) marks[i] = record_mark::level_out_of_range;
        } else if (!accepts(stream_check_accepts, d.code)) {
            marks[i] = record_mark::code_not_allowed;
        }
    }
    // Only the marks of the stream's own records count, and never more than there are.
    const int counted = std::clamp<int>(header->block_count, 0, stream_check_marks);
    return std::any_of(marks, marks + counted, [](std::uint16_t m) { return m != record_mark::accepted; }) ? marks_set
                                                                                                           : host_ok;
}

SC_API std::uint16_t SC_CALL tkx_codechk(sc_stitch_record* stitches, sc_pattern_header* header, std::uint16_t first,
                                         std::int16_t last, std::uint16_t* marks) {
    enter_limits_only_frame(header, stitches);
    return static_cast<std::uint16_t>(check_codes_in_range(first, last, code_marks{marks, stitch_capacity}));
}

SC_API std::uint16_t SC_CALL tkx_1ku_2_1k(const sc_stitch_record* stitch, sc_block_record* block) {
    *block = block_for_stitch_record(*stitch);
    return host_ok;
}

SC_API std::uint16_t SC_CALL tkx_memcpy(void* destination, const void* source, std::uint32_t count) {
    if (count != 0) std::memmove(destination, source, count);
    return host_ok;
}

SC_API std::uint16_t SC_CALL tdarcrck(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
                                      std::int16_t minimum_radius) {
    // The circle through the origin and the two points; the minimum radius stands where a shape's pitch would.
    const three_points p{{0, 0}, {x1, y1}, {x2, y2}};
    return map_error_code(circumcircle(p, minimum_radius));
}

SC_API std::uint16_t SC_CALL td_kk2vv_byte(std::uint32_t /*a*/, std::uint32_t /*b*/, std::uint32_t /*c*/,
                                           std::uint32_t /*d*/, std::uint32_t /*e*/, std::uint32_t /*f*/,
                                           std::uint32_t /*g*/, std::uint32_t /*h*/) {
    return host_ok;
}
