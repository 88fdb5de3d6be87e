// The link table, its edits and the cursors. Beside the table an index keeps the slots grouped by their
// link, so that the lowest free slot, the tail and the predecessor of a block are found without scanning
// 20000 links:
//
//     free slots      a bit set with a summary word per 64 words    lowest member from a start
//     deleted slots   the same                                      reclaimed a word at a time
//     link = v        a list of slots in rising order per v, for v a block number or the tail mark
//
// Every change of a link goes through write_link, which moves the slot from one group to the other. A
// link of any other value (the table accepts a few) is in no group, and a search for it scans.
#include "store/block_chain.hpp"

#include "store/block_buffer.hpp"
#include "store/block_codec.hpp"
#include "store/codes.hpp"

#include <algorithm>
#include <bit>

namespace sc {
namespace {

// Slot numbers with a summary level: bit w of `summary` tells whether word w of `bits` holds any member.
class slot_set {
  public:
    static constexpr int word_count = (block_capacity + 63) / 64;
    static constexpr int summary_count = (word_count + 63) / 64;

    constexpr void insert(int s) {
        const int w = s / 64;
        bits_[idx(w)] |= bit(s % 64);
        summary_[idx(w / 64)] |= bit(w % 64);
    }
    constexpr void erase(int s) {
        const int w = s / 64;
        bits_[idx(w)] &= ~bit(s % 64);
        if (bits_[idx(w)] == 0) summary_[idx(w / 64)] &= ~bit(w % 64);
    }
    constexpr void clear() {
        bits_.fill(0);
        summary_.fill(0);
    }
    constexpr void fill() {
        for (int s = 0; s < block_capacity; s += 64) {
            const int w = s / 64;
            const int n = std::min(64, block_capacity - s);
            bits_[idx(w)] = n == 64 ? ~std::uint64_t{0} : bit(n) - 1;
            summary_[idx(w / 64)] |= bit(w % 64);
        }
    }

    // The lowest member at or above `start`, or -1.
    int first_from(int start) const {
        if (start < 0) start = 0;
        if (start >= block_capacity) return -1;
        int w = start / 64;
        if (const std::uint64_t m = bits_[idx(w)] & ~(bit(start % 64) - 1)) return w * 64 + lowest_bit(m);
        ++w;
        if (w >= word_count) return -1;
        int sw = w / 64;
        std::uint64_t sm = summary_[idx(sw)] & ~(bit(w % 64) - 1);
        while (sm == 0) {
            if (++sw >= summary_count) return -1;
            sm = summary_[idx(sw)];
        }
        const int found = sw * 64 + lowest_bit(sm);
        return found * 64 + lowest_bit(bits_[idx(found)]);
    }

    // Calls f(s) for every member in rising order and empties the set.
    template <class F>
    void drain(F f) {
        for (int sw = 0; sw < summary_count; ++sw) {
            while (summary_[idx(sw)] != 0) {
                const int w = sw * 64 + lowest_bit(summary_[idx(sw)]);
                while (bits_[idx(w)] != 0) {
                    const int b = lowest_bit(bits_[idx(w)]);
                    bits_[idx(w)] &= bits_[idx(w)] - 1;
                    f(w * 64 + b);
                }
                summary_[idx(sw)] &= summary_[idx(sw)] - 1;
            }
        }
    }

  private:
    static constexpr std::uint64_t bit(int n) { return std::uint64_t{1} << n; }
    static constexpr std::size_t idx(int n) { return static_cast<std::size_t>(n); }
    static int lowest_bit(std::uint64_t m) { return std::countr_zero(m); }

