// The attribute exports: one sewing attribute from the header written into every stitch block of a range.
// They run in the range frame, which checks header words 13 and 14 against the stitch list, and work on the
// word-5 stitches from word 13.
#include "editing/command_frames.hpp"
#include "frame/operation_frame.hpp"

#include <stitchcalc/stitchcalc.h>

using namespace sc;

namespace {

host_code write_attribute(const host_buffers& buffers, edit_command command) {
    if (const host_code begun = begin_range_operation(buffers); begun != host_ok) return begun;
    pattern_header& h = header();
    // The range frame leaves the end at or after the start, so a negative start is the one left to refuse.
    if (h.range_start < 0) return host_outside_pattern;
    h.cursor = h.range_start;
    return run_editing_export(command);
}

} // namespace

SC_API std::uint16_t SC_CALL tkx_DigitalTensionMod(sc_stitch_record* stitches, sc_correspondence_record* owners,
                                                   sc_block_record* blocks, sc_point* points,
                                                   sc_pattern_header* header) {
    return write_attribute({stitches, owners, blocks, points, header}, edit_command::set_digital_tension);
}

SC_API std::uint16_t SC_CALL tkx_PFHeightMod(sc_stitch_record* stitches, sc_correspondence_record* owners,
                                             sc_block_record* blocks, sc_point* points, sc_pattern_header* header) {
    return write_attribute({stitches, owners, blocks, points, header}, edit_command::set_pf_height);
}

SC_API std::uint16_t SC_CALL tkx_PFPowerMod(sc_stitch_record* stitches, sc_correspondence_record* owners,
                                            sc_block_record* blocks, sc_point* points, sc_pattern_header* header) {
    return write_attribute({stitches, owners, blocks, points, header}, edit_command::set_pf_power);
}

SC_API std::uint16_t SC_CALL tkx_PFStrokeMod(sc_stitch_record* stitches, sc_correspondence_record* owners,
                                             sc_block_record* blocks, sc_point* points, sc_pattern_header* header) {
    return write_attribute({stitches, owners, blocks, points, header}, edit_command::set_pf_stroke);
}

SC_API std::uint16_t SC_CALL tkx_LomlomMod(sc_stitch_record* stitches, sc_correspondence_record* owners,
                                           sc_block_record* blocks, sc_point* points, sc_pattern_header* header) {
    return write_attribute({stitches, owners, blocks, points, header}, edit_command::set_lomlom);
}
