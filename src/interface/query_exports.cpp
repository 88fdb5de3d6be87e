// The query exports: which block made a stitch and which stitches a block made, where a section starts and
// ends, what back-tack and zigzag settings a seam carries, where the centre of the pattern or of a range
// lies, whether the pattern returns to its origin, and whether a point list closes. Each begins, and so
// rebuilds the stitch list, the correspondence table and the counts, and then only reads; none runs the end
// stage. Some answer a block number or a raw internal code in the 16 bits of the result.
#include "editing/edit_frame.hpp"
#include "editing/pattern_queries.hpp"
#include "editing/split/split_at_stitch.hpp"
#include "frame/operation_frame.hpp"
#include "frame/rollback.hpp"
#include "geometry/step_list.hpp"
#include "store/block_chain.hpp"
#include "store/block_codec.hpp"
#include "store/chain_walks.hpp"
#include "store/codes.hpp"
#include "store/correspondence.hpp"
#include "store/stitch_runs.hpp"

#include <stitchcalc/stitchcalc.h>

using namespace sc;

namespace {

// An internal code handed to the host as it is, where the export answers it unmapped.
constexpr host_code raw(status s) { return static_cast<host_code>(s); }

// The split flag of tkx_stno2kno2: whether a split at the stitch would cut its shape.
constexpr std::uint16_t split_would_cut = 0;
constexpr std::uint16_t split_cuts_nothing = 0xFFFF;

// Runs the split's preparation of block b's shape for stitch n and puts back everything it changed: the
// preparation may dissolve a back-tack or a zigzag into new blocks and renumber the owners of their stitches,
// and a query keeps none of it. The edit frame gives the preparation an empty control-block memo and puts
// the link table, the cursors and its header words back; the block buffer, whose free slots took the new
// blocks, the stitch list with its owners, the rest of the header and the needle position come back here.
status prepare_split_and_undo(block_no b, int n) {
    snapshot_block_buffer();
    (void)snapshot_stitch_list();
    const pattern_header header_before = header();
    const vec needle_before = needle_position();

    const edit_frame_state frame = begin_edit();
    const status prepared = prepare_shape_split(b, n).code();
    end_edit(err_failed, frame); // closed as a failed edit: the link table and the cursors come back

    restore_block_buffer();
    (void)restore_stitch_list();
    header() = header_before;
    needle_position() = needle_before;
    return prepared;
}

// The settings block that ends a shape unit, looking past the pending value that may close it.
result<block_no> unit_settings_end(block_no b) {
    const auto end = find_shape_unit_end(b);
    if (!end) return end.error();
    if (decoded_block_at(*end).code != block_code::pending_value) return *end;
    return chain_predecessor(*end);
}

// The back-tack read-back of tdh_tmichi, once the seam is in words 13 and 14.
status read_seam_backtacks(pattern_header& h) {
    constexpr std::int16_t mode_plain = 1;
    constexpr std::int16_t mode_backtacks = 2;
    constexpr std::int16_t mode_overlap = 3;
    constexpr std::int16_t no_stroke = 2;

    const bool closed = check_range_closed(h.range_start, h.range_end) == ok;

    const auto first = find_block_of_stitch(h.range_start);
    if (!first) return err_chain_broken;
    const auto start = find_section_start(*first);
    if (!start) return err_chain_broken;
    const decoded_block opening = decoded_block_at(*start);
    if (opening.code == block_code::start_backtack) {
        h.operation_mode = mode_backtacks;
        h.start_backtack_stroke = static_cast<std::int16_t>(opening.start_stroke);
        h.start_backtack_count = static_cast<std::int16_t>(opening.start_count);
    } else {
        h.operation_mode = mode_plain;
        h.start_backtack_stroke = no_stroke;
        h.start_backtack_count = 0;
    }

    const auto last = find_block_of_stitch(h.range_end);
    if (!last) return err_chain_broken;
    const auto end = unit_settings_end(*last);
    if (!end) return err_chain_broken;
    const decoded_block closing = decoded_block_at(*end);
    if (closing.code == block_code::end_backtack) {
        h.operation_mode = mode_backtacks;
        h.end_backtack_stroke = static_cast<std::int16_t>(closing.end_stroke);
        h.end_backtack_count = static_cast<std::int16_t>(closing.end_count);
    } else {
        h.end_backtack_stroke = no_stroke;
        h.end_backtack_count = 0;
    }

    h.overlap_count = 0;
    h.overlap_stroke = no_stroke;
    if (closed && closing.code == block_code::overlap && h.operation_mode == mode_plain) {
        h.operation_mode = mode_overlap;
        h.overlap_stroke = static_cast<std::int16_t>(closing.overlap_stroke);
        h.overlap_count = static_cast<std::int16_t>(closing.overlap_count);
    }
    return ok;
}

// The zigzag read-back of tdh_zgichi for the shape whose first point block is b.
status read_shape_zigzag(pattern_header& h, block_no b) {
    constexpr std::int16_t mode_plain = 0;
    constexpr std::int16_t mode_zigzag = 2;
    // What a shape without zigzag reads back: the settings a new zigzag starts from.
    constexpr std::int16_t plain_type = 0;
    constexpr std::int16_t plain_width = 10;
    constexpr std::int16_t plain_pitch = 30;
    const auto shape = find_stitch_range_before_block(b);
    if (!shape) return err_chain_broken;
    h.range_start = static_cast<std::int16_t>(shape->first);
    h.range_end = static_cast<std::int16_t>(shape->last);
    const auto end = find_section_shape_end(b);
    if (!end) return err_chain_broken;
    const auto last_owner = find_prev_movement_block(*end, walk_mode::owners);
    if (!last_owner) return err_chain_broken;
    const auto tail = find_stitch_range_before_block(*last_owner);
    if (!tail) return err_chain_broken;
    h.range_end = static_cast<std::int16_t>(tail->last);

    if (!(block_at(b).head & head::zigzag)) {
        h.operation_mode = mode_plain;
        h.zigzag_type = plain_type;
        h.zigzag_width = plain_width;
        h.pitch = plain_pitch;
        return ok;
    }
    h.operation_mode = mode_zigzag;
    const auto shape_end = find_shape_end(b);
    if (!shape_end) return shape_end.error();
    // A zigzag shape without a trailer of its own was sewn with the settings the host passed, or with those
    // of the last trailer before it; either way those words stay as they are.
    const auto after = chain_next_block(shape_end->end);
    if (!after || *after >= block_capacity) return ok;
    const decoded_block trailer = decoded_block_at(*after);
    if (trailer.code != block_code::trailer) return ok;
    h.zigzag_type = static_cast<std::int16_t>(trailer.zigzag_type);
    h.zigzag_width = static_cast<std::int16_t>(trailer.zigzag_width);
    h.pitch = static_cast<std::int16_t>(trailer.zigzag_pitch);
    return ok;
}

// The answer of the two centre look-ups, header words 23 and 24. They clear it before they search, so a
// search that fails or finds no stitch leaves (0, 0) there.
void store_centre(pattern_header& h, vec centre) {
    h.centre_x = centre.x;
    h.centre_y = centre.y;
}

// tdhoffnogt and tdhtjynogt: the section modes searched for and the answer when none is left.
struct section_search {
    std::uint8_t mode_a;
    std::uint8_t mode_b;
    host_code none_left;
};
constexpr section_search offset_sections{section_mode::offset, section_mode::offset, SC_RESULT_NO_OFFSET_SECTION};
constexpr section_search multiple_sections{section_mode::multiple, section_mode::back_and_forth,
                                           SC_RESULT_NO_MULTIPLE_SECTION};

// The next section after header word 16: its stitches into words 13 and 14, its trailer into word 16, from
// which the next search goes on. None left, or a word 16 that names no block: word 16 := 0.
host_code find_next_section(const section_search& search) {
    pattern_header& h = header();
    const block_no section =
        is_pattern_block(h.section_block)
            ? step_to_section_block(static_cast<block_no>(h.section_block), search.mode_a, search.mode_b)
            : no_block;
    const auto trailer = section == no_block ? result<block_no>{err_failed} : find_next_trailer(section);
    if (!trailer) {
        h.section_block = 0;
        return search.none_left;
    }
    h.section_block = static_cast<std::int16_t>(*trailer);
    // A section whose stitches cannot be found is answered as a failed look-up, not with a stale range start.
    const auto range = find_block_stitch_range(section);
    if (!range) return map_error_code(range.code());
    h.range_start = static_cast<std::int16_t>(range->first);
    const auto end = find_shape_end(section);
    if (!end) return map_error_code(end.code());
    h.range_end = static_cast<std::int16_t>(end->last_stitch);
    return host_ok;
}

} // namespace

