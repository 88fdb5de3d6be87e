// Patterns from outside the host's buffers: the pattern file read-back, and the drawing merge on the block
// buffer or on a big-endian block image.
#include "exchange/drawing_merge.hpp"
#include "exchange/pattern_file.hpp"
#include "frame/operation_frame.hpp"

#include <stitchcalc/stitchcalc.h>

using namespace sc;

namespace {

// Begin, then the merge; a failed merge answers its internal code as it is, and no end stage runs.
std::uint16_t merge_drawing(const host_buffers& buffers, int limit) {
    if (const host_code begun = begin_operation(buffers); begun != host_ok) return begun;
    return static_cast<std::uint16_t>(merge_short_stitches(limit));
}

} // namespace

SC_API std::uint16_t SC_CALL fGet_Udat(sc_stitch_record* stitches, sc_correspondence_record* owners,
                                       sc_block_record* blocks, sc_point* points, sc_pattern_header* header,
                                       const char* path) {
    // Begin binds the buffers and rebuilds what they hold; its answer is not used, since the file's blocks
    // replace them. A file that cannot be read leaves that rebuild behind.
    (void)begin_operation({stitches, owners, blocks, points, header});
    return reload_pattern_file(path);
}

SC_API std::uint16_t SC_CALL tkx_kdate_merge(sc_stitch_record* stitches, sc_correspondence_record* owners,
                                             sc_block_record* blocks, sc_point* points, sc_pattern_header* header,
                                             std::int16_t limit) {
    return merge_drawing({stitches, owners, blocks, points, header}, limit);
}

SC_API std::uint16_t SC_CALL tkx_dxf_kdate_merge(sc_stitch_record* stitches, sc_correspondence_record* owners,
                                                 sc_block_record* blocks, sc_point* points, sc_pattern_header* header,
                                                 std::uint8_t* image, std::uint16_t limit) {
    const std::uint16_t image_block_bytes = load_block_image(image, blocks);
    const std::uint16_t r = merge_drawing({stitches, owners, blocks, points, header}, limit);
    if (r == host_ok) store_block_image(image, image_block_bytes);
    return r;
}
