// The rollback areas. The stitch list and its correspondence table are saved up to the stitch count only;
// the block buffer and the link table whole.
#include "frame/rollback.hpp"

#include "frame/image_work_area.hpp"
#include "store/block_chain.hpp"

#include <algorithm>
#include <array>
#include <cstring>

namespace sc {
namespace {

std::array<stitch_record, stitch_capacity> saved_stitches;
std::array<correspondence_record, stitch_capacity> saved_owners;
std::int16_t saved_stitch_count;
link_table saved_links;

// The pattern as a command found it; see save_whole_pattern.
struct whole_pattern {
    std::array<block_record, block_capacity> blocks{};
    link_table links{};
    std::int16_t block_count = 0;
    block_no tail = 0;
    block_no edit_cursor = 0;
    vec needle;
};
// Value-initialised, so that it is zero from load time without a dynamic initialiser.
whole_pattern saved_pattern{};

constexpr std::size_t block_buffer_bytes = block_capacity * sizeof(block_record);
static_assert(block_buffer_bytes <= image_work_bytes);

// A count as a number of records that lie inside the tables.
std::size_t records_of(std::int16_t count) {
    return static_cast<std::size_t>(std::clamp<int>(count, 0, stitch_capacity));
}

void copy_records(std::int16_t count, const stitch_record* stitches, const correspondence_record* owners,
                  stitch_record* stitch_target, correspondence_record* owner_target) {
    const std::size_t n = records_of(count);
    std::copy_n(stitches, n, stitch_target);
    std::copy_n(owners, n, owner_target);
}

} // namespace

std::int16_t snapshot_stitch_list() {
    saved_stitch_count = header().stitch_count;
    copy_records(saved_stitch_count, bound().stitches, bound().owners, saved_stitches.data(), saved_owners.data());
    return saved_stitch_count;
}

std::int16_t restore_stitch_list() {
    header().stitch_count = saved_stitch_count;
    copy_records(saved_stitch_count, saved_stitches.data(), saved_owners.data(), bound().stitches, bound().owners);
    return saved_stitch_count;
}

void snapshot_block_buffer() { std::memcpy(image_work_area().data(), bound().blocks, block_buffer_bytes); }
void restore_block_buffer() { std::memcpy(bound().blocks, image_work_area().data(), block_buffer_bytes); }

void snapshot_link_table() { copy_links_out(saved_links); }
void restore_link_table() { copy_links_in(saved_links); }

void save_whole_pattern() {
    saved_pattern.block_count = header().block_count;
    std::copy_n(bound().blocks, block_capacity, saved_pattern.blocks.begin());
    copy_links_out(saved_pattern.links);
    saved_pattern.tail = tail_cursor();
    saved_pattern.edit_cursor = get_edit_cursor();
    saved_pattern.needle = needle_position();
    (void)snapshot_stitch_list();
}

void restore_whole_pattern() {
    header().block_count = saved_pattern.block_count;
    std::copy(saved_pattern.blocks.begin(), saved_pattern.blocks.end(), bound().blocks);
    copy_links_in(saved_pattern.links);
    (void)set_tail_cursor(saved_pattern.tail);
    (void)set_edit_cursor(saved_pattern.edit_cursor);
    needle_position() = saved_pattern.needle;
    (void)restore_stitch_list();
}

std::span<stitch_record, stitch_capacity> stitch_rollback_area() { return saved_stitches; }

} // namespace sc
