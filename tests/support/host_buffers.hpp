// The five buffers of a test pattern, as the library's frames take them.
#pragma once

#include "store/host.hpp"
#include "support/pattern.hpp"

namespace sc::test {

inline host_buffers buffers_of(pattern& p) {
    return {&p.stitch_at(0), &p.owner_at(0), &p.block_at(0), &p.point_at(0), &p.header()};
}

} // namespace sc::test
