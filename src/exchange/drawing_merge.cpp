// Short-stitch runs into smooth curves, and the big-endian block image around them.
#include "exchange/drawing_merge.hpp"

#include "frame/operation_frame.hpp"
#include "frame/rebuild.hpp"
#include "frame/rollback.hpp"
#include "store/block_buffer.hpp"
#include "store/block_codec.hpp"
#include "store/codes.hpp"
#include "store/numeric.hpp"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <utility>

namespace sc {
namespace {

// Block n, decoded into `d`, when it lies in the pattern; whether it is a stitch no longer than `limit`.
bool decode_short_stitch(int n, int limit, decoded_block& d) {
    if (n >= std::min<int>(header().block_count, block_capacity)) return false;
    decode_block(block_at(n), d);
    return d.is_stitch() && static_cast<double>(hypot_f64(d.dx, d.dy)) <= static_cast<double>(limit);
}

// Walks the blocks in buffer order with one block of look-ahead: a short stitch is a middle point of the
// curve when the next block is a short stitch too, else the curve's last point.
void mark_short_stitch_runs(int limit) {
    decoded_block d;
    decoded_block next;
    bool is_short = decode_short_stitch(0, limit, d);
    for (int i = 0; i < header().block_count; ++i) {
        const bool next_is_short = decode_short_stitch(i + 1, limit, next);
        if (is_short) {
            d.kind = SC_KIND_SMOOTH_CURVE;
            d.attribute = next_is_short ? point_attribute::ordinary : point_attribute::last;
            block_record out{};
            if (encode_block(d, out) == ok) (void)put_block(i, out);
        }
        std::swap(d, next);
        is_short = next_is_short;
    }
}

std::uint16_t big_endian_u16(const std::uint8_t* bytes) { return static_cast<std::uint16_t>(bytes[0] << 8 | bytes[1]); }

// The 16-bit fields that the image stores big-endian.
constexpr std::size_t trailer_width_at = offsetof(block_record, body.trailer.offset_width);
constexpr std::size_t move_x_at = offsetof(block_record, body.movement.dx);
constexpr std::size_t move_y_at = offsetof(block_record, body.movement.dy);
constexpr std::size_t image_length_at = 4;
static_assert(trailer_width_at == 2 && move_x_at == 4 && move_y_at == 6);

void swap_bytes(block_record& r, std::size_t at) {
    auto* bytes = reinterpret_cast<std::uint8_t*>(&r);
    std::swap(bytes[at], bytes[at + 1]);
}

// Control blocks whose parameters are bytes, or a word the image stores in the library's order.
bool has_no_swapped_words(std::uint8_t code) {
    switch (code) {
    case code::code_28:
    case code::code_29:
    case SC_CONTROL_START_BACKTACK:
    case SC_CONTROL_END_BACKTACK:
    case SC_CONTROL_OVERLAP:
    case SC_CONTROL_PENDING_VALUE: return true;
    default: return false;
    }
}

constexpr std::size_t record_bytes = sizeof(block_record);
std::size_t records_holding(std::size_t bytes) { return (bytes + record_bytes - 1) / record_bytes; }

} // namespace

status merge_short_stitches(int limit) {
    (void)snapshot_stitch_list();
    snapshot_block_buffer();
    snapshot_link_table();
    mark_short_stitch_runs(limit);
    // Every later rebuild closes the nearly closed curves that the runs became; closed now, the stitch list
    // made here is the one those rebuilds make.
    (void)snap_closed_shapes(header().block_count);
    // No end stage writes the chain back into the host's block buffer, so the chain keeps every block, a code
    // 2 behind a code 20 too: what is sewn here is what the buffer holds. Nothing between the snapshot and a
    // restore rewrites the block buffer in chain order, which would overwrite the block snapshot's area.
    const status s = rebuild_stitch_list();
    if (s != ok) {
        restore_block_buffer();
        restore_link_table();
        (void)restore_stitch_list();
    }
    return s;
}

bool swap_block_byte_order(std::span<block_record> blocks) {
    for (block_record& r : blocks) {
        if (r.head == head::control && r.code == SC_CONTROL_SHAPE_TRAILER) {
            swap_bytes(r, trailer_width_at);
        } else if (r.head != head::control || !has_no_swapped_words(r.code)) {
            swap_bytes(r, move_x_at);
            swap_bytes(r, move_y_at);
        }
        if (r.head == head::control && code::is_end(r.code)) return true;
    }
    return false;
}

std::uint16_t load_block_image(const std::uint8_t* image, block_record* blocks) {
    const std::uint16_t block_bytes = big_endian_u16(image + image_length_at);
    auto* target = reinterpret_cast<std::uint8_t*>(blocks);
    std::memcpy(target, image + block_image_header_bytes, block_bytes);
    // The last record may be partial; it is completed with zeros, and an empty record follows it.
    const std::size_t records = records_holding(block_bytes);
    const std::size_t cleared_end = std::max<std::size_t>(records + 1, 2) * record_bytes;
    std::memset(target + block_bytes, 0, cleared_end - block_bytes);
    (void)swap_block_byte_order({blocks, records});
    return block_bytes;
}

void store_block_image(std::uint8_t* image, std::uint16_t image_block_bytes) {
    const std::size_t pattern_bytes =
        static_cast<std::size_t>(std::clamp<int>(header().block_count, 0, block_capacity)) * record_bytes;
    const std::size_t bytes = std::min<std::size_t>(pattern_bytes, image_block_bytes);
    (void)swap_block_byte_order({bound().blocks, records_holding(bytes)});
    std::memcpy(image + block_image_header_bytes, bound().blocks, bytes);
}

} // namespace sc
