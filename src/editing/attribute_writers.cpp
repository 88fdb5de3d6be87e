// The five attribute writers share one walk over the range's stitch blocks and differ only in the fields
// they write.
#include "editing/attribute_writers.hpp"

#include "editing/code_edits.hpp"
#include "editing/edit_frame.hpp"
#include "store/block_codec.hpp"
#include "store/host.hpp"

namespace sc {
namespace {

// The mode in which a value byte is taken from the header; in the other modes it has a fixed value or stays.
constexpr std::uint8_t mode_with_value = 3;
constexpr std::uint8_t tension_value_otherwise = 1;

// Writes into the stitch blocks of the header's range, inside an edit frame of its own.
status write_range_attributes(stitch_block_edit edit) {
    return in_edit_frame([edit] {
        return rewrite_stitch_blocks(header().range_start, header().range_length, edit, on_failed_replace::go_on);
    });
}

void write_tension(decoded_block& b) {
    const pattern_header& h = header();
    b.quality.tension_mode = h.tension_mode;
    b.quality.tension_value = h.tension_mode == mode_with_value ? h.tension_value : tension_value_otherwise;
}

void write_pf_height(decoded_block& b) { b.quality.pf_height = header().pf_height; }

void write_pf_power(decoded_block& b) {
    const pattern_header& h = header();
    b.quality.pf_power_mode = h.pf_power_mode;
    if (h.pf_power_mode == mode_with_value) b.quality.pf_power_value = h.pf_power_value;
}

void write_pf_stroke(decoded_block& b) {
    const pattern_header& h = header();
    b.quality.pf_stroke_mode = h.pf_stroke_mode;
    if (h.pf_stroke_mode == mode_with_value) b.quality.pf_stroke_value = h.pf_stroke_value;
}

void write_lomlom(decoded_block& b) {
    b.quality.lomlom[0] = header().lomlom[0];
    b.quality.lomlom[1] = header().lomlom[1];
}

} // namespace

status set_digital_tension_range() { return write_range_attributes(write_tension); }
status set_pf_height_range() { return write_range_attributes(write_pf_height); }
status set_pf_power_range() { return write_range_attributes(write_pf_power); }
status set_pf_stroke_range() { return write_range_attributes(write_pf_stroke); }
status set_lomlom_range() { return write_range_attributes(write_lomlom); }

} // namespace sc
