// The pattern image: the header's summary of the stitch list, and the layout of the parts behind it.
#include "exchange/pattern_image.hpp"

#include "store/codes.hpp"
#include "store/numeric.hpp"
#include "store/stitch_records.hpp"

#include <algorithm>
#include <cstring>

namespace sc {
namespace {

constexpr char version_text[] = "0_01_00_0000"; // the image carries its first 8 characters
constexpr char image_tag[4] = {'D', 'L', 'L', 'Q'};

// Code bytes the summary counts exactly: a stitch with any of its speed bits, but no other bit.
bool is_stitch_byte(std::uint8_t code_byte) {
    return (code_byte & static_cast<std::uint8_t>(~code::speed_mask)) == code::stitch;
}

struct stitch_summary {
    std::uint16_t last_origin_mark = 0;
    std::uint16_t needle_drops = 0;
    std::uint16_t longest_stitch = 0;
    vec max;
    vec min;
};

// Runs over the stitch list from record 0 to its first end record, and never past the stitch count: the
// summary describes the records the image carries. Behind the count lie the records that regeneration
// dropped after a code 8 (which ends the list there) or moved down over a removed zero stitch.
stitch_summary summarise_stitch_list() {
    stitch_summary s;
    vec position;
    const int count = stitch_count_in_table();
    for (int n = 0; n < count; ++n) {
        const stitch_record& r = stitch_at(n);
        const vec move{r.dx, r.dy};
        if (r.code == code::origin_mark) s.last_origin_mark = static_cast<std::uint16_t>(n);
        if (is_stitch_byte(r.code)) {
            ++s.needle_drops;
            const auto length = truncate_to_i32(hypot_f32(static_cast<float>(move.x), static_cast<float>(move.y)));
            s.longest_stitch = std::max(s.longest_stitch, static_cast<std::uint16_t>(length));
        } else if (r.code == code::code_7) {
            ++s.needle_drops;
        }
        if (code::is_move(r.code & code::mask)) {
            position += move;
            s.max = {std::max(s.max.x, position.x), std::max(s.max.y, position.y)};
            s.min = {std::min(s.min.x, position.x), std::min(s.min.y, position.y)};
        }
        if (code::is_end(r.code)) break;
    }
    return s;
}

std::uint32_t bytes_of(int count, std::size_t record_size) {
    return static_cast<std::uint32_t>(count) * static_cast<std::uint32_t>(record_size);
}

// Header word 1 as a number of block records: never more than the buffer holds.
int image_block_count() { return std::clamp<int>(header().block_count, 0, block_capacity); }

} // namespace

void fill_image_header(image_header& h) {
    const int stitches = stitch_count_in_table();
    h.block_bytes = bytes_of(image_block_count(), sizeof(block_record));
    h.stitch_bytes = bytes_of(stitches, sizeof(stitch_record));
    h.marker = image_marker;
    std::memcpy(h.version, version_text, sizeof h.version);
    std::memcpy(h.tag, image_tag, sizeof h.tag);

    const stitch_summary s = summarise_stitch_list();
    h.last_origin_mark = s.last_origin_mark;
    h.stitch_count = static_cast<std::uint16_t>(stitches);
    h.needle_drops = s.needle_drops;
    h.longest_stitch = s.longest_stitch;
    h.max_x = s.max.x;
    h.min_x = s.min.x;
    h.max_y = s.max.y;
    h.min_y = s.min.y;
}

std::uint32_t write_pattern_image(const image_header& h, std::uint8_t* out) {
    const int blocks = image_block_count();
    const int stitches = stitch_count_in_table();
    std::uint8_t* at = out;
    const auto put = [&at](const void* from, std::uint32_t bytes) {
        std::memcpy(at, from, bytes);
        at += bytes;
    };
    put(&h, sizeof h);
    put(bound().blocks, bytes_of(blocks, sizeof(block_record)));
    put(bound().owners, bytes_of(stitches, sizeof(correspondence_record)));
    put(bound().stitches, bytes_of(stitches, sizeof(stitch_record)));
    return static_cast<std::uint32_t>(at - out);
}

} // namespace sc
