// Zeroed host buffers bound for store-level tests, and a setter that keeps a stitch list to one line.
#pragma once

#include "store/host.hpp"

#include <cstdint>
#include <cstring>
#include <initializer_list>

namespace sc::testing {

struct test_buffers {
    stitch_record stitches[stitch_capacity + 1]; // one record beyond each table, to see that nothing spills
    correspondence_record owners[stitch_capacity + 1];
    block_record blocks[block_capacity];
    point points[point_capacity + 1];
    pattern_header header;
};

// Zeroes every buffer and binds them without the spare records.
inline test_buffers& bind_zeroed_buffers() {
    static test_buffers b;
    std::memset(&b, 0, sizeof b);
    store_buffers(host_buffers{b.stitches, b.owners, b.blocks, b.points, &b.header});
    return b;
}

// Records 0.. get these code bytes, every move (1, 0); the stitch count follows.
inline void set_stitch_codes(test_buffers& b, std::initializer_list<std::uint8_t> codes) {
    std::int16_t n = 0;
    for (const std::uint8_t c : codes) {
        b.stitches[n] = {};
        b.stitches[n].code = c;
        b.stitches[n].dx = 1;
        ++n;
    }
    b.header.stitch_count = n;
}

} // namespace sc::testing