// The first block of the shape that made `stitch`; 0 when no block did.
SC_API std::uint16_t SC_CALL tkx_stno2kno(sc_stitch_record* stitches, sc_correspondence_record* owners,
                                          sc_block_record* blocks, sc_point* points, sc_pattern_header* header,
                                          std::uint16_t stitch) {
    if (const host_code begun = begin_operation({stitches, owners, blocks, points, header}); begun != host_ok)
        return begun;
    const auto b = find_block_of_stitch(stitch);
    return b ? *b : std::uint16_t{0};
}

// The blocks around the shape that made `stitch`, and whether a split there would cut it.
SC_API std::uint16_t SC_CALL tkx_stno2kno2(sc_stitch_record* stitches, sc_correspondence_record* owners,
                                           sc_block_record* blocks, sc_point* points, sc_pattern_header* header,
                                           std::uint16_t stitch, std::uint16_t* block, std::uint16_t* section_first,
                                           std::uint16_t* section_start, std::uint16_t* unit_end,
                                           std::uint16_t* split_flag) {
    *block = 0;
    *section_first = 0;
    *split_flag = 0;
    if (const host_code begun = begin_operation({stitches, owners, blocks, points, header}); begun != host_ok)
        return begun;

    const auto b = find_block_of_stitch(stitch);
    if (!b) return raw(err_not_found);
    *block = *b;
    const auto start = find_section_start(*b);
    if (!start) return raw(err_failed);
    *section_start = *start;
    const auto first = find_section_first_block(*b);
    if (!first) return raw(err_failed);
    *section_first = *first;
    const auto end = find_shape_unit_end(*b);
    if (!end) return raw(err_failed);
    *unit_end = *end;

    // A stitch of a centred zigzag shape answers the preparation's own code, the outputs written and the split
    // flag clear: a split there would first turn the whole zigzag into single stitches.
    switch (const status prepared = prepare_split_and_undo(*b, stitch)) {
    case ok:
    case split_result_backtack_dissolved: *split_flag = split_would_cut; return host_ok;
    case split_result_at_shape_start:
    case split_result_not_movement: *split_flag = split_cuts_nothing; return host_ok;
    default: return raw(prepared);
    }
}

