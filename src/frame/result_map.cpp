// The one map from internal codes to the host's result codes.
#include "frame/result_map.hpp"

#include <array>

namespace sc {
namespace {

// One row of the table that map_error_code searches. Several rows share a host code, as err_failed
// and err_chain_broken do, so a host code can't be turned back into the internal one.
struct mapping {
    std::int16_t internal;
    host_code host;
};

// Codes -40, -43, -51, -57 and -69 are raised nowhere; the host still knows their numbers.
constexpr std::array error_code_map{
    mapping{err_failed, SC_RESULT_FAILED},
    mapping{err_no_shape_handler, SC_RESULT_FAILED},
    mapping{err_chain_broken, SC_RESULT_FAILED},
    mapping{err_not_found, SC_RESULT_FAILED},
    mapping{err_block_buffer_full, SC_RESULT_BLOCK_BUFFER_FULL},
    mapping{err_stitch_index, SC_RESULT_STITCH_LIST_FULL},
    mapping{err_outside_area, SC_RESULT_OUTSIDE_AREA},
    mapping{err_offset_failed, SC_RESULT_OFFSET_FAILED},
    mapping{err_too_many_steps, SC_RESULT_TOO_MANY_STEPS},
    mapping{err_coordinate_overflow, SC_RESULT_FAILED},
    mapping{err_step_list_full, SC_RESULT_STEP_LIST_FULL},
    mapping{-40, 211},
    mapping{err_stream_size, SC_RESULT_STREAM_SIZE},
    mapping{-43, SC_RESULT_ZERO_MOVE},
    mapping{err_point_list_full, SC_RESULT_POINT_LIST_FULL},
    mapping{err_float_range, SC_RESULT_FLOAT_RANGE},
    mapping{err_hook_failed, SC_RESULT_HOOK_FAILED},
    mapping{-51, 3},
    mapping{err_stitch_too_short, SC_RESULT_STITCH_TOO_SHORT},
    mapping{err_stitch_too_long, SC_RESULT_STITCH_TOO_LONG},
    mapping{err_code6_twice, SC_RESULT_CODE6_TWICE},
    mapping{-57, 62},
    mapping{err_not_sewing, SC_RESULT_NOT_SEWING},
    mapping{err_code_repeated, SC_RESULT_CODE_REPEATED},
    mapping{err_code6_not_after_feed, SC_RESULT_CODE6_NOT_AFTER_FEED},
    mapping{err_end_after_stitch, SC_RESULT_END_AFTER_STITCH},
    mapping{err_no_circle, SC_RESULT_NO_CIRCLE},
    mapping{err_overlap_not_allowed, SC_RESULT_OVERLAP_NOT_ALLOWED},
    mapping{err_code2_after_code20, SC_RESULT_CODE2_AFTER_CODE20},
    mapping{err_code20_on_code2, SC_RESULT_CODE20_ON_CODE2},
    mapping{err_zero_chord_step, SC_RESULT_ZERO_CHORD_STEP},
    mapping{-69, 88},
    mapping{err_points_differ, SC_RESULT_POINTS_DIFFER},
    mapping{err_offset_arc_folds, SC_RESULT_OFFSET_ARC_FOLDS},
    mapping{err_compact_no_end, SC_RESULT_COMPACT_NO_END},
};

} // namespace

// Mapping a result twice does no harm: -40 becomes 211, and 211 passed in again comes back as 211.
// That lets end_operation take either kind of code as its outcome.
host_code map_error_code(std::int16_t code) {
    // Negative codes must not reach this cast: as an unsigned 16-bit value -40 would become 65496.
    if (code >= 0) return static_cast<host_code>(code);
    // The first matching row wins, so a second row for the same internal code would have no
    // effect; otherwise the row order doesn't matter.
    for (const mapping& m : error_code_map)
        if (m.internal == code) return m.host;
    // A negative code without a row still reaches the host as a failure, but its specific cause is
    // lost; a new internal code needs a row to be told apart.
    return host_failed;
}

} // namespace sc
