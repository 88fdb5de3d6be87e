// The td_ family: conversions between the library's blocks and the host's plainer forms.
#include "frame/operation_frame.hpp"
#include "frame/rollback.hpp"

#include <stitchcalc/stitchcalc.h>

using namespace sc;

// Regenerates the stitch list from the block buffer as it stands; the blocks are kept for a later command.
SC_API std::uint16_t SC_CALL td_qq2qu_Making(sc_stitch_record* stitches, sc_correspondence_record* owners,
                                             sc_block_record* blocks, sc_point* points, sc_pattern_header* header,
                                             std::uint32_t /*ignored*/) {
    if (const host_code begun = begin_operation({stitches, owners, blocks, points, header}); begun != host_ok)
        return begun;
    if (header->block_count > 0) snapshot_block_buffer();
    return end_operation(ok);
}
