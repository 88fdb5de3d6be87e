// The block codec: blocks are read and changed through their unpacked form, `decoded_block`, and written
// back through `encode_block`; the builders write the records of each class from arguments. The eight bytes
// of sewing attributes have a codec of their own.
#pragma once

#include "store/host.hpp"
#include "store/result.hpp"
#include "store/vec.hpp"

#include <cstdint>

namespace sc {

// Byte 0 of a block record.
namespace head {
inline constexpr std::uint8_t control = SC_BLOCK_CONTROL;
inline constexpr std::uint8_t movement = SC_BLOCK_MOVEMENT;
inline constexpr std::uint8_t stitch = SC_BLOCK_STITCH;
inline constexpr std::uint8_t kind_mask = SC_BLOCK_KIND_MASK;
inline constexpr std::uint8_t zigzag = SC_BLOCK_ZIGZAG;
inline constexpr std::uint8_t feed = movement | SC_KIND_LINE; // every feed block's byte 0
} // namespace head

// Byte 1 of a movement block.
namespace move_bits {
inline constexpr std::uint8_t joined = SC_MOVE_JOINED;
inline constexpr std::uint8_t section_mask = SC_MOVE_SECTION_MASK;
inline constexpr std::uint8_t attribute_mask = SC_MOVE_ATTRIBUTE_MASK;
} // namespace move_bits

// Byte 1 of a control block: bits 0xE0 equal to 0x20 mark the shape's own settings, with a subcode.
namespace control_bits {
inline constexpr std::uint8_t class_mask = 0xE0;
inline constexpr std::uint8_t settings_class = 0x20;
inline constexpr std::uint8_t subcode_mask = 0x1F;
} // namespace control_bits

enum class shape_kind : std::uint8_t {
    single_stitch = SC_KIND_SINGLE_STITCH,
    line = SC_KIND_LINE,
    circle = SC_KIND_CIRCLE,
    arc = SC_KIND_ARC,
    smooth_curve = SC_KIND_SMOOTH_CURVE,
    polyline = SC_KIND_POLYLINE,
    even_pitch_curve = SC_KIND_EVEN_PITCH_CURVE,
};

namespace section_mode {
inline constexpr std::uint8_t none = 0;
inline constexpr std::uint8_t multiple = SC_SECTION_MULTIPLE;
inline constexpr std::uint8_t back_and_forth = SC_SECTION_BACK_AND_FORTH;
inline constexpr std::uint8_t offset = SC_SECTION_OFFSET;
} // namespace section_mode

namespace point_attribute {
inline constexpr std::uint8_t last = 0;
inline constexpr std::uint8_t ordinary = 1;
inline constexpr std::uint8_t corner = 2;
} // namespace point_attribute

// Subcodes of the 0x20 class.
namespace subcode {
inline constexpr std::uint8_t trailer = 0;
inline constexpr std::uint8_t start_backtack = 4;
inline constexpr std::uint8_t end_backtack = 5;
inline constexpr std::uint8_t overlap = 6;
inline constexpr std::uint8_t pending_value = 10;
} // namespace subcode

// Reading and changing a raw record by its bytes, where the codec's unpacked form is not needed.
// Byte 0's top bit alone makes a movement block; its stitch bit parts stitches from feeds.
constexpr bool is_movement(const block_record& r) { return r.head >= head::movement; }
constexpr bool is_stitch(const block_record& r) { return is_movement(r) && (r.head & head::stitch) != 0; }
constexpr bool is_feed(const block_record& r) { return is_movement(r) && (r.head & head::stitch) == 0; }
constexpr std::uint8_t kind_of(const block_record& r) { return r.head & head::kind_mask; }
constexpr bool has_zigzag(const block_record& r) { return (r.head & head::zigzag) != 0; }
constexpr std::uint8_t section_of(const block_record& r) { return r.code & move_bits::section_mask; }
constexpr std::uint8_t attribute_of(const block_record& r) { return r.code & move_bits::attribute_mask; }
constexpr vec move_of(const block_record& r) { return {r.body.movement.dx, r.body.movement.dy}; }
constexpr void set_move(block_record& r, vec m) {
    r.body.movement.dx = m.x;
    r.body.movement.dy = m.y;
}
constexpr void set_attribute(block_record& r, std::uint8_t a) {
    r.code = static_cast<std::uint8_t>((r.code & ~move_bits::attribute_mask) | (a & move_bits::attribute_mask));
}

// A control block is one whose byte 0 is exactly the control mark, as the codec reads it.
constexpr bool is_control(const block_record& r) { return r.head == head::control; }
// Byte 0 below the movement bit with the control bit set, whatever its other bits: the looser reading of
// the chain walk that builds the stitch list, which takes such a block as a control block.
constexpr bool has_control_bit(const block_record& r) { return (r.head & head::control) != 0; }
// Byte 1 alone in the 0x20 class, whatever byte 0 holds.
constexpr bool is_settings_class(const block_record& r) {
    return (r.code & control_bits::class_mask) == control_bits::settings_class;
}
constexpr std::uint8_t subcode_of(const block_record& r) { return r.code & control_bits::subcode_mask; }
// A control block of the shape's own settings, of any subcode or of subcode `sub` (below 0x20).
constexpr bool is_settings(const block_record& r) { return is_control(r) && is_settings_class(r); }
constexpr bool is_settings(const block_record& r, std::uint8_t sub) { return is_settings(r) && subcode_of(r) == sub; }
// A function code block as the codec decodes it: any byte 1 outside the settings class, read by its low
// five bits.
constexpr bool is_function(const block_record& r, std::uint8_t function_code) {
    return is_control(r) && !is_settings_class(r) && subcode_of(r) == function_code;
}
// A control block whose byte 1 is exactly `code`, with no bit beyond those the code itself has.
constexpr bool is_control_code(const block_record& r, std::uint8_t code) { return is_control(r) && r.code == code; }

// The `code` of a decoded block: function codes 0-31 keep their numbers (store/codes.hpp), the rest follow.
namespace block_code {
inline constexpr std::uint8_t empty = 0;
inline constexpr std::uint8_t stitch = 1;
inline constexpr std::uint8_t feed = 3;
inline constexpr std::uint8_t settings_flag = 0x20;
inline constexpr std::uint8_t trailer = settings_flag | subcode::trailer;
inline constexpr std::uint8_t start_backtack = settings_flag | subcode::start_backtack;
inline constexpr std::uint8_t end_backtack = settings_flag | subcode::end_backtack;
inline constexpr std::uint8_t overlap = settings_flag | subcode::overlap;
inline constexpr std::uint8_t pending_value = settings_flag | subcode::pending_value;
} // namespace block_code

inline constexpr std::uint8_t feed_pitch = 120; // byte 3 of every feed block

// The five sewing attributes, one value per byte.
struct quality_values {
    std::uint8_t pf_height = 0;
    std::uint8_t pf_stroke_mode = 0;
    std::uint8_t pf_stroke_value = 0;
    std::uint8_t pf_power_mode = 0;
    std::uint8_t pf_power_value = 0;
    std::uint8_t spare = 0;
    std::uint8_t tension_mode = 0;
    std::uint8_t tension_value = 0;
    std::uint8_t lomlom[2] = {0, 0};
};
static_assert(sizeof(quality_values) == 10);

quality_values unpack_quality(const quality_data& packed);
// The attributes of header bytes 62-70, which the exports that make a new stitch give it.
quality_values header_quality();
quality_data pack_quality(const quality_values& values);
inline constexpr quality_data zero_quality_data{};
// The attributes of a block made from a lone stitch record: tension value 1, the rest 0.
quality_data default_quality_data();

struct decoded_block {
    std::uint8_t code = 0;      // block_code, or a function code
    std::uint8_t kind = 0;      // shape kind bits of byte 0
    std::uint8_t attribute = 0; // point attribute
    std::uint8_t section = 0;   // section mode
    std::uint8_t joined = 0;    // 0 or move_bits::joined
    std::uint8_t zigzag = 0;    // 0 or head::zigzag; set it to encode a trailer's zigzag part
    std::uint16_t pitch = 0;
    std::int16_t speed = 0;
    std::int16_t dx = 0; // p1 of a function code block
    std::int16_t dy = 0; // p2 of a function code block
    std::uint16_t zigzag_type = 0;
    std::uint16_t zigzag_width = 0;
    std::uint16_t zigzag_pitch = 0;
    std::int16_t offset_width = 0;
    std::uint16_t passes = 0;
    std::uint16_t start_stroke = 0;
    std::uint16_t end_stroke = 0;
    std::uint16_t overlap_stroke = 0;
    std::uint16_t start_count = 0;
    std::uint16_t end_count = 0;
    std::uint16_t overlap_count = 0;
    quality_values quality;

