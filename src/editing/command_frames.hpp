// The command frames of the cursor, range and attribute exports, and the checks those exports run at the
// cursor before their frame. A frame wraps one edit operation: it saves the pattern, prepares the header
// words the operation reads, runs it, and then either puts the pattern back or finishes the command (the
// cursor moved, the point list reset). The end stage runs inside the same rollback, so that an export that
// fails anywhere after its checks hands back the pattern as begin rebuilt it:
//
//     export checks -> save pattern -> preparation -> operation -> success steps -> end stage
//                          ^                               | failure                 | failure
//                          +------ restore <---------------+-------------------------+
//
// Every family of command frames runs its members through run_with_rollback.
#pragma once

#include "frame/operation_frame.hpp"
#include "frame/result_map.hpp"
#include "frame/rollback.hpp"
#include "store/host.hpp"
#include "store/result.hpp"

#include <array>
#include <cstdint>

namespace sc {

// The commands of the cursor (tdm), range (tbm) and attribute exports: one frame member each.
enum class edit_command : std::uint8_t {
    add_stitch,            // tdm1stadd
    move_stitch_keep_next, // tdm1stkot
    move_stitch,           // tdm1stmov
    duplicate_stitch,      // tdmsamadd
    delete_to_end,         // tdmsitdel
    delete_code,           // tdmcdedel
    insert_code,           // tdmcdeadd
    set_value_block,       // tdmdzdata
    set_length_to_end,     // tdmalllen, tdmnstlen
    set_speed_to_end,      // tdmallspd, tdmnstspd
    set_length,            // tdmnstlen
    set_speed,             // tdmnstspd
    move_sewing_start,     // tdmnuistt
    range_to_zigzag,       // tbmblmzig
    range_to_line,         // tbmblmp_p
    range_to_arc,          // tbmblmarc
    range_to_polyline,     // tbmblmbat
    range_to_smooth_curve, // tbmblmspl
    range_to_feed,         // tbmblmfed
    move_range,            // tbmblimov
    move_range_with_lines, // tbmblikot
    set_digital_tension,   // tkx_DigitalTensionMod
    set_pf_height,         // tkx_PFHeightMod
    set_pf_power,          // tkx_PFPowerMod
    set_pf_stroke,         // tkx_PFStrokeMod
    set_lomlom,            // tkx_LomlomMod
};

// Runs the command's frame and then the end stage, after begin_operation and the export's own checks, and
// answers the host code. On any failure, of the preparation, the operation or the end stage, the block
// buffer, the link table, the stitch list, the correspondence table, header words 0 and 1 and the needle
// position are as they were when it was called; so are the cursor and the point list that a successful
// command would have moved or reset. Header words that the preparation wrote (word 13 := cursor, word 8 :=
// the code to insert) stay written.
[[nodiscard]] host_code run_editing_export(edit_command c);

// The header and the point list as a command's operation left them, before its success steps.
class command_outputs {
  public:
    command_outputs();
    void restore() const;

  private:
    pattern_header header_;
    std::array<point, point_capacity> points_{};
};

// The frame scheme that every family shares. `run` is the preparation and the operation: it answers 0, a
// host code, or a negative internal code. `undo` puts back what the pattern rollback does not cover (a
// static the member changed); `commit` is the member's success steps, which may turn the result into a
// failure. The end stage follows a success; a failure of commit or of the end stage undoes commit's header
// and point-list writes too. Answers the host code.
template <class Run, class Undo, class Commit>
[[nodiscard]] host_code run_with_rollback(Run run, Undo undo, Commit commit) {
    save_whole_pattern();
    std::int16_t s = run();
    if (s != ok) {
        undo();
        restore_whole_pattern();
        return map_error_code(s);
    }
    const command_outputs before;
    s = commit();
    const host_code ended = s == ok ? end_operation(ok) : map_error_code(s);
    if (ended != host_ok) {
        before.restore();
        undo();
        restore_whole_pattern();
    }
    return ended;
}

// The longest move in front of a record that is no stitch: a feed given by a new stitch's move or by a move of
// its needle point. In front of a stitch the limit is the maximum stitch length.
inline constexpr int feed_move_limit = 200;

// A stitch number handed from one step of a command to the next: after a range move, the stitch that the
// frame makes the new cursor.
std::uint16_t& selected_block();

// The cursor checks. Each answers 0, a host code, or the read error of the record at the cursor. A
// negative cursor, and one beyond the stitch list, is refused before any record is read, with the check's
// own code.
//
// 127 when the cursor (word 3) is negative or above the stitch count.
[[nodiscard]] std::int16_t check_cursor_in_pattern();
// 0 and word 13 := cursor when the record at the cursor is a stitch or a feed; else 125.
[[nodiscard]] std::int16_t check_cursor_on_stitch_or_feed();
// Word 13 := cursor; 0 when a stitch or feed record comes before the cursor, else 126.
[[nodiscard]] std::int16_t check_stitch_or_feed_before_cursor();
// 127 for a cursor outside 0 .. count - 1; 128 when the record there is a stitch or a feed; else 0.
[[nodiscard]] std::int16_t check_cursor_on_code();
// 0 and word 5 := 0 when the record at the cursor is a stitch (code 1); else 124.
[[nodiscard]] std::int16_t check_cursor_on_stitch();
// Checks move_vector for a new stitch in front of a record of code byte `code_byte`: 123 for (0, 0), 59 when
// its length, truncated, is above the limit (the maximum stitch length before a stitch, 200 before a
// feed). On success the point list holds the start point and the vector in pair 1, word 4 = 1, and
// move_vector is (0, 0).
[[nodiscard]] std::int16_t check_and_record_move_vector(std::uint8_t code_byte);

} // namespace sc
