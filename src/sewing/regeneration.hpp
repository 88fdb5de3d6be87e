// Regeneration: the stitch list is derived from the block chain. One walk over the chain cuts it into shape
// groups, writes function codes at once and hands each shape to its handler; a last pass marks feed
// corners. Also the two simple handlers, and the pitch and point scaling that the transforms use.
#pragma once

#include "geometry/shape_params.hpp"
#include "store/host.hpp"
#include "store/result.hpp"
#include "store/vec.hpp"

#include <cstdint>

namespace sc {

// Shape letters, chosen by the shape kind of a stitch block; every feed block is a 'b'.
namespace letter {
inline constexpr std::int16_t none = 0;
inline constexpr std::int16_t single_stitch = 'a';
inline constexpr std::int16_t line = 'b';
inline constexpr std::int16_t arc = 'c';
inline constexpr std::int16_t circle = 'd';
inline constexpr std::int16_t smooth_curve = 'e';
inline constexpr std::int16_t polyline = 'f';
inline constexpr std::int16_t even_pitch_curve = 'g';
} // namespace letter

// Sewing modes, from the mode bits of the shape flags.
namespace sewing_mode {
inline constexpr std::uint16_t plain = 1;
inline constexpr std::uint16_t feed_line = 3;
inline constexpr std::uint16_t back_and_forth = 's';
inline constexpr std::uint16_t multiple = 't';
inline constexpr std::uint16_t offset = 'u';
} // namespace sewing_mode

std::uint16_t sewing_mode_of(std::uint16_t shape_flags);
// 2, 4, 6, 8 give one to four strokes; any other code none.
constexpr std::uint16_t strokes_of(std::uint16_t stroke_code) {
    switch (stroke_code) {
    case 2: return 1;
    case 4: return 2;
    case 6: return 3;
    case 8: return 4;
    default: return 0;
    }
}

// A shape as the walk collected it: the stroke fields hold the stroke codes of the blocks.
struct shape_request {
    std::int16_t letter = letter::none;
    std::uint16_t shape_flags = 0;
    std::uint16_t type = 0;
    std::uint16_t pitch = 0;
    std::int16_t offset_width = 0;
    std::uint16_t passes = 1;
    std::uint16_t zigzag_pitch = 0;
    std::uint16_t zigzag_width = 0;
    std::uint16_t zigzag_type = 0;
    std::uint16_t start_count = 0;
    std::uint16_t end_count = 0;
    std::uint16_t overlap_count = 0;
    std::uint16_t start_stroke_code = 0;
    std::uint16_t end_stroke_code = 0;
    std::uint16_t overlap_stroke_code = 0;
    std::uint16_t point_count = 0;
    const quality_data* quality = nullptr;
};

// Rebuilds the stitch list and the correspondence table from the chain head, starting at stitch 0. The
// caller prepares it: correspondence table in use, stitch count and needle position 0, edit cursor at the
// head, both owner registers 0. On failure the records written so far stay; outside an edit frame the
// stitch count and the needle position are put back.
[[nodiscard]] status regenerate_stitch_list();

// Sews one shape from the point list at the stitch count through the handler of its letter and mode;
// the point list comes back as it was. err_no_shape_handler, err_overlap_not_allowed or the handler's code.
[[nodiscard]] status sew_shape(const shape_request& shape);

// The handlers of a feed block and of a single stitch.
[[nodiscard]] status sew_feed_line(const stParaQU& shape);
[[nodiscard]] status sew_single_stitch(const stParaQU& shape);

// The pitch of a shape whose first move `move` is scaled by sx, sy per mille; a zero move keeps the pitch.
// err_stitch_too_short below 1, err_stitch_too_long above the maximum stitch length.
[[nodiscard]] result<std::int16_t> rescale_stitch_pitch(vec move, std::int16_t sx, std::int16_t sy, std::int16_t pitch);
// Scales p about `centre` by sx, sy per mille, rounding half away from zero; err_coordinate_overflow
// outside the 16-bit range.
[[nodiscard]] result<vec> scale_point(vec p, std::int16_t sx, std::int16_t sy, vec centre);

// Settings that outlive a shape: the speed bits of the last stitch block, the pitch of the last movement
// block, and the zigzag pitch of the call, which bind takes from header word 6: with it and header word 12
// every regeneration starts the zigzag of zigzag shapes that no trailer has set up yet, and changes neither.
// The edit frame saves and restores them.
std::uint16_t& shape_type();
std::uint16_t& shape_pitch();
std::uint16_t& zigzag_pitch_setting();

// Set by the edit frame while an edit is open: regeneration then leaves the stitch count and the needle
// position to the frame.
bool edit_frame_open();
void set_edit_frame_open(bool open);

// Clears the header words that describe a transform run (angle, direction, operation mode, centre) and
// the transform centre; run before every full rebuild and after every successful regeneration.
void reset_header_run_state();

} // namespace sc
