// The correspondence table, its in-use switch, the owner registers, and the searches between blocks and
// the stitches they own.
//
// Owner convention: a record names the block after which its shape (or segment) begins, so the stitches of
// the move towards block P carry the owner that precedes P:
//
//     chain:    ... A ---- B ---- C ...        (B and C owners)
//     records:  [owner A ...][owner B ...]     the run owned by A is sewn on the way to B
#include "store/correspondence.hpp"

#include "store/block_buffer.hpp"
#include "store/block_chain.hpp"
#include "store/block_codec.hpp"
#include "store/chain_walks.hpp"
#include "store/codes.hpp"

#include <cstring>

namespace sc {
namespace {

// Control blocks and shapes share these registers with no locking. The setters and the step
// functions leave them alone while the switch blocks stamping, so an owner set before a suspension
// is still there after it.
std::uint8_t switch_byte;
block_no current_owner;
block_no control_owner;

constexpr std::uint8_t stamping_blocked = table_switch::suspended | table_switch::overflow;

bool in_table(int n) { return n >= 0 && n < stitch_capacity; }

// Index check of the readers bounded by the stitch count.
status check_listed(int n) {
    // The upper bound is tested first, so in an empty list index 0 answers err_block_buffer_full
    // and -1 answers err_not_found.
    if (n >= stitch_count_in_table()) return err_block_buffer_full;
    if (n < 0) return err_not_found;
    return ok;
}

// The first record of the list owned by `owner`, or the stitch count when there is none.
int first_record_of(block_no owner) {
    const int count = stitch_count_in_table();
    int k = 0;
    while (k < count && owner_record_at(k).owner != owner) ++k;
    return k;
}

bool is_arc_or_circle(std::uint8_t kind) {
    return kind == static_cast<std::uint8_t>(shape_kind::arc) || kind == static_cast<std::uint8_t>(shape_kind::circle);
}

} // namespace

std::uint8_t correspondence_flags() { return switch_byte; }
void set_correspondence_flags_byte(std::uint8_t value) { switch_byte = value; }

// saved_ takes the byte before the bits are set. Nested guards must therefore end in reverse
// order, and any change made to the switch during a guard's lifetime is lost when it ends.
correspondence_switch_guard::correspondence_switch_guard(std::uint8_t bits) : saved_(switch_byte) {
    switch_byte = static_cast<std::uint8_t>(switch_byte | bits);
}
correspondence_switch_guard::~correspondence_switch_guard() { switch_byte = saved_; }

bool correspondence_in_use() { return (switch_byte & table_switch::in_use) && !(switch_byte & stamping_blocked); }

void set_current_owner(block_no owner) {
    if (correspondence_in_use()) current_owner = owner;
}
void set_control_owner(block_no owner) {
    if (correspondence_in_use()) control_owner = owner;
}
block_no get_current_owner() { return correspondence_in_use() ? current_owner : no_block; }
block_no get_control_owner() { return correspondence_in_use() ? control_owner : no_block; }

// no_block stays put because there is nothing to step from. When the walk reaches the tail the
// register itself becomes no_block, and further forward steps change nothing.
status step_current_owner_forward() {
    if (!correspondence_in_use() || current_owner == no_block) return ok;
    const auto next = find_next_movement_block(current_owner, walk_mode::owners);
    if (!next) return next.error();
    current_owner = *next;
    return ok;
}

status step_current_owner_back() {
    if (!correspondence_in_use() || current_owner == 0) return ok;
    const auto prev = find_prev_movement_before(current_owner, walk_mode::owners);
    if (!prev) return prev.error();
    current_owner = *prev;
    return ok;
}

void init_correspondence_record(int n) {
    // Stamping also resets both leading bytes, so a copy mark left by an earlier use of the slot
    // disappears; marks have to be set after this call.
    if (in_table(n) && correspondence_in_use()) owner_record_at(n) = {0, 0, current_owner};
}

void write_correspondence_record(int n, const correspondence_record& record) {
    if (in_table(n) && correspondence_in_use()) owner_record_at(n) = record;
}

void clear_correspondence_table() {
    // Clears up to the capacity, not just the listed records. A cleared record names block 0, the
    // chain's head, and not no_block.
    if (correspondence_in_use())
        std::memset(bound().owners, 0, sizeof(correspondence_record) * static_cast<std::size_t>(stitch_capacity));
}

void move_correspondence_records(int src, int dst, int count, table_gate gate) {
    if (gate == table_gate::when_in_use && !correspondence_in_use()) return;
    if (count <= 0 || src < 0 || dst < 0 || src + count > stitch_capacity || dst + count > stitch_capacity) return;
    // Source and destination may overlap: moving 10 records from 5 to 6 opens a gap of one at 5,
    // which a forward copy would fill with repeats of record 5.
    std::memmove(&owner_record_at(dst), &owner_record_at(src),
                 sizeof(correspondence_record) * static_cast<std::size_t>(count));
}

status mark_backtack_copy(int n, std::uint8_t mark) {
    if (!correspondence_in_use()) return err_failed;
    if (read_correspondence_record(n)) owner_record_at(n).flags = mark;
    return ok;
}

status set_correspondence_flags_range(int first, int count, std::uint8_t flags) {
    if (!correspondence_in_use() || first < 0 || first + count >= stitch_capacity) return err_failed;
    for (int k = first; k < first + count; ++k) owner_record_at(k).flags = flags;
    return ok;
}

status set_correspondence_record(int n, block_no owner) {
    TRY(check_stitch_index(n));
    // Replaces the whole record, so its flags are lost, whereas set_owner_range and reassign_owner
    // change the owner alone and keep copy marks.
    owner_record_at(n) = {0, 0, owner};
    return ok;
}

status set_correspondence_flags(int n, std::uint8_t flags) {
    TRY(check_listed(n));
    owner_record_at(n).flags = flags;
    return ok;
}

status set_owner_range(block_no owner, int first, int last) {
    if (last >= stitch_capacity) return err_stitch_index;
    if (first < 0 || first > last) return err_failed;
    for (int k = first; k <= last; ++k) owner_record_at(k).owner = owner;
    return ok;
}

void reassign_owner(block_no old_owner, block_no new_owner) {
    const int count = stitch_count_in_table();
    for (int k = 0; k < count; ++k)
        if (owner_record_at(k).owner == old_owner) owner_record_at(k).owner = new_owner;
}

result<correspondence_record> read_correspondence_record(int n) {
    TRY(check_stitch_index(n));
    if (!correspondence_in_use()) return err_failed;
    return owner_record_at(n);
}

result<correspondence_record> get_correspondence_record(int n) {
    TRY(check_listed(n));
    return owner_record_at(n);
}

result<block_no> get_owner(int n) {
    TRY(check_listed(n));
    return static_cast<block_no>(owner_record_at(n).owner);
}

bool block_owns_stitches(block_no b) {
    const auto record = get_block(b);
    // A block that cannot be read counts as owning nothing, so the searches step past it if its
    // link can still be followed.
    if (!record) return false;
    decoded_block d;
    decode_block(*record, d);
    switch (d.code) {
    case block_code::trailer:
    case block_code::start_backtack:
    case block_code::end_backtack:
    case block_code::overlap: return false;
    default: break;
    }
    // Attribute matters only for arcs and circles, whose other points merely help define the
    // curve; a point of any other kind owns stitches whatever its attribute.
    return !(d.is_movement() && is_arc_or_circle(d.kind) && d.attribute != point_attribute::ordinary);
}

block_no find_next_owner_block(block_no b) {
    // Bounded by the table, so that a damaged chain cannot hold the walk forever.
    for (int steps = 0; b != no_block && steps <= block_capacity; ++steps) {
        if (block_owns_stitches(b)) return b;
        const auto next = chain_next_block(b);
        if (!next || *next == link_free || *next == link_deleted) break;
        b = *next;
    }
    return no_block;
}

block_no find_prev_owner_block(block_no b) {
    for (int steps = 0; b != 0 && steps <= block_capacity; ++steps) {
        if (block_owns_stitches(b)) return b;
        const auto prev = chain_predecessor(b);
        if (!prev) break;
        b = *prev;
    }
    return 0;
}

result<stitch_range> find_owner_range(block_no owner) {
    const int count = stitch_count_in_table();
    const int first = first_record_of(owner);
    if (first == count) return err_failed;
    // Only the first unbroken run counts. With owners 4 4 7 4, the range of 4 is 0..1 and record 3
    // is left out.
    int last = first;
    while (last + 1 < count && owner_record_at(last + 1).owner == owner) ++last;
    return stitch_range{first, last};
}

result<stitch_range> find_owner_plain_range(block_no owner) {
    const auto run = find_owner_range(owner);
    if (!run) return err_failed;
    stitch_range r = *run;
    // The start back-tack copies lead the run, the end back-tack and overlap copies close it.
    for (int k = r.last; k >= r.first; --k) {
        if (owner_record_at(k).flags & copy_mark::start_backtack) {
            r.first = k + 1;
            break;
        }
    }
    // A run whose last record is a start back-tack copy has nothing after it and fails here.
    if (r.first > run->last) return err_failed;
    for (int k = r.first; k <= r.last; ++k) {
        if (owner_record_at(k).flags != 0) {
            r.last = k - 1;
            break;
        }
    }
    return r;
}

// Works by position: the record just before the first one owned by b's owner block belongs to the
// stitches sewn towards it. If A owns 0..4 and B owns 5..9, asking for B gives s = 5, record 4
// names A, and the answer is 0..4.
result<stitch_range> find_stitch_range_before_block(block_no b) {
    block_no p = find_next_owner_block(b);
    if (p == no_block) return err_failed;
    int s = 0;
    for (int steps = 0;; ++steps) {
        const auto link = chain_next_block(p);
        if (!link || steps > block_capacity) return err_failed;
        if (*link == link_tail) {
            // The tail block has no block after it to sew towards, so the last record of the list
            // closes the run that led here.
            s = stitch_count_in_table();
            break;
        }
        if (*link == link_free || *link == link_deleted) return err_failed;
        const block_no next = find_next_owner_block(*link);
        // An owner without records gives no position, so the search moves on to the next owner. If
        // no owner follows, s equals the stitch count and the end of the list is used.
        s = first_record_of(p);
        if (s < stitch_count_in_table() || next == no_block) break;
        p = next;
    }
    // Nothing is sewn before record 0, and an empty list also ends here, which keeps s - 1 from
    // going below zero.
    if (s == 0) return err_failed;
    return find_owner_range(owner_record_at(s - 1).owner);
}

// The range found is accepted only if the next owner block after its owner is cur itself. A block
// that owns nothing, such as a start back-tack, gets the range of the following point, fails this
// test, and the walk tries the next block.
result<stitch_range> find_block_stitch_range(block_no b) {
    block_no cur = b;
    for (int steps = 0; steps <= block_capacity; ++steps) {
        if (const auto range = find_stitch_range_before_block(cur)) {
            const auto owner = get_owner(range->last);
            if (!owner) return err_failed;
            const auto next = find_next_movement_block(*owner, walk_mode::owners);
            if (!next || *next == no_block) return err_failed;
            if (*next == cur) return *range;
        }
        // Control blocks that own nothing may open the shape; its points and settings are passed over.
        const auto record = get_block(cur);
        if (!record) return err_failed;
        const bool movement = record->head >= head::movement;
        const bool function = record->head == head::control && (record->code & control_bits::class_mask) == 0;
        // Beyond a function code or a last point the blocks belong to something else, so a later
        // match would be the wrong shape's stitches.
        if (function || (movement && (record->code & move_bits::attribute_mask) == point_attribute::last))
            return err_failed;
        const auto link = chain_next_block(cur);
        if (!link || *link == link_free || *link == link_deleted || *link == link_tail) return err_failed;
        cur = *link;
    }
    return err_failed;
}

status cursor_to_first_sewn_stitch(int first_stitch) {
    const int count = stitch_count_in_table();
    int n = first_stitch;
    while (n >= 0 && n < count && (owner_record_at(n).flags & copy_mark::start_backtack)) ++n;
    // Both header words are written even on failure. If records 10..12 are copies and the list
    // holds 13, both become 13, one past the end, and the error is answered.
    header().range_start = static_cast<std::int16_t>(n);
    header().cursor = static_cast<std::int16_t>(n);
    return n < count ? ok : status{err_no_shape_handler};
}

} // namespace sc
