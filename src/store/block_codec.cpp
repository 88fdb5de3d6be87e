// Block records and their unpacked form. A movement block is one point of a shape or a feed; a control
// block is a function code or, in the 0x20 class, one of the shape's own settings (trailer, back-tacks,
// overlap, pending value).
#include "store/block_codec.hpp"

#include "store/block_buffer.hpp"
#include "store/codes.hpp"
#include "store/numeric.hpp"

namespace sc {
namespace {

// Scratch result shared by the whole module: decode_block_to_current refills it and current_block
// hands out a reference to it. decode_block and encode_block leave it alone and work on the
// caller's decoded_block.
decoded_block current;

constexpr std::uint8_t high_nibble(std::uint8_t b) { return static_cast<std::uint8_t>(b >> 4); }
constexpr std::uint8_t low_nibble(std::uint8_t b) { return static_cast<std::uint8_t>(b & 0x0F); }
// The cast drops whatever `high` holds above 15 and the mask does the same for `low`: nibbles(2,
// 3) is 0x23, and so is nibbles(0x12, 3).
constexpr std::uint8_t nibbles(std::uint8_t high, std::uint8_t low) {
    return static_cast<std::uint8_t>(high << 4 | (low & 0x0F));
}

// Resets just these five fields. Offsets, speed, pitch, trailer and stroke values survive from the
// block decoded into `d` before, so a caller that reuses `d` must look at `code` before trusting
// them.
void clear_shape_fields(decoded_block& d) {
    d.code = 0;
    d.kind = 0;
    d.attribute = 0;
    d.section = 0;
    d.zigzag = 0;
}

// The movement fields of bytes 0-7, as both decoders read them; `code` is left to the caller.
void decode_movement_fields(const block_record& r, decoded_block& d) {
    d.kind = kind_of(r);
    // The zigzag and joined bits are kept in their record positions rather than shifted down to 0
    // or 1, because compose_movement_head ORs them straight back into the head bytes.
    d.zigzag = r.head & head::zigzag;
    d.joined = r.code & move_bits::joined;
    d.section = section_of(r);
    d.attribute = attribute_of(r);
    d.speed = r.body.movement.speed;
    d.pitch = r.body.movement.pitch;
    d.dx = r.body.movement.dx;
    d.dy = r.body.movement.dy;
}

// Does not set `section` or `zigzag`, although encode_block picks the trailer parts by them.
// Whoever encodes a decoded trailer again has to supply both.
void decode_trailer_fields(const block_record& r, decoded_block& d) {
    d.offset_width = r.body.trailer.offset_width;
    d.passes = r.body.trailer.passes;
    d.zigzag_type = r.body.trailer.zigzag_type;
    d.zigzag_width = r.body.trailer.zigzag_width;
    d.zigzag_pitch = r.body.trailer.zigzag_pitch;
}

// The stroke and count fields that belong to a back-tack or overlap subcode.
struct stroke_slot {
    std::uint16_t decoded_block::*stroke;
    std::uint16_t decoded_block::*count;
};
// Anything but the start and end subcodes lands on the overlap pair, so callers first establish
// that the subcode is one of the three.
stroke_slot slot_of(std::uint8_t backtack_subcode) {
    switch (backtack_subcode) {
    case subcode::start_backtack: return {&decoded_block::start_stroke, &decoded_block::start_count};
    case subcode::end_backtack: return {&decoded_block::end_stroke, &decoded_block::end_count};
    default: return {&decoded_block::overlap_stroke, &decoded_block::overlap_count};
    }
}
bool is_backtack_subcode(std::uint8_t s) {
    return s == subcode::start_backtack || s == subcode::end_backtack || s == subcode::overlap;
}

// The branches set the bare subcode and the last statement adds the class flag. A trailer has its
// code cleared first and so ends up with the flag alone.
void decode_settings_block(const block_record& r, decoded_block& d) {
    const std::uint8_t sub = subcode_of(r);
    if (sub == subcode::trailer) {
        clear_shape_fields(d);
        decode_trailer_fields(r, d);
    } else if (is_backtack_subcode(sub)) {
        clear_shape_fields(d);
        d.code = sub;
        // All three pairs are zeroed before one is filled, so strokes from an earlier settings
        // block in the same `d` cannot pass for this block's.
        d.start_stroke = d.end_stroke = d.overlap_stroke = 0;
        d.start_count = d.end_count = d.overlap_count = 0;
        const stroke_slot slot = slot_of(sub);
        d.*slot.stroke = r.body.backtack.stroke_code;
        d.*slot.count = r.body.backtack.count;
    } else if (sub == subcode::pending_value) {
        // The value itself is not unpacked; it stays in the record, where encode_block picks it up
        // again.
        clear_shape_fields(d);
        d.code = sub;
    }
    // An unknown subcode keeps the earlier code, with the class flag set below.
    d.code |= block_code::settings_flag;
}

} // namespace

// Two mode pairs share a byte each: pf_modes 0x21 gives stroke mode 2 and power mode 1. The spare
// nibble beside the tension mode is carried along so that pack_quality restores the same byte.
quality_values unpack_quality(const quality_data& packed) {
    quality_values v;
    v.pf_height = packed.pf_height;
    v.pf_stroke_mode = high_nibble(packed.pf_modes);
    v.pf_stroke_value = packed.pf_stroke_value;
    v.pf_power_mode = low_nibble(packed.pf_modes);
    v.pf_power_value = packed.pf_power_value;
    v.spare = high_nibble(packed.tension_mode);
    v.tension_mode = low_nibble(packed.tension_mode);
    v.tension_value = packed.tension_value;
    v.lomlom[0] = packed.lomlom[0];
    v.lomlom[1] = packed.lomlom[1];
    return v;
}

quality_data pack_quality(const quality_values& v) {
    quality_data q{};
    q.pf_height = v.pf_height;
    q.pf_stroke_value = v.pf_stroke_value;
    q.pf_modes = nibbles(v.pf_stroke_mode, v.pf_power_mode);
    q.pf_power_value = v.pf_power_value;
    q.tension_mode = nibbles(v.spare, v.tension_mode);
    q.tension_value = v.tension_value;
    q.lomlom[0] = v.lomlom[0];
    q.lomlom[1] = v.lomlom[1];
    return q;
}

quality_data default_quality_data() {
    quality_data q{};
    q.tension_value = 1;
    return q;
}

// Updates `d` in place instead of starting blank, so fields foreign to the block's class may still
// hold older values. Quality is unpacked up front for each class and wiped again only for a record
// that is neither movement nor control.
void decode_block(const block_record& r, decoded_block& d) {
    d.quality = unpack_quality(r.body.movement.quality);
    if (is_movement(r)) {
        d.code = (r.head & head::stitch) ? block_code::stitch : block_code::feed;
        decode_movement_fields(r, d);
    } else if (!is_control(r)) {
        clear_shape_fields(d);
        d.quality = quality_values{};
    } else if (!is_settings_class(r)) {
        clear_shape_fields(d);
        d.code = subcode_of(r);
        // The two function parameters travel in dx and dy; the default case of encode_block takes
        // them back from there.
        d.dx = r.body.function.p1;
        d.dy = r.body.function.p2;
    } else {
        decode_settings_block(r, d);
    }
}

status encode_block(const decoded_block& d, block_record& target) {
    // Must be read before the target is cleared: a pending value exists only in the record, so for
    // that code the caller has to pass the block's previous record as `target`.
    const std::uint16_t kept_value = target.body.value.value;
    // From here on the old record is gone, also when the stitch turns out too long: the caller
    // then gets the error and an empty record.
    target = block_record{};
    const quality_data quality = pack_quality(d.quality);

    switch (d.code) {
    case block_code::stitch: {
        const movement_head mh =
            compose_movement_head(head::stitch, d.kind, d.section, d.joined, d.zigzag, d.attribute);
        const bool single = d.kind == SC_KIND_SINGLE_STITCH;
        // Only a single stitch is measured, since its dx and dy are the stitch itself. With dx 30
        // and dy 40 the length is 50, which passes at a limit of 50 and fails at 49. Its pitch is
        // stored as 0.
        if (single && hypot_f32(d.dx, d.dy) > static_cast<float>(limits().max_stitch_length))
            return err_stitch_too_long;
        target = assemble_movement_block(mh, low_byte(d.speed), single ? 0 : low_byte(d.pitch), d.dx, d.dy, quality);
        return ok;
    }
    // Only the offsets go into a feed; speed and quality in `d` are dropped.
    case block_code::feed: target = feed_block(d.dx, d.dy); return ok;
    case block_code::trailer:
        // Either part may be absent; a trailer with neither stays an empty record.
        (void)build_trailer_offset_part(d.section, d.offset_width, low_byte(d.passes), target);
        (void)build_trailer_zigzag_part(d.zigzag, low_byte(d.zigzag_type), low_byte(d.zigzag_width),
                                        low_byte(d.zigzag_pitch), target);
        return ok;
    case block_code::start_backtack:
    case block_code::end_backtack:
    case block_code::overlap: {
        // Strips the class flag, because slot_of and build_backtack_block expect the bare subcode
        // and the builder adds the class itself.
        const std::uint8_t sub = d.code & control_bits::subcode_mask;
        const stroke_slot slot = slot_of(sub);
        target = build_backtack_block(sub, low_byte(d.*slot.stroke), low_byte(d.*slot.count));
        return ok;
    }
    case block_code::pending_value: target = build_value_block(subcode::pending_value, kept_value); return ok;
    default: target = build_function_block(d.code, low_byte(d.dx), low_byte(d.dy)); return ok;
    }
}

// The reference follows the shared object: the next decode_block_to_current changes what it shows,
// so copy what must outlast that call.
const decoded_block& current_block() { return current; }

// Unlike decode_block it starts blank, refuses unknown subcodes and answers the class separately.
// Back-tack codes therefore come without the settings flag, and a function block's parameters are
// not unpacked.
result<block_class> decode_block_to_current(int n) {
    // Cleared before the read, so a block number out of range leaves an empty result, not the
    // previous block.
    current = decoded_block{};
    const auto read = get_block(n);
    if (!read) return read.error();
    const block_record& r = *read;

    if (!is_control(r)) {
        // Here the code is the raw stitch bit of the head, or 0 for a feed, not a block_code
        // value.
        current.code = r.head & head::stitch;
        decode_movement_fields(r, current);
        current.quality = unpack_quality(r.body.movement.quality);
        return block_class::movement;
    }
    if (!is_settings_class(r)) {
        current.quality = unpack_quality(r.body.movement.quality);
        current.code = subcode_of(r);
        return block_class::function;
    }
    const std::uint8_t sub = subcode_of(r);
    if (sub == subcode::trailer) {
        decode_trailer_fields(r, current);
        current.quality = unpack_quality(r.body.movement.quality);
    } else if (is_backtack_subcode(sub)) {
        current.quality = unpack_quality(r.body.movement.quality);
        const stroke_slot slot = slot_of(sub);
        current.*slot.stroke = r.body.backtack.stroke_code;
        current.*slot.count = r.body.backtack.count;
        current.code = sub;
    } else if (sub != subcode::pending_value) {
        return err_failed;
    }
    return block_class::settings;
}

block_record build_function_block(std::uint8_t code, std::uint8_t p1, std::uint8_t p2) {
    // Code 19 ignores p1 and p2: its seven words come from the pattern header, so the header must
    // be filled in before such a block is built.
    if (code == code::code_19) return build_code19_block(header().code19_parameters);
    block_record r{};
    r.head = head::control;
    r.code = code;
    r.body.function.p1 = p1;
    r.body.function.p2 = p2;
    return r;
}

block_record build_code19_block(const std::uint16_t (&words)[7]) {
    block_record r{};
    r.head = head::control;
    r.code = code::code_19;
    for (int i = 0; i < 7; ++i) r.body.code19_parameters[i] = words[i];
    return r;
}

block_record build_backtack_block(std::uint8_t sub, std::uint8_t stroke_code, std::uint8_t count) {
    block_record r{};
    r.head = head::control;
    r.code = control_bits::settings_class | sub;
    r.body.backtack.stroke_code = stroke_code;
    r.body.backtack.count = count;
    return r;
}

block_record build_value_block(std::uint8_t sub, std::uint16_t value) {
    block_record r{};
    r.head = head::control;
    r.code = control_bits::settings_class | sub;
    r.body.value.value = value;
    return r;
}

// Without a section mode it fails but has already zeroed its own fields and the quality; head and
// code stay untouched for the zigzag part to set. Width 20 with 3 passes is stored as 20 and 3,
// but in offset mode as 20 and 0.
status build_trailer_offset_part(std::uint8_t section, std::int16_t offset_width, std::uint8_t passes,
                                 block_record& out) {
    out.body.movement.quality = zero_quality_data;
    if (section == section_mode::none) {
        out.body.trailer.offset_width = 0;
        out.body.trailer.passes = 0;
        return err_failed;
    }
    out.head = head::control;
    out.code = control_bits::settings_class | subcode::trailer;
    out.body.trailer.offset_width = offset_width;
    out.body.trailer.passes = section == section_mode::offset ? 0 : passes;
    return ok;
}

status build_trailer_zigzag_part(std::uint8_t zigzag, std::uint8_t type, std::uint8_t width, std::uint8_t pitch,
                                 block_record& out) {
    // Compares with the head bit itself, so pass the masked bit rather than a truth value. On
    // failure `out` is unchanged, which keeps an offset part written before.
    if (zigzag != head::zigzag) return err_failed;
    out.head = head::control;
    out.code = control_bits::settings_class | subcode::trailer;
    out.body.trailer.zigzag_type = type;
    out.body.trailer.zigzag_width = width;
    out.body.trailer.zigzag_pitch = pitch;
    out.body.movement.quality = zero_quality_data;
    return ok;
}

// `stitch`, `kind` and `section` are ORed in unmasked and must already sit in their bit positions.
// Feeds and single stitches lose the zigzag and joined bits.
movement_head compose_movement_head(std::uint8_t stitch, std::uint8_t kind, std::uint8_t section, std::uint8_t joined,
                                    std::uint8_t zigzag, std::uint8_t attribute) {
    const bool shaped_stitch = stitch == head::stitch && kind != SC_KIND_SINGLE_STITCH;
    std::uint8_t byte0 = head::movement | stitch | kind;
    if (shaped_stitch) byte0 |= zigzag;
    if (shaped_stitch && (section == section_mode::multiple || section == section_mode::back_and_forth))
        section |= joined;

    std::uint8_t attribute_bits = 0;
    switch (kind) {
    case SC_KIND_CIRCLE:
    // Circles and arcs know no corners: a nonzero attribute of any value becomes ordinary. The
    // curves and polylines below keep ordinary or corner and turn the rest into 0.
    case SC_KIND_ARC: attribute_bits = attribute != 0 ? point_attribute::ordinary : 0; break;
    case SC_KIND_SMOOTH_CURVE:
    case SC_KIND_POLYLINE:
    case SC_KIND_EVEN_PITCH_CURVE:
        attribute_bits =
            (attribute == point_attribute::ordinary || attribute == point_attribute::corner) ? attribute : 0;
        break;
    default: break;
    }
    return {byte0, static_cast<std::uint8_t>(section | attribute_bits)};
}

block_record assemble_movement_block(movement_head head_bytes, std::uint8_t speed, std::uint8_t pitch, std::int16_t dx,
                                     std::int16_t dy, const quality_data& quality) {
    block_record r{};
    r.head = head_bytes.byte0;
    r.code = head_bytes.byte1;
    r.body.movement.speed = static_cast<std::int8_t>(speed);
    r.body.movement.pitch = pitch;
    r.body.movement.dx = dx;
    r.body.movement.dy = dy;
    // A movement without the stitch bit is a feed, and its quality is zeroed whatever the caller
    // passed.
    const bool feed = head_bytes.byte0 >= head::movement && (head_bytes.byte0 & head::stitch) == 0;
    r.body.movement.quality = feed ? zero_quality_data : quality;
    return r;
}

void clear_decoded_block(decoded_block& d) {
    clear_shape_fields(d);
    d.quality = quality_values{};
}

// The header holds each mode in a field of its own, so nothing is split here; pack_quality joins
// them when the result goes into a block.
quality_values header_quality() {
    const pattern_header& h = header();
    quality_values q;
    q.pf_height = h.pf_height;
    q.pf_stroke_mode = h.pf_stroke_mode;
    q.pf_stroke_value = h.pf_stroke_value;
    q.pf_power_mode = h.pf_power_mode;
    q.pf_power_value = h.pf_power_value;
    q.tension_mode = h.tension_mode;
    q.tension_value = h.tension_value;
    q.lomlom[0] = h.lomlom[0];
    q.lomlom[1] = h.lomlom[1];
    return q;
}

} // namespace sc
