// The last pass over a finished stitch list. The machine completes a code-27 feed before it starts the next
// move, so the last feed of every feed run, and every feed after which the feed direction turns by 15
// degrees or more, become code 27. The same pass drops stitches of zero length and cuts the list after its
// first end code.
#pragma once

#include "store/result.hpp"
#include "store/vec.hpp"

namespace sc {

// The negated cosine of 15 degrees: the turn test's threshold.
inline constexpr double feed_turn_cos_limit = -0.9659258262891;

// Whether the direction turns by 15 degrees or more from `before` to `after` at their joint. A zero vector
// has no direction and makes no turn.
bool feed_turn_test_15deg(vec before, vec after);

// Works on the stitch count's records: marks the feed corners, drops zero stitches together with their
// correspondence records, cuts after the first code 8, 30 or 31, and sets the stitch count. Answers ok,
// err_failed when the marking stopped at an end code before the end of the list (the rest is still
// compacted), or the first read or write error (the records rewritten so far stay).
[[nodiscard]] status mark_feed_corners();

// Whether another mark_feed_corners on the list as the last one left it would change nothing: true when that
// one compacted nothing away. Zero stitches taken out can bring feeds together into one run, which a second
// marking measures anew.
bool feed_corners_settled();

} // namespace sc
