// Bind, begin and end: the frame that every exported call runs in.
#include "frame/operation_frame.hpp"

#include "frame/file_header.hpp"
#include "frame/header_mirror.hpp"
#include "frame/rebuild.hpp"
#include "geometry/smooth_curve.hpp"
#include "geometry/step_list.hpp"
#include "sewing/regeneration.hpp"
#include "store/block_chain.hpp"
#include "store/block_codec.hpp"
#include "store/chain_walks.hpp"
#include "store/codes.hpp"
#include "store/correspondence.hpp"
#include "store/stitch_runs.hpp"

#include <algorithm>

namespace sc {
namespace {

bool empty_split_part = false;

bool is_end_block(const block_record& r) { return is_control(r) && code::is_end(r.code); }

// Bytes 0-2 all zero: a record the host never filled.
bool is_empty_record(const block_record& r) { return r.head == 0 && r.code == 0 && r.body.function.p1 == 0; }

bool is_multi_point_stitch_block(const block_record& r) {
    if (!is_stitch(r)) return false;
    const auto kind = static_cast<shape_kind>(kind_of(r));
    return kind == shape_kind::smooth_curve || kind == shape_kind::polyline || kind == shape_kind::even_pitch_curve;
}

bool is_last_point(const block_record& r) { return is_movement(r) && attribute_of(r) == point_attribute::last; }

// Takes `sum` off the move of block n, through the codec so that the block is written as any other.
void subtract_from_move(int n, vec sum) {
    decoded_block d;
    decode_block(block_at(n), d);
    const vec corrected = vec{d.dx, d.dy} - sum;
    d.dx = corrected.x;
    d.dy = corrected.y;
    block_record out{};
    if (encode_block(d, out) == ok) block_at(n) = out;
}

bool stitch_list_ends_with_end_code() {
    const int last = header().stitch_count - 1;
    if (last < 0 || last >= stitch_capacity) return false;
    return (stitch_at(last).code & code::mask) == code::end_of_pattern;
}

} // namespace

void bind_host_buffers(const host_buffers& buffers) {
    store_buffers(buffers);
    reset_limits();
    set_correspondence_flags_byte(table_switch::in_use);
    zigzag_pitch_setting() = static_cast<std::uint16_t>(header().pitch);
    transform_centre() = {header().centre_x, header().centre_y};
    chain_clear();
    clear_curve_work_tables();
}

void reset_pattern_limits() {
    reset_limits();
    chain_clear();
    set_correspondence_flags_byte(table_switch::in_use);
}

std::int16_t count_blocks_to_end() {
    for (int i = 0; i < block_capacity; ++i) {
        block_record& r = block_at(i);
        if (is_end_block(r)) return static_cast<std::int16_t>(i + 1);
        if (i >= 1 && is_empty_record(r)) {
            r = build_function_block(code::end_of_pattern, 0, 0);
            return static_cast<std::int16_t>(i + 1);
        }
    }
    return 0;
}

snap_result snap_closed_shapes(std::int16_t n) {
    snap_result out;
    const int end = std::min<int>(n, block_capacity) - 1; // the block that the shapes must end before
    // Record 0 heads the chain and is never sewn, whatever it holds: no shape starts there.
    for (int first = 1; first < end; ++first) {
        if (!is_multi_point_stitch_block(block_at(first))) continue;
        // The points run up to the first movement block that ends a shape; control blocks between them
        // carry no move. Each shape is looked at once, from its first point.
        vec sum{};
        std::int16_t points = 0;
        int last = first;
        for (;; ++last) {
            if (last >= end) {
                out.last_open = true;
                return out;
            }
            const block_record& b = block_at(last);
            if (b.head < head::movement) continue;
            sum += move_of(b);
            ++points;
            if (is_last_point(b)) break;
        }
        if (is_polyline_closed(sum, points) && !sum.is_zero()) {
            subtract_from_move(last, sum);
            out.changed = true;
        }
        first = last;
    }
    return out;
}

std::int16_t find_first_stitch_number() {
    const int count = std::min<int>(header().stitch_count, stitch_capacity);
    if (count <= 0) return 0;
    for (int i = 0; i < count; ++i)
        if ((stitch_at(i).code & code::mask) == code::stitch) return static_cast<std::int16_t>(i);
    const std::uint8_t last = stitch_at(count - 1).code & code::mask;
    const bool ends_on_move = code::is_feed(last) || last == code::origin_mark;
    return static_cast<std::int16_t>(ends_on_move ? count : count - 1);
}

bool empty_split_part_flag() { return empty_split_part; }
void set_empty_split_part_flag(bool on) { empty_split_part = on; }

host_code begin_operation(const host_buffers& buffers) {
    empty_split_part = false;
    bind_host_buffers(buffers);
    header().block_count = count_blocks_to_end();
    save_point_list();
    load_header_mirror();

    // On failure the point list and the header stay as the rebuild left them.
    const status built = build_pattern_from_blocks(header().block_count);
    if (built != ok) return map_error_code(built);
    if (header().stitch_count <= 0) return map_error_code(err_failed);

    const auto needle = sum_moves_in_range(0, header().stitch_count - 1);
    needle_position() = needle ? *needle : vec{};
    set_end_code_mode(header().end_code_mode);
    restore_point_list();
    store_header_mirror();
    return host_ok;
}

host_code end_operation(std::int16_t outcome) {
    if (outcome != ok) return map_error_code(outcome);

    status s = ok;
    if (chain_is_sequential() != ok) {
        s = rewrite_blocks_in_chain_order();
        if (s == ok) set_file_header_sizes(header().stitch_count, header().block_count);
    } else if (const auto tail = chain_tail()) {
        // An edit that only appended blocks in free slots behind the tail leaves the chain in buffer order:
        // the count must still take in the new blocks, or a host that keeps block_count records loses them.
        header().block_count = static_cast<std::int16_t>(*tail + 1);
        set_file_header_sizes(header().stitch_count, header().block_count);
    }
    if (s == ok && !stitch_list_ends_with_end_code()) {
        if (header().stitch_count + 1 >= stitch_capacity) return host_stitch_list_full;
        if (!lowest_free_slot()) return host_block_buffer_full;
        const auto appended = append_block_at_tail(build_function_block(code::end_of_pattern, 0, 0));
        s = appended.code();
        if (s == ok) {
            ++header().block_count;
            s = rewrite_blocks_in_chain_order();
            set_file_header_sizes(header().stitch_count, header().block_count);
        }
    }
    if (s == ok && snap_closed_shapes(header().block_count).changed) s = rewrite_blocks_in_chain_order();
    return map_error_code(s);
}

host_code begin_range_operation(const host_buffers& buffers) {
    if (const host_code begun = begin_operation(buffers); begun != host_ok) return begun;
    pattern_header& h = header();
    if (h.range_end == h.stitch_count) h.range_end = static_cast<std::int16_t>(h.stitch_count - 1);
    if (h.range_end < h.range_start) return host_range_reversed;
    if (h.range_start < h.stitch_count && h.range_end < h.stitch_count) return host_ok;
    return host_outside_pattern;
}

} // namespace sc