// The first and last stitch made by the shape that starts at `block`.
SC_API std::uint16_t SC_CALL tkx_kno2stno(sc_stitch_record* stitches, sc_correspondence_record* owners,
                                          sc_block_record* blocks, sc_point* points, sc_pattern_header* header,
                                          std::uint16_t block, std::uint16_t* first, std::uint16_t* last) {
    if (const host_code begun = begin_operation({stitches, owners, blocks, points, header}); begun != host_ok)
        return begun;
    if (!is_pattern_block(block)) return raw(err_failed);
    const auto range = find_block_stitch_range(block);
    if (!range) return raw(range.code());
    *first = static_cast<std::uint16_t>(range->first);
    *last = static_cast<std::uint16_t>(range->last);
    return host_ok;
}

// For a settings block, the point block of its section that it belongs to.
SC_API std::uint16_t SC_CALL tkx_BlockNo2IsTaioNo(sc_stitch_record* stitches, sc_correspondence_record* owners,
                                                  sc_block_record* blocks, sc_point* points, sc_pattern_header* header,
                                                  std::uint16_t block, std::uint16_t* point_block) {
    if (const host_code begun = begin_operation({stitches, owners, blocks, points, header}); begun != host_ok)
        return begun;
    *point_block = block;
    if (!is_pattern_block(block)) return raw(err_failed);
    result<block_no> found{block};
    switch (decoded_block_at(block).code) {
    case block_code::start_backtack: found = find_section_first_block(block); break;
    case block_code::trailer:
    case block_code::end_backtack:
    case block_code::overlap: found = find_section_shape_end(block); break;
    default: return host_ok;
    }
    if (!found) return raw(found.code());
    *point_block = *found;
    return host_ok;
}

