// The sewing-attribute writers: each puts one attribute from header bytes 62-70 into every stitch block
// that sews the word-5 stitches from header word 13. Feeds and control blocks keep theirs. Each opens its
// own edit frame, so a failure leaves the chain as it was; the command frame restores the stitch list.
#pragma once

#include "store/result.hpp"

namespace sc {

// Every operation answers 0, or the code of a failed split or replace; a replace that finds no free slot
// does not stop the walk, and the last replace's code is the answer. A range without a stitch block changes
// nothing and answers 0.
//
// Tension mode := byte 62; tension value := byte 63 in mode 3, else 1.
[[nodiscard]] status set_digital_tension_range();
// PF height := byte 68.
[[nodiscard]] status set_pf_height_range();
// PF power mode := byte 66; PF power value := byte 67 in mode 3, else it keeps its value.
[[nodiscard]] status set_pf_power_range();
// PF stroke mode := byte 64; PF stroke value := byte 65 in mode 3, else it keeps its value.
[[nodiscard]] status set_pf_stroke_range();
// The two Lomlom values := bytes 69 and 70.
[[nodiscard]] status set_lomlom_range();

} // namespace sc