    std::array<std::uint64_t, word_count> bits_{};
    std::array<std::uint64_t, summary_count> summary_{};
};

constexpr slot_set every_slot() {
    slot_set s;
    s.fill();
    return s;
}

// A list of slots per link value, in rising order, threaded through `next_with`. Entries hold 1 + a slot
// so that the zeroed tables are empty lists; list 0 is the tail mark's.
constexpr int tail_list = 0;
constexpr std::uint16_t end_of_list = 0;

constinit link_table links{};
constinit slot_set free_slots = every_slot();
constinit slot_set deleted_slots;
constinit std::array<std::uint16_t, block_capacity + 1> first_with{};
constinit std::array<std::uint16_t, block_capacity> next_with{};

constinit block_no tail_at = 0;
constinit block_no edit_at = 0;

constexpr std::size_t at(int n) { return static_cast<std::size_t>(n); }
constexpr std::uint16_t entry(int slot) { return static_cast<std::uint16_t>(slot + 1); }
constexpr int slot_of(std::uint16_t e) { return e - 1; }
constexpr bool is_block_number(int n) { return n >= 0 && n < block_capacity; }

// The list that holds the slots linking to v, or -1 for a value kept in a bit set or in no group.
constexpr int list_of(block_no v) {
    if (v == link_tail) return tail_list;
    if (v != link_free && v <= block_capacity) return v;
    return -1;
}

void list_insert(int list, int s) {
    std::uint16_t* p = &first_with[at(list)];
    while (*p != end_of_list && slot_of(*p) < s) p = &next_with[at(slot_of(*p))];
    next_with[at(s)] = *p;
    *p = entry(s);
}

void list_erase(int list, int s) {
    std::uint16_t* p = &first_with[at(list)];
    while (*p != end_of_list && *p != entry(s)) p = &next_with[at(slot_of(*p))];
    if (*p != end_of_list) *p = next_with[at(s)];
}

void index_add(int s, block_no v) {
    if (v == link_free)
        free_slots.insert(s);
    else if (v == link_deleted)
        deleted_slots.insert(s);
    else if (const int list = list_of(v); list >= 0)
        list_insert(list, s);
}

void index_remove(int s, block_no v) {
    if (v == link_free)
        free_slots.erase(s);
    else if (v == link_deleted)
        deleted_slots.erase(s);
    else if (const int list = list_of(v); list >= 0)
        list_erase(list, s);
}

void write_link(int s, block_no v) {
    index_remove(s, links[at(s)]);
    links[at(s)] = v;
    index_add(s, v);
}

void clear_index() {
    free_slots.fill();
    deleted_slots.clear();
    first_with.fill(end_of_list);
}

// The lowest slot from `start` whose link is v, or -1.
int first_with_link(block_no v, int start) {
    if (start >= block_capacity) return -1;
    if (v == link_free) return free_slots.first_from(start);
    if (v == link_deleted) return deleted_slots.first_from(start);
    if (const int list = list_of(v); list >= 0) {
        for (std::uint16_t e = first_with[at(list)]; e != end_of_list; e = next_with[at(slot_of(e))])
            if (slot_of(e) >= start) return slot_of(e);
        return -1;
    }
    for (int k = start; k < block_capacity; ++k)
        if (links[at(k)] == v) return k;
    return -1;
}

// The index checks of the table: block numbers 0..19999.
status check_slot(int i) {
    if (i >= block_capacity) return err_block_buffer_full;
    if (i < 0) return err_failed;
    return ok;
}

result<block_no> found(int k) {
    if (k < 0) return err_failed;
    return static_cast<block_no>(k);
}

result<block_no> take_free_slot() {
    const int k = free_slots.first_from(0);
    if (k < 0) return err_block_buffer_full;
    return static_cast<block_no>(k);
}

// Byte 1 of a movement block with its point attribute replaced.
block_record with_attribute(block_record r, std::uint8_t attribute) {
    r.code = static_cast<std::uint8_t>((r.code & ~move_bits::attribute_mask) | attribute);
    return r;
}

status set_cursor(block_no& cursor, block_no b) {
    if (static_cast<std::int16_t>(b) > block_capacity + 1) return err_failed;
    cursor = b;
    return ok;
}

} // namespace

void chain_clear() {
    links.fill(link_free);
    clear_index();
}

void chain_link_sequential(int count) {
    chain_clear();
    count = std::min(count, block_capacity);
    // What write_link would do, slot by slot: each link value has just this one slot in its list.
    for (int i = 0; i < count; ++i) {
        const block_no next = i + 1 < count ? static_cast<block_no>(i + 1) : link_tail;
        links[at(i)] = next;
        free_slots.erase(i);
        first_with[at(list_of(next))] = entry(i);
        next_with[at(i)] = end_of_list;
    }
}

result<block_no> chain_next_block(int i) {
    TRY(check_slot(i));
    return links[at(i)];
}

status chain_set_link(int i, block_no v) {
    if (!is_block_number(i)) return err_block_buffer_full;
    if (static_cast<std::int16_t>(v) > block_capacity) return err_failed;
    write_link(i, v);
    return ok;
}

result<block_no> chain_find_link(block_no v, int start) {
    if (start < 0) return err_failed;
    return found(first_with_link(v, start));
}

result<block_no> chain_successor(block_no b) {
    const auto link = chain_next_block(b);
    if (!link) return link.error();
    if (*link == link_tail) return no_block;
    if (*link == link_free || *link == link_deleted || *link >= block_capacity) return err_chain_broken;
    return *link;
}

result<block_no> lowest_free_slot() { return found(free_slots.first_from(0)); }
result<block_no> chain_tail() { return found(first_with_link(link_tail, 0)); }

result<block_no> chain_predecessor(block_no b) {
    // The head has no predecessor; a search for links of 0 would find a free slot.
    if (b == 0 || !is_block_number(b)) return err_failed;
    return found(first_with_link(b, 0));
}

result<block_no> chain_append_after(int i) {
    TRY(check_slot(i));
    const auto k = take_free_slot();
    if (!k) return k;
    write_link(i, *k);
    write_link(*k, link_tail);
    return k;
}

result<unlinked> chain_unlink(int i) {
    TRY(check_slot(i));
    const auto p = chain_predecessor(static_cast<block_no>(i));
    if (!p) return p.error();
    const block_no next = links[at(i)];
    write_link(*p, next);
    write_link(i, link_deleted);
    return unlinked{*p, next};
}

void chain_reclaim_deleted() {
    deleted_slots.drain([](int s) {
        links[at(s)] = link_free;
        free_slots.insert(s);
    });
}

status chain_is_sequential() {
    for (int k = 0; k < block_capacity; ++k) {
        const block_no l = links[at(k)];
        if (l == link_tail) return ok;
        if (l == link_free || l == link_deleted) return err_chain_broken;
        if (l != k + 1) return err_failed;
    }
    return ok;
}

void copy_links_out(link_table& out) { out = links; }

void copy_links_in(const link_table& in) {
    links = in;
    free_slots.clear();
    deleted_slots.clear();
    first_with.fill(end_of_list);
    // From the top down, so that every list insertion lands at the front.
    for (int s = block_capacity - 1; s >= 0; --s) index_add(s, links[at(s)]);
}

result<block_no> insert_block_after(const block_record& record, int i) {
    TRY(check_slot(i));
    const auto k = take_free_slot();
    if (!k) return k;
    TRY(put_block(*k, record));
    write_link(*k, links[at(i)]);
    write_link(i, *k);
    return k;
}

result<block_no> replace_block(const block_record& record, int i) {
    TRY(check_slot(i));
    const auto k = take_free_slot();
    if (!k) return k;
    const auto p = chain_predecessor(static_cast<block_no>(i));
    if (!p) return p.error();
    TRY(put_block(*k, record));
    write_link(*p, *k);
    write_link(*k, links[at(i)]);
    write_link(i, link_deleted);
    return k;
}

status delete_block(int i) {
    TRY(check_slot(i));
    const block_no next = links[at(i)];
    if (next == link_free || next == link_deleted) return err_failed;
    const auto p = chain_predecessor(static_cast<block_no>(i));
    if (!p) return p.error();
    write_link(*p, next);
    write_link(i, link_deleted);
    return ok;
}

result<block_no> append_block_after(block_no position, const block_record& record) {
    const auto k = chain_append_after(position);
    if (!k) return k;
    TRY(put_block(*k, record));
    return k;
}

result<block_no> append_block_at_tail(const block_record& record) {
    const block_no tail = refresh_tail_cursor();
    if (tail == no_block) return err_failed;
    const auto k = append_block_after(tail, record);
    if (!k) return k;
    tail_at = *k;
    return k;
}

result<block_no> replace_block_attribute(block_no b, std::uint8_t attribute) {
    const auto read = get_block(b);
    if (!read) return read.error();
    const auto cut = chain_unlink(b);
    if (!cut) return cut.error();
    const auto k = append_block_after(cut->predecessor, with_attribute(*read, attribute));
    if (!k) return k;
    write_link(*k, cut->next);
    return k;
}

status set_block_attribute(int i, std::uint8_t attribute) {
    const auto read = get_block(i);
    if (!read) return read.error();
    return put_block(i, with_attribute(*read, attribute));
}

bool drop_code2_after_code20() {
    // Taking a block out changes nothing before it, so the walk goes on from the code-20 block instead of
    // starting again at the head; the blocks removed are the same.
    bool removed = false;
    decoded_block d;
    int cur = 0;
    decode_block(block_at(cur), d);
    for (int steps = 0; steps <= block_capacity; ++steps) {
        const block_no next = links[at(cur)];
        if (next == link_free || !is_block_number(next)) break;
        const std::uint8_t cur_code = d.code;
        decode_block(block_at(next), d);
        if (cur_code == code::code_20 && d.code == code::code_2) {
            write_link(cur, links[at(next)]);
            write_link(next, link_free);
            removed = true;
            d.code = cur_code;
            continue;
        }
        cur = next;
    }
    return removed;
}

int linearize_chain(std::span<block_record> out) {
    if (out.empty()) return 0;
    out[0] = block_record{};
    int count = 0;
    int cur = 0;
    while (count <= block_capacity && at(count + 1) < out.size()) {
        const block_no next = links[at(cur)];
        if (next == link_free || !is_block_number(next)) break;
        out[at(count + 1)] = block_at(next);
        ++count;
        cur = next;
    }
    return count;
}

status set_tail_cursor(block_no b) { return set_cursor(tail_at, b); }
status set_edit_cursor(block_no b) { return set_cursor(edit_at, b); }
block_no tail_cursor() { return tail_at; }
block_no get_edit_cursor() { return edit_at; }

block_no refresh_tail_cursor() {
    const int t = first_with_link(link_tail, 0);
    tail_at = t < 0 ? no_block : static_cast<block_no>(t);
    return tail_at;
}

} // namespace sc
