// The only two accesses to the host's block buffer.
#pragma once

#include "store/host.hpp"
#include "store/result.hpp"

namespace sc {

// Record n; err_block_buffer_full for n of 20000 or more, err_failed for a negative n.
[[nodiscard]] inline result<block_record> get_block(int n) {
    if (n >= block_capacity) return err_block_buffer_full;
    if (n < 0) return err_failed;
    return block_at(n);
}

[[nodiscard]] inline status put_block(int n, const block_record& record) {
    if (n >= block_capacity) return err_block_buffer_full;
    if (n < 0) return err_failed;
    block_at(n) = record;
    return ok;
}

} // namespace sc
