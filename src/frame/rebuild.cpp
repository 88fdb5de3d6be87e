// The rebuild drivers. Regeneration expects a prepared start (table in use, count and needle position 0,
// edit cursor at the head, owner registers 0); each driver prepares it in its own way and closes the
// correspondence table again afterwards, so that outside a regeneration no writer stamps owners.
#include "frame/rebuild.hpp"

#include "frame/file_header.hpp"
#include "frame/image_work_area.hpp"
#include "frame/operation_frame.hpp"
#include "geometry/feed_corners.hpp"
#include "sewing/regeneration.hpp"
#include "store/block_chain.hpp"
#include "store/correspondence.hpp"

#include <algorithm>
#include <cstring>

namespace sc {
namespace {

void open_correspondence_table() { set_correspondence_flags_byte(correspondence_flags() | table_switch::in_use); }
void close_correspondence_table() {
    set_correspondence_flags_byte(static_cast<std::uint8_t>(correspondence_flags() & ~table_switch::in_use));
}

void clear_owner_registers() {
    set_current_owner(0);
    set_control_owner(0);
}

// The whole stitch list and correspondence table, as the host provides them.
void clear_stitch_list_buffers() {
    std::memset(bound().stitches, 0, stitch_capacity * sizeof(stitch_record));
    std::memset(bound().owners, 0, stitch_capacity * sizeof(correspondence_record));
}

// A chain of the head alone: what a failed build leaves.
void cut_chain_to_head() { chain_link_sequential(1); }

void link_in_buffer_order(int n) {
    chain_link_sequential(n);
    (void)set_tail_cursor(static_cast<block_no>(n - 1));
}

// The settings a build starts from: no stitches, the default maximum stitch length, the table in use.
void reset_counts_for_build() {
    header().stitch_count = 0;
    limits().max_stitch_length = SC_MAX_STITCH_LENGTH;
    open_correspondence_table();
}

// Closing step of a successful build: the feed corners of the new list, and the counts that the image
// and the file describe. Bytes 16-23 of the file header keep what was loaded, so that a pattern file
// rewritten from this build carries them back.
void init_pattern_state() {
    if (!feed_corners_settled()) (void)mark_feed_corners();
    const std::int16_t stitches = header().stitch_count < 1 ? std::int16_t{0} : header().stitch_count;
    const auto tail = chain_tail();
    const bool has_blocks = tail && *tail != 0;
    set_image_stitch_count(has_blocks ? stitches : std::int16_t{0});
    header().block_count = has_blocks ? static_cast<std::int16_t>(*tail + 1) : std::int16_t{0};
    set_file_header_sizes(image_stitch_count(), header().block_count);
}

// The number of blocks after the head when the chain already runs 0, 1, 2, ... in buffer order, so that
// the buffer needs no rewrite; nothing when it does.
result<int> blocks_in_sequential_chain() {
    if (chain_is_sequential() != ok) return err_failed;
    const auto tail = chain_tail();
    if (!tail) return err_failed;
    return static_cast<int>(*tail);
}

} // namespace

status rebuild_stitch_list() {
    open_correspondence_table();
    header().stitch_count = 0;
    clear_stitch_list_buffers();
    clear_owner_registers();
    (void)refresh_tail_cursor();
    (void)set_edit_cursor(0);
    needle_position() = {};
    reset_header_run_state();
    const status s = regenerate_stitch_list();
    close_correspondence_table();
    return s;
}

status regenerate_after_edit() {
    open_correspondence_table();
    header().stitch_count = 0;
    needle_position() = {};
    (void)set_edit_cursor(0);
    clear_owner_registers();
    const status s = regenerate_stitch_list();
    if (s == ok) chain_reclaim_deleted();
    (void)set_edit_cursor(refresh_tail_cursor());
    close_correspondence_table();
    return s;
}

status build_pattern_from_blocks(std::int16_t n) {
    reset_counts_for_build();
    set_image_stitch_count(0);
    // A buffer without an end block links nothing: the rebuild still clears the lists and the run words, and
    // then finds no chain to sew.
    if (n >= 1)
        link_in_buffer_order(std::min<int>(n, block_capacity));
    else
        chain_clear();
    (void)set_edit_cursor(0);
    if (snap_closed_shapes(n).last_open) return err_failed;
    const status s = rebuild_stitch_list();
    if (s != ok) {
        set_file_header_sizes(0, 0);
        set_image_stitch_count(0);
        cut_chain_to_head();
        return s;
    }
    set_file_header_sizes(header().stitch_count, n);
    set_image_stitch_count(header().stitch_count);
    init_pattern_state();
    return ok;
}

status rewrite_blocks_in_chain_order() {
    // The head record of a rewritten buffer is always 16 zero bytes.
    // A chain already in buffer order is its own layout; only its head record changes.
    const auto sequential = blocks_in_sequential_chain();
    const int blocks = sequential ? *sequential : linearize_chain(image_work_blocks());
    const int records = std::min(blocks + 1, block_capacity);
    if (sequential)
        bound().blocks[0] = block_record{};
    else
        std::copy_n(image_work_blocks().data(), records, bound().blocks);
    header().block_count = static_cast<std::int16_t>(records);
    link_in_buffer_order(records);
    const status s = rebuild_stitch_list();
    (void)set_edit_cursor(static_cast<block_no>(records - 1));
    return s;
}

status relink_converted_blocks(bool fresh_conversion) {
    load_file_header(image_work_area().first<image_header_bytes>());
    if (fresh_conversion) set_image_stitch_count(0);
    const int n = std::min<int>(header().block_count, block_capacity);
    if (n > 0) {
        link_in_buffer_order(n);
        (void)set_edit_cursor(static_cast<block_no>(n - 1));
        if (image_stitch_count() == 0) return finish_block_reload(static_cast<std::int16_t>(n));
    }
    return ok;
}

status finish_block_reload(std::int16_t n) {
    (void)set_tail_cursor(static_cast<block_no>(n - 1));
    (void)set_edit_cursor(0);
    const status s = rebuild_stitch_list();
    if (s != ok) {
        cut_chain_to_head();
        return s;
    }
    set_image_stitch_count(header().stitch_count);
    return ok;
}

} // namespace sc
