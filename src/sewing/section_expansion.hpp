// Section expansion: a multiple-sewing or offset-sewing section is kept compact in the chain, one shape whose
// point blocks carry the section mode and whose trailer gives the offset width and the pass count. Edits that
// must address single passes rewrite it first: expanded, it becomes one ordinary shape per pass with explicit
// connection blocks and copies of its control blocks; rebuilt (offset sections only, for scaling), it stays
// an offset section whose point blocks and connection already carry the shift, with offset width 0.
//
//     compact:   [$] P1 .. Pn(last) trailer{width w, passes 3} [%|&] [*]
//     expanded:  [$] P1 .. Pn [~] [%|&] [*]  [2] feed c  [$] Pn' .. P1' [~] [%|&]  [2] feed c  [$] P1" .. Pn" [~] [%|&]
//                ('~' the reduced trailer of a zigzag shape; passes 2, 3 lie w, 2w aside; the pending value once)
//
// The connections are read from the stitch list that regeneration made from the compact section, so the
// expansion sews the same stitches. Blocks are added with append_block_after and old ones unlinked, never
// overwritten: the caller's edit frame undoes a failure by putting the link table back. A failure leaves the
// chain partly rewritten.
#pragma once

#include "store/host.hpp"
#include "store/result.hpp"

#include <cstdint>

namespace sc {

// A regeneration of the stitch list from the chain, passed in by the layer that owns it.
using rebuild_fn = status (*)();

// The joined bit of byte 1 of a section's point blocks, as the section handlers take it.
inline constexpr std::uint8_t section_not_joined = 0x00;
inline constexpr std::uint8_t section_joined = 0x80;

// A handler of a section whose first point block is `first`, `first_stitch` the first record of its stitch
// range. `rebuild` serves the joined expansions, which regenerate once in the middle of their work.
using section_handler = status (*)(block_no first, int first_stitch, std::uint8_t joined, rebuild_fn rebuild);

// The handler that expands a section of `mode` (section_mode::multiple, back_and_forth or offset) and
// `joined` into plain shapes, one per pass, with the section mode cleared; nullptr for a pair without one (an
// offset section is never joined). The caller regenerates after a successful expansion. The width and the
// passes come from the trailer that regeneration reads: the last one among the settings blocks after the
// section's last point; a section without one is sewn, and so expanded, as one pass of width 0. A feed block
// is sewn as a plain feed whatever section bits it carries: its expansion only clears them. Its failures:
// err_failed (a link that cannot be cut, a single stitch, which cannot be sewn beside itself, or a pass whose
// offset fails; nothing is changed for a single stitch), err_chain_broken, err_block_buffer_full, and the
// errors of the stitch searches, the shape-end walk, replace_block and the rebuild.
section_handler find_section_expander(std::uint8_t mode, std::uint8_t joined);

// Which section modes find_next_section_block looks for.
enum class section_selector : std::uint8_t {
    offset = 1,   // mode 0x18
    multiple = 2, // modes 0x08 and 0x10
    any = 3,
};
struct section_block {
    block_no block = no_block;
    std::uint8_t mode = 0; // the section mode of `block`, 0 with no_block
};
// From block `from` itself along the chain: the first movement block whose section mode the selector asks
// for; no_block (mode 0) when the chain ends, or breaks, first.
section_block find_next_section_block(block_no from, section_selector selector);

// What expand_section did with a block.
struct section_step {
    bool done = false;   // false: b is no section, or one that this rewrite leaves alone
    block_no resume = 0; // where a walk over the chain goes on: the block after a rebuilt offset section,
                         // the head after a multiple section was expanded
};
// Rewrites the section of block b for scaling: a multiple section is expanded, an offset section rebuilt in
// place; then the stitch list is regenerated with `rebuild`, keeping the header's transform words and the
// transform centre as they were. Every failure is answered, none is taken for the end of a walk.
[[nodiscard]] result<section_step> expand_section(block_no b, rebuild_fn rebuild);

// Rebuilds every offset section of the pattern (expand_section on each, from the head on); the first failure
// is answered.
[[nodiscard]] status expand_all_sections(rebuild_fn rebuild);

} // namespace sc
