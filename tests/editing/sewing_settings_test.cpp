// The sewing settings of a shape: the offset width and multiple sewing of a section, the section and zigzag
// switches, and the back-tacks of a seam, each through its command after begin, as an export runs it.
#include "editing/sewing_settings.hpp"

#include "editing/command_frames.hpp"
#include "editing/edit_commands.hpp"
#include "frame/operation_frame.hpp"
#include "interface/buffer_snapshot.hpp"
#include "support/host_buffers.hpp"
#include "support/pattern.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace sc {
namespace {

using test::back_and_forth;
using test::corner;
using test::end_backtack;
using test::joined;
using test::multiple;
using test::offset;
using test::pattern;
using test::pitch;
using test::start_backtack;
using test::zigzag;

// Begins on the pattern and runs the command; a refused begin answers 0xFFFF.
template <class Command>
host_code run(pattern& p, Command command) {
    if (begin_operation(buffers_of(p)) != host_ok) return 0xFFFF;
    return command();
}

// The first trailer of the block buffer; the end stage has written the blocks in chain order.
sc_trailer_fields trailer_of(pattern& p) {
    for (int b = 1; b < p.block_count(); ++b)
        if (p.block_at(b).head == SC_BLOCK_CONTROL && p.block_at(b).code == SC_CONTROL_SHAPE_TRAILER)
            return p.block_at(b).body.trailer;
    ADD_FAILURE() << "no trailer in " << p.chain();
    return {};
}

// Where the needle stands after the last record.
vec end_of(pattern& p) {
    vec at;
    for (int n = 0; n < p.stitch_count(); ++n) {
        const auto c = p.stitch_at(n).code & SC_STITCH_CODE_MASK;
        if (c == SC_STITCH || c == SC_STITCH_FEED || c == SC_STITCH_FEED_END)
            at += vec{p.stitch_at(n).dx, p.stitch_at(n).dy};
    }
    return at;
}

TEST(SetOffset, TheFeedBehindTheSectionTakesUpTheShiftOfItsEnd) {
    // Width 10 on the right of travel puts the line at y = -10; 50 on side 2 puts it at y = 50. The end of
    // the section moves by (0, 60), which the feed behind it gives back: the second line still begins at
    // (200, -10).
    auto p = pattern{}.feed(50, 0).line(100, 0, pitch(25), offset(10)).feed(50, 0).line(50, 0, pitch(25)).end();
    ASSERT_EQ(p.sewn(), "feed 50,-10 | 4 x 25,0 | feed 50,0 | 2 x 25,0 | end");
    ASSERT_EQ(run(p, [] { return set_offset_command(3, 50, other_side); }), host_ok);
    EXPECT_EQ(p.chain(), "feed b t feed b end");
    EXPECT_EQ(p.sewn(), "feed 50,50 | 4 x 25,0 | feed 50,-60 | 2 x 25,0 | end");
    EXPECT_EQ(trailer_of(p).offset_width, -50);
    EXPECT_EQ(trailer_of(p).passes, 0);
}

TEST(SetOffset, AFeedLeftWithoutAMoveGoesAndWithoutAFeedTheRestMoves) {
    // The feed (0, 60) is exactly the shift given back: it is deleted, and the second line still starts at
    // (150, 50). With no feed behind the section, the end of the pattern moves with it by (0, 60).
    auto p = pattern{}.feed(50, 0).line(100, 0, pitch(25), offset(10)).feed(0, 60).line(50, 0, pitch(25)).end();
    ASSERT_EQ(run(p, [] { return set_offset_command(3, 50, other_side); }), host_ok);
    EXPECT_EQ(p.chain(), "feed b t b end");
    EXPECT_EQ(p.sewn(), "feed 50,50 | 6 x 25,0 | end");

    auto q = pattern{}.feed(50, 0).line(100, 0, pitch(25), offset(10)).line(50, 0, pitch(25)).end();
    const vec before = end_of(q);
    ASSERT_EQ(run(q, [] { return set_offset_command(3, 50, other_side); }), host_ok);
    EXPECT_EQ(q.chain(), "feed b t b end");
    EXPECT_EQ(end_of(q), before + (vec{0, 60}));
}

TEST(SetOffset, AMultipleSectionKeepsItsPassCount) {
    auto p = pattern{}.line(100, 0, pitch(25), multiple(3, 10)).end();
    ASSERT_EQ(run(p, [] { return set_offset_command(2, 20, 1); }), host_ok);
    EXPECT_EQ(trailer_of(p).offset_width, 20);
    EXPECT_EQ(trailer_of(p).passes, 3);
}

TEST(SetOffsetAndMultiple, ABlockThatIsNoTrailerOfThePatternIsRefusedAndNothingChanges) {
    // Block 1 is the feed, block 2 the line, 5 a free slot, 20000 beyond the buffer.
    for (const block_no b : {block_no{0}, block_no{1}, block_no{2}, block_no{5}, block_no{20000}}) {
        SCOPED_TRACE(b);
        auto p = pattern{}.feed(50, 0).line(100, 0, pitch(25), offset(10)).end();
        const auto before = test::snapshot_of(p);
        EXPECT_EQ(run(p, [b] { return set_offset_command(b, 50, 1); }), SC_RESULT_NO_OFFSET_SECTION);
        EXPECT_EQ(run(p, [b] { return set_multiple_command(b, 8, 0, 20, 1, 3); }), SC_RESULT_NO_MULTIPLE_SECTION);
        EXPECT_EQ(test::difference(before, test::snapshot_of(p)), "");
    }
}

TEST(SetMultiple, ChangesThePointsOfTheTrailersOwnShapeOnly) {
    // Blocks: 1 line, 2 function code 10 (whose byte 1 reads as section bits 0x08), 3-5 the polyline, 6 its
    // trailer. The polyline's points get mode 0x10 and the joined flag and keep their attributes; the code 10
    // and the line before it stay as they were.
    auto p = pattern{}
                 .line(50, 0, pitch(25))
                 .function(10)
                 .polyline({{50, 0}, {0, 50, corner}, {50, 0}}, pitch(25), multiple(2, 10))
                 .end();
    ASSERT_EQ(p.chain(), "b 10 f f f t end");
    ASSERT_EQ(run(p, [] { return set_multiple_command(6, SC_SECTION_BACK_AND_FORTH, SC_MOVE_JOINED, 20, 2, 3); }),
              host_ok);
    EXPECT_EQ(p.chain(), "b 10 f f f t end");
    EXPECT_EQ(p.block_at(1).code, 0);
    EXPECT_EQ(p.block_at(2).code, 10);
    EXPECT_EQ(p.block_at(3).code, 0x91);
    EXPECT_EQ(p.block_at(4).code, 0x92);
    EXPECT_EQ(p.block_at(5).code, 0x90);
    EXPECT_EQ(trailer_of(p).offset_width, -20);
    EXPECT_EQ(trailer_of(p).passes, 3);
}

// tdh_tjyarns's and tdhzigzag's header words.
struct section_words {
    int mode = 0; // word 15
    int width = 0, side = 1, passes = 0, joined_flag = 0;
};
void set_section_words(pattern& p, const section_words& w) {
    sc_pattern_header& h = p.header();
    h.operation_mode = static_cast<std::int16_t>(w.mode);
    h.offset_distance = static_cast<std::int16_t>(w.width);
    h.direction = static_cast<std::int16_t>(w.side);
    h.repeat_count = static_cast<std::int16_t>(w.passes);
    h.end_backtack_stroke = static_cast<std::int16_t>(w.joined_flag);
}

TEST(SetSection, SwitchesTheSectionOnOverAndOffAndSeesToTheTrailer) {
    struct row {
        const char* what;
        pattern p;
        section_words words;
        const char* chain;
        std::uint8_t point_byte1; // of the line, block 1
        std::int16_t width;
        std::uint8_t passes;
        std::uint8_t zigzag_width;
    };
    std::vector<row> rows;
    rows.push_back({"off with zigzag: the trailer stays, its section part zero",
                    pattern{}.line(100, 0, pitch(25), multiple(2, 10, joined), zigzag(0, 5, 25)).end(),
                    {0},
                    "b t end",
                    0x00,
                    0,
                    0,
                    5});
    rows.push_back({"off without zigzag: the trailer goes",
                    pattern{}.line(100, 0, pitch(25), multiple(2, 10)).end(),
                    {0},
                    "b end",
                    0x00,
                    0,
                    0,
                    0});
    rows.push_back({"offset on a plain shape: a new trailer with no pass count",
                    pattern{}.line(100, 0, pitch(25)).end(),
                    {SC_SECTION_OFFSET, 30, 1, 5},
                    "b t end",
                    0x18,
                    30,
                    0,
                    0});
    rows.push_back({"over: mode, joined flag, width on side 2 and passes",
                    pattern{}.line(100, 0, pitch(25), multiple(2, 10)).end(),
                    {SC_SECTION_BACK_AND_FORTH, 15, 2, 4, SC_MOVE_JOINED},
                    "b t end",
                    0x90,
                    -15,
                    4,
                    0});
    rows.push_back({"over to offset sewing: the pass count is left as it was",
                    pattern{}.line(100, 0, pitch(25), multiple(2, 10)).end(),
                    {SC_SECTION_OFFSET, 30, 1, 5},
                    "b t end",
                    0x18,
                    30,
                    2,
                    0});
    rows.push_back({"a zigzag shape switched on keeps its zigzag trailer",
                    pattern{}.line(100, 0, pitch(25), zigzag(0, 5, 25)).end(),
                    {SC_SECTION_MULTIPLE, 10, 1, 2},
                    "b t end",
                    0x08,
                    10,
                    2,
                    5});
    for (row& r : rows) {
        SCOPED_TRACE(r.what);
        set_section_words(r.p, r.words);
        ASSERT_EQ(run(r.p,
                      [] {
                          selected_block() = 1;
                          return set_section_command();
                      }),
                  host_ok);
        EXPECT_EQ(r.p.chain(), r.chain);
        EXPECT_EQ(r.p.block_at(1).code, r.point_byte1);
        if (r.p.chain() == std::string("b end")) continue;
        EXPECT_EQ(trailer_of(r.p).offset_width, r.width);
        EXPECT_EQ(trailer_of(r.p).passes, r.passes);
        EXPECT_EQ(trailer_of(r.p).zigzag_width, r.zigzag_width);
    }
}

TEST(SetSection, OffOnAShapeFollowedByNoTrailerTouchesOnlyItsPoints) {
    // A section shape whose trailer is missing: the block after it is the next shape's feed, which stays.
    auto p = pattern{}.line(100, 0, pitch(25)).feed(50, 0).line(50, 0, pitch(25)).end();
    p.block_at(1).code |= SC_SECTION_MULTIPLE;
    p.make();
    ASSERT_EQ(p.chain(), "b feed b end");
    set_section_words(p, {0});
    ASSERT_EQ(run(p,
                  [] {
                      selected_block() = 1;
                      return set_section_command();
                  }),
              host_ok);
    EXPECT_EQ(p.chain(), "b feed b end");
    EXPECT_EQ(p.block_at(1).code, 0);
    EXPECT_EQ(p.block_at(2).body.movement.dx, 50);
}

void set_zigzag_words(pattern& p, int on, int type, int width, int zigzag_pitch) {
    sc_pattern_header& h = p.header();
    h.range_length = static_cast<std::int16_t>(on); // word 5, which the export copies from word 15
    h.zigzag_type = static_cast<std::int16_t>(type);
    h.zigzag_width = static_cast<std::int16_t>(width);
    h.pitch = static_cast<std::int16_t>(zigzag_pitch);
}

TEST(SetZigzag, SwitchesTheZigzagOnOverAndOffAndSeesToTheTrailer) {
    struct row {
        const char* what;
        pattern p;
        int on;
        const char* chain;
        bool flag;
        std::uint8_t type, width, zigzag_pitch, passes;
    };
    std::vector<row> rows;
    rows.push_back({"on, with a section trailer: no new block, its zigzag part set",
                    pattern{}.line(100, 0, pitch(25), multiple(2, 10)).end(), 2, "b t end", true, 1, 8, 20, 2});
    rows.push_back({"on, on a plain shape: a new trailer", pattern{}.line(100, 0, pitch(25)).end(), 2, "b t end", true,
                    1, 8, 20, 0});
    rows.push_back(
        {"over", pattern{}.line(100, 0, pitch(25), zigzag(0, 5, 25)).end(), 2, "b t end", true, 1, 8, 20, 0});
    rows.push_back({"off, with a section: the trailer keeps it",
                    pattern{}.line(100, 0, pitch(25), zigzag(0, 5, 25), back_and_forth(2, 10)).end(), 0, "b t end",
                    false, 0, 0, 0, 2});
    rows.push_back({"off, without a section: the trailer goes",
                    pattern{}.line(100, 0, pitch(25), zigzag(0, 5, 25)).end(), 0, "b end", false, 0, 0, 0, 0});
    for (row& r : rows) {
        SCOPED_TRACE(r.what);
        set_zigzag_words(r.p, r.on, 1, 8, 20);
        ASSERT_EQ(run(r.p,
                      [] {
                          selected_block() = 1;
                          return set_zigzag_command();
                      }),
                  host_ok);
        EXPECT_EQ(r.p.chain(), r.chain);
        EXPECT_EQ((r.p.block_at(1).head & SC_BLOCK_ZIGZAG) != 0, r.flag);
        if (r.p.chain() == std::string("b end")) continue;
        const sc_trailer_fields t = trailer_of(r.p);
        EXPECT_EQ(t.zigzag_type, r.type);
        EXPECT_EQ(t.zigzag_width, r.width);
        EXPECT_EQ(t.zigzag_pitch, r.zigzag_pitch);
        EXPECT_EQ(t.passes, r.passes);
    }
}

TEST(SetZigzag, AFailureAfterPointsWereWrittenInPlaceLeavesThePatternAsItWas) {
    // Every slot is taken: the zigzag flag is written into the line, and then the new trailer finds no slot.
    // The line is one stitch, so that the 19997 codes and the end fit the stitch list.
    auto p = pattern{}.line(25, 0, pitch(25));
    while (p.next_block() < SC_BLOCK_CAPACITY - 1) p.function(25, 1, 1);
    p.end();
    ASSERT_EQ(p.result(), 0);
    set_zigzag_words(p, 2, 1, 8, 20);
    const auto before = test::snapshot_of(p);
    EXPECT_EQ(run(p,
                  [] {
                      selected_block() = 1;
                      return set_zigzag_command();
                  }),
              SC_RESULT_BLOCK_BUFFER_FULL);
    EXPECT_EQ(test::difference(before, test::snapshot_of(p)), "");
}

// tdhtomeni's header words: the seam and the new settings.
struct backtack_words {
    int mode;
    int first, last;
    int start_count = 0, start_stroke = 0, end_count = 0, end_stroke = 0, overlap_count = 0, overlap_stroke = 0;
};
void set_backtack_words(pattern& p, const backtack_words& w) {
    sc_pattern_header& h = p.header();
    h.operation_mode = static_cast<std::int16_t>(w.mode);
    h.range_start = static_cast<std::int16_t>(w.first);
    h.range_end = static_cast<std::int16_t>(w.last);
    h.start_backtack_count = static_cast<std::int16_t>(w.start_count);
    h.start_backtack_stroke = static_cast<std::int16_t>(w.start_stroke);
    h.end_backtack_count = static_cast<std::int16_t>(w.end_count);
    h.end_backtack_stroke = static_cast<std::int16_t>(w.end_stroke);
    h.overlap_count = static_cast<std::int16_t>(w.overlap_count);
    h.overlap_stroke = static_cast<std::int16_t>(w.overlap_stroke);
}

TEST(SetBacktacks, ReplacesTheSeamsBacktacksAndTheStitchesBehindKeepTheirPlace) {
    // The second line starts at (145, 0) throughout: 20 + 100 - 25 before, where the end back-tack sewed one
    // stitch back; without it the seam ends at (120, 0) and the feed behind it becomes (25, 0). Two strokes
    // over 3 stitches go forward and back, and end where the seam begins.
    struct row {
        const char* what;
        pattern p;
        backtack_words words;
        const char* chain;
        const char* sewn;
    };
    const auto with_end_backtack = [] {
        return pattern{}
            .feed(20, 0)
            .line(100, 0, pitch(25), end_backtack(2, 1))
            .feed(50, 0)
            .line(50, 0, pitch(25))
            .end();
    };
    std::vector<row> rows;
    rows.push_back({"mode 2 with no end count: a start back-tack in, the end back-tack out",
                    with_end_backtack(),
                    {2, 1, 4, 3, 4},
                    "feed < b feed b end",
                    "feed 20,0 | 3 x 25,0 | 3 x -25,0 | 4 x 25,0 | feed 25,0 | 2 x 25,0 | end"});
    rows.push_back({"mode 1 removes both",
                    pattern{}
                        .feed(20, 0)
                        .line(100, 0, pitch(25), start_backtack(4, 2), end_backtack(2, 1))
                        .feed(50, 0)
                        .line(50, 0, pitch(25))
                        .end(),
                    {1, 1, 8, 3, 4, 2, 2},
                    "feed b feed b end",
                    "feed 20,0 | 4 x 25,0 | feed 25,0 | 2 x 25,0 | end"});
    rows.push_back({"mode 2 with both: new start and end back-tacks",
                    with_end_backtack(),
                    {2, 1, 4, 3, 4, 2, 2},
                    "feed < b > feed b end",
                    "feed 20,0 | 3 x 25,0 | 3 x -25,0 | 4 x 25,0 | 2 x -25,0 | feed 75,0 | 2 x 25,0 | end"});
    // The pending value behind the end back-tack stays behind the end block that takes its place.
    rows.push_back({"mode 2 with a pending value behind the end back-tack",
                    pattern{}
                        .feed(20, 0)
                        .line(100, 0, pitch(25), end_backtack(2, 1))
                        .pending_value(7)
                        .feed(50, 0)
                        .line(50, 0, pitch(25))
                        .end(),
                    {2, 1, 4, 0, 0, 2, 2},
                    "feed b > v feed b end",
                    "feed 20,0 | 4 x 25,0 | 2 x -25,0 | feed 75,0 | 2 x 25,0 | end"});
    // A closed square: the end back-tack sewed one stitch back up to (20, 50), where the feed to the second
    // line began; the overlap sews the first two stitches again, to (120, 0).
    rows.push_back({"mode 3: the end back-tack gives way to an overlap",
                    pattern{}
                        .feed(20, 0)
                        .polyline({{100, 0}, {0, 100}, {-100, 0}, {0, -100}}, pitch(50), end_backtack(2, 1))
                        .feed(50, 0)
                        .line(50, 0, pitch(25))
                        .end(),
                    {3, 1, 8, 0, 0, 0, 0, 2, 2},
                    "feed f f f f & feed b end",
                    "feed 20,0 | 2 x 50,0 | 2 x 0,50 | 2 x -50,0 | 2 x 0,-50 | 2 x 50,0 | feed -50,50 | 2 x 25,0 | "
                    "end"});
    for (row& r : rows) {
        SCOPED_TRACE(r.what);
        set_backtack_words(r.p, r.words);
        ASSERT_EQ(run(r.p, set_backtacks_command), host_ok);
        EXPECT_EQ(r.p.chain(), r.chain);
        EXPECT_EQ(r.p.sewn(), r.sewn);
    }
}

TEST(SetBacktacks, AnOverlapThatCannotBeSewnLeavesThePatternAsItWas) {
    // An open line cannot be overlapped: the end back-tack, already taken out, comes back.
    auto p = pattern{}.feed(20, 0).line(100, 0, pitch(25), end_backtack(2, 1)).feed(50, 0).end();
    set_backtack_words(p, {3, 1, 4, 0, 0, 0, 0, 2, 2});
    const auto before = test::snapshot_of(p);
    EXPECT_EQ(run(p, set_backtacks_command), SC_RESULT_OVERLAP_NOT_ALLOWED);
    EXPECT_EQ(test::difference(before, test::snapshot_of(p)), "");
}

} // namespace
} // namespace sc