SC_API std::uint16_t SC_CALL tkx_sectioncen(sc_stitch_record* stitches, sc_correspondence_record* owners,
                                            sc_block_record* blocks, sc_point* points, sc_pattern_header* header,
                                            std::uint16_t first, std::int16_t end) {
    if (const host_code begun = begin_operation({stitches, owners, blocks, points, header}); begun != host_ok)
        return begun;
    store_centre(*header, {});
    const auto box = stitch_range_center(first, end);
    if (!box) return map_error_code(box.code());
    store_centre(*header, box->centre());
    return host_ok;
}

SC_API std::uint16_t SC_CALL tkx_returnend_chk(sc_stitch_record* stitches, sc_correspondence_record* owners,
                                               sc_block_record* blocks, sc_point* points, sc_pattern_header* header) {
    if (const host_code begun = begin_operation({stitches, owners, blocks, points, header}); begun != host_ok)
        return begun;
    return raw(check_return_to_origin(header->stitch_count));
}

SC_API std::uint16_t SC_CALL tdh_nuicen(sc_stitch_record* stitches, sc_correspondence_record* owners,
                                        sc_block_record* blocks, sc_point* points, sc_pattern_header* header) {
    if (const host_code begun = begin_operation({stitches, owners, blocks, points, header}); begun != host_ok)
        return begun;
    store_centre(*header, {});
    const auto box = find_pattern_centre();
    if (!box) return raw(box.code());
    if (!*box) return SC_RESULT_NO_STITCH;
    store_centre(*header, (*box)->centre());
    return host_ok;
}

SC_API std::uint16_t SC_CALL tdh_tmichi(sc_stitch_record* stitches, sc_correspondence_record* owners,
                                        sc_block_record* blocks, sc_point* points, sc_pattern_header* header) {
    if (const host_code begun = begin_operation({stitches, owners, blocks, points, header}); begun != host_ok)
        return begun;
    stitch_range seam;
    if (const std::int16_t found = find_seam_at_cursor(seam); found != ok) return map_error_code(found);
    header->range_start = static_cast<std::int16_t>(seam.first);
    header->range_end = static_cast<std::int16_t>(seam.last);
    return map_error_code(read_seam_backtacks(*header));
}

SC_API std::uint16_t SC_CALL tdh_zgichi(sc_stitch_record* stitches, sc_correspondence_record* owners,
                                        sc_block_record* blocks, sc_point* points, sc_pattern_header* header) {
    if (const host_code begun = begin_operation({stitches, owners, blocks, points, header}); begun != host_ok)
        return begun;
    const int cursor = header->cursor;
    if (cursor < 0 || cursor >= header->stitch_count) return host_not_a_stitch;
    const auto c = read_stitch_code(cursor);
    if (!c || *c != code::stitch) return host_not_a_stitch;
    const auto b = find_block_of_stitch(cursor);
    if (!b) return map_error_code(err_chain_broken);
    return map_error_code(read_shape_zigzag(*header, *b));
}

SC_API std::uint16_t SC_CALL tdhoffnogt(sc_stitch_record* stitches, sc_correspondence_record* owners,
                                        sc_block_record* blocks, sc_point* points, sc_pattern_header* header) {
    if (const host_code begun = begin_operation({stitches, owners, blocks, points, header}); begun != host_ok)
        return begun;
    return find_next_section(offset_sections);
}

SC_API std::uint16_t SC_CALL tdhtjynogt(sc_stitch_record* stitches, sc_correspondence_record* owners,
                                        sc_block_record* blocks, sc_point* points, sc_pattern_header* header) {
    if (const host_code begun = begin_operation({stitches, owners, blocks, points, header}); begun != host_ok)
        return begun;
    return find_next_section(multiple_sections);
}

// Closes the first n pairs of the point list bound by the last call with buffers exactly, when they nearly
// close. Binds nothing.
SC_API std::uint16_t SC_CALL tdh_ksnchk(std::int16_t n, std::uint32_t /*ignored*/, std::int16_t* x_sum,
                                        std::int16_t* y_sum) {
    if (!buffers_bound() || n < 1 || n > point_capacity) return raw(err_failed);
    const vec sum = sum_points_range(0, n - 1);
    *x_sum = sum.x;
    *y_sum = sum.y;
    if (!is_polyline_closed(sum, static_cast<std::int16_t>(n - 1))) return raw(err_failed);
    point& last = point_at(n - 1);
    const vec closed = vec{last.x, last.y} - sum;
    last.x = closed.x;
    last.y = closed.y;
    return host_ok;
}