    constexpr bool is_stitch() const { return code == block_code::stitch; }
    constexpr bool is_feed() const { return code == block_code::feed; }
    constexpr bool is_movement() const { return is_stitch() || is_feed(); }
};

// Unpacks `record` into `d`. Fields that the record's class does not carry keep what `d` held, so a
// decoded block reused across classes still shows the earlier block's values there.
void decode_block(const block_record& record, decoded_block& d);

// Block b unpacked into a cleared decoded block, so that no field of an earlier block shows through.
inline decoded_block decoded_block_at(block_no b) {
    decoded_block d;
    decode_block(block_at(b), d);
    return d;
}

// Packs `d` into `target`. A trailer is written only in the parts whose `section` or `zigzag` the caller
// set; a pending-value block keeps the value that `target` held. Fails with err_stitch_too_long, leaving
// `target` all zero, for a single stitch longer than the maximum stitch length.
[[nodiscard]] status encode_block(const decoded_block& d, block_record& target);

// The class of a block as `decode_block_to_current` reports it.
enum class block_class : std::uint8_t { movement = 0, settings = 1, function = 2 };

// The one decoded block that the chain walks, the split and the section code share. Its `code` reads
// head::stitch for a stitch block, 0 for a feed, a trailer or a pending value, the function code, or the
// subcode of a back-tack or overlap block.
const decoded_block& current_block();

// Reads block n into the current block. Fails when n is no block number, or with err_failed for a
// 0x20-class block of an unknown subcode (the current block then stays cleared).
[[nodiscard]] result<block_class> decode_block_to_current(int n);

block_record build_function_block(std::uint8_t code, std::uint8_t p1, std::uint8_t p2);
block_record build_code19_block(const std::uint16_t (&words)[7]);
block_record build_backtack_block(std::uint8_t subcode, std::uint8_t stroke_code, std::uint8_t count);
block_record build_value_block(std::uint8_t subcode, std::uint16_t value);

// The offset part of a trailer: fails, writing only the zero attributes, when the mode is none.
[[nodiscard]] status build_trailer_offset_part(std::uint8_t section, std::int16_t offset_width, std::uint8_t passes,
                                               block_record& out);
// The zigzag part of a trailer: fails, leaving `out` untouched, unless `zigzag` is head::zigzag.
[[nodiscard]] status build_trailer_zigzag_part(std::uint8_t zigzag, std::uint8_t type, std::uint8_t width,
                                               std::uint8_t pitch, block_record& out);

struct movement_head {
    std::uint8_t byte0;
    std::uint8_t byte1;
};
movement_head compose_movement_head(std::uint8_t stitch, std::uint8_t kind, std::uint8_t section, std::uint8_t joined,
                                    std::uint8_t zigzag, std::uint8_t attribute);
block_record assemble_movement_block(movement_head head_bytes, std::uint8_t speed, std::uint8_t pitch, std::int16_t dx,
                                     std::int16_t dy, const quality_data& quality);
inline block_record feed_block(std::int16_t dx, std::int16_t dy) {
    return assemble_movement_block({head::feed, 0}, 0, feed_pitch, dx, dy, zero_quality_data);
}

void clear_decoded_block(decoded_block& d);

} // namespace sc
