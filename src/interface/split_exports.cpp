// The splitting exports: cut the shapes at the ends of a stitch range so that the range is sewn by blocks of
// its own, or rewrite every multiple-sewing and offset section into plain shapes. Both are undone whole when
// they fail, in the end stage too: the host gets back the pattern as the call's rebuild made it (begin's end
// block and closed shapes stay), never a pattern half cut.
#include "editing/edit_frame.hpp"
#include "editing/split/split_at_stitch.hpp"
#include "frame/operation_frame.hpp"
#include "frame/rollback.hpp"
#include "store/host.hpp"

#include <stitchcalc/stitchcalc.h>

using namespace sc;

namespace {

// The header before the edit; the block buffer, the link table, the stitch list and the needle position go
// to the shared rollback, which outlives the end stage.
pattern_header save_pattern() {
    save_whole_pattern();
    return header();
}

void restore_pattern(const pattern_header& saved) {
    restore_whole_pattern();
    header() = saved;
}

// Runs `edit` (a status of its own) in an edit frame that starts with an empty control-block memo, then the
// end stage. A failure of the edit answers `own_failure` of its code, one of the end stage its host code;
// either way the pattern and the header are put back as they were before the edit.
template <class Edit>
host_code run_undoable_edit(Edit edit, host_code (*own_failure)(status)) {
    const pattern_header saved = save_pattern();
    const edit_frame_state frame = begin_edit();
    const status s = edit();
    end_edit(s, frame);
    if (s != ok) {
        restore_pattern(saved);
        return own_failure(s);
    }
    const host_code ended = end_operation(ok);
    if (ended != host_ok) restore_pattern(saved);
    return ended;
}

host_code unmapped(status s) { return static_cast<host_code>(s); }

// Where the blocks of the split range stand in the chain, counted in links from the head.
struct range_positions {
    std::int16_t first = 0;
    std::uint16_t last = 0;
};

// Splits at both ends of the range in header words 13 and 14 (one stitch when they are equal).
result<range_positions> split_range_ends() {
    const pattern_header& h = header();
    if (h.range_start == h.range_end) {
        const auto at = split_at_stitch_keep_start(h.range_start);
        if (!at) return at.error();
        const auto steps = count_chain_steps_to(*at);
        if (!steps) return steps.error();
        return range_positions{static_cast<std::int16_t>(*steps), static_cast<std::uint16_t>(*steps)};
    }
    const auto range = split_stitch_range(h.range_start, h.range_end);
    if (!range) return range.error();
    const auto before_first = count_chain_steps_to(range->start);
    if (!before_first) return before_first.error();
    const auto last = count_chain_steps_to(range->end);
    if (!last) return last.error();
    return range_positions{static_cast<std::int16_t>(*before_first + 1), static_cast<std::uint16_t>(*last)};
}

} // namespace

// Splits the shapes at the range ends and answers where the range's blocks stand in the rewritten buffer.
SC_API std::uint16_t SC_CALL tkx_sttend_bun(sc_stitch_record* stitches, sc_correspondence_record* owners,
                                            sc_block_record* blocks, sc_point* points, sc_pattern_header* header,
                                            std::int16_t* first, std::uint16_t* last) {
    if (const host_code begun = begin_operation({stitches, owners, blocks, points, header}); begun != host_ok)
        return begun;
    header->cursor = header->range_start;
    if (header->stitch_count < header->range_start || header->stitch_count < header->range_end)
        return host_outside_pattern;
    if (header->range_end < header->range_start) return host_range_reversed;

    range_positions positions;
    const host_code answer = run_undoable_edit(
        [&positions] {
            const auto split = split_range_ends();
            if (split) positions = *split;
            return split.code();
        },
        map_error_code);
    if (answer != host_ok) return answer;
    *first = positions.first;
    *last = positions.last;
    return host_ok;
}

// Rewrites every multiple-sewing and offset section into plain shapes.
SC_API std::uint16_t SC_CALL tkx_split_multiple(sc_stitch_record* stitches, sc_correspondence_record* owners,
                                                sc_block_record* blocks, sc_point* points, sc_pattern_header* header) {
    if (const host_code begun = begin_operation({stitches, owners, blocks, points, header}); begun != host_ok)
        return begun;
    return run_undoable_edit(split_all_sections, unmapped);
}
