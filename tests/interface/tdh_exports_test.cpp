// The tdh sewing settings, rotation and mirror images as a host calls them: every refusal answers its code
// with the pattern as the call's rebuild made it, and each export's main road changes what it should.
#include "interface/buffer_snapshot.hpp"
#include "support/pattern.hpp"

#include <stitchcalc/stitchcalc.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

namespace sc {
namespace {

using test::offset;
using test::pattern;
using test::pitch;

using export_fn = std::uint16_t SC_CALL(sc_stitch_record*, sc_correspondence_record*, sc_block_record*, sc_point*,
                                        sc_pattern_header*);

// Blocks 1 feed, 2 line, 3 trailer (offset 10), 4 end; records 0 feed 50,0 | 1-4 stitches | 5 end.
pattern offset_line() { return pattern{}.feed(50, 0).line(100, 0, pitch(25), offset(10)).end(); }
// Records 0 feed 50,0 | 1 single stitch | 2-5 stitches 25,0 | 6 end.
pattern single_then_line() { return pattern{}.feed(50, 0).stitch(10, 0).line(100, 0, pitch(25)).end(); }

using setting = std::function<void(sc_pattern_header&)>;

// One refused call: `set` writes the host's settings into the header of a fresh pattern, then `fn`
// must answer `answer`. `fn` also decides which pattern the row runs on, so a row for another
// export that needs an offset or multiple section has to be added to that choice in the loop too.
struct refusal {
    const char* what;
    export_fn* fn;
    setting set;
    std::uint16_t answer;
};

// `trailer` is a block number, not a record number: in offset_line() the section's trailer is
// block 3. Two passes is the default, so a row about another setting is not refused for its pass
// count.
setting section(int trailer, int distance, int passes = 2) {
    return [=](sc_pattern_header& h) {
        h.section_block = static_cast<std::int16_t>(trailer);
        h.offset_distance = static_cast<std::int16_t>(distance);
        h.repeat_count = static_cast<std::int16_t>(passes);
    };
}
// Cursor and range start get the same record. `more` runs last, so its values win over the ones
// written here. The capture copies `more` although it comes in by reference; a reference kept
// instead would dangle, since the rows pass temporaries.
setting at_cursor(
    int cursor, int mode, const setting& more = [](sc_pattern_header&) {}) {
    return [=](sc_pattern_header& h) {
        h.cursor = static_cast<std::int16_t>(cursor);
        h.range_start = static_cast<std::int16_t>(cursor);
        h.operation_mode = static_cast<std::int16_t>(mode);
        more(h);
    };
}
// Writes the same two fields as section() but no block number, for tdh_tjyarns, which is given its
// shape through the cursor.
setting passes_of(int distance, int passes) {
    return [=](sc_pattern_header& h) {
        h.offset_distance = static_cast<std::int16_t>(distance);
        h.repeat_count = static_cast<std::int16_t>(passes);
    };
}
// The zigzag's pitch travels in the header's general `pitch` field; tdhzigzag moves it into the
// trailer's `zigzag_pitch`.
setting zigzag_of(int width, int zigzag_pitch) {
    return [=](sc_pattern_header& h) {
        h.zigzag_width = static_cast<std::int16_t>(width);
        h.pitch = static_cast<std::int16_t>(zigzag_pitch);
    };
}
// Sets the three counts only. The stroke codes keep what the header holds, so a test that depends
// on them writes them itself.
setting counts(int start, int end, int overlap) {
    return [=](sc_pattern_header& h) {
        h.start_backtack_count = static_cast<std::int16_t>(start);
        h.end_backtack_count = static_cast<std::int16_t>(end);
        h.overlap_count = static_cast<std::int16_t>(overlap);
    };
}
// Tenths of a degree: 900 is a quarter turn, and 1800, a half turn, is the largest angle not
// refused, 1801 being the first above it.
setting angle_of(int tenths) {
    return [tenths](sc_pattern_header& h) { h.angle = static_cast<std::int16_t>(tenths); };
}
setting mode_of(int mode) {
    return [mode](sc_pattern_header& h) { h.operation_mode = static_cast<std::int16_t>(mode); };
}

// Some rows hold two bad values to pin the order of the checks: a zigzag 191 wide with pitch 1 is
// both too wide and too short in pitch, and the lower bound answers. The tomeni row in mode 3 has
// a start count of -1 beside an overlap of 100, yet answers for the overlap, so the start count is
// not refused in that mode.
TEST(TdhExports, RefusalsLeaveThePatternAsTheCallFoundIt) {
    const refusal rows[] = {
        {"offset: a negative distance", tdhoffset, section(3, -1), SC_RESULT_BELOW_MINIMUM},
        {"offset: a distance above 200", tdhoffset, section(3, 201), SC_RESULT_ABOVE_MAXIMUM},
        {"offset: a block that is no trailer", tdhoffset, section(2, 20), SC_RESULT_NO_OFFSET_SECTION},
        {"offset: a block beyond the buffer", tdhoffset, section(-1, 20), SC_RESULT_NO_OFFSET_SECTION},
        {"tajyu: a negative distance", tdh_tajyu, section(3, -1, 1), SC_RESULT_BELOW_MINIMUM},
        {"tajyu: one pass", tdh_tajyu, section(3, 10, 1), SC_RESULT_BELOW_MINIMUM},
        {"tajyu: ten passes", tdh_tajyu, section(3, 10, 10), SC_RESULT_ABOVE_MAXIMUM},
        {"tajyu: a block that is no trailer", tdh_tajyu, section(1, 10), SC_RESULT_NO_MULTIPLE_SECTION},
        {"tjyarns: a negative cursor", tdh_tjyarns, at_cursor(-1, 0), SC_RESULT_OUTSIDE_PATTERN},
        {"tjyarns: a cursor at the count", tdh_tjyarns, at_cursor(7, 0), SC_RESULT_OUTSIDE_PATTERN},
        {"tjyarns: a cursor on a feed", tdh_tjyarns, at_cursor(0, 0), SC_RESULT_NOT_A_STITCH},
        {"tjyarns: a single stitch", tdh_tjyarns, at_cursor(1, 0), SC_RESULT_SINGLE_STITCH_SHAPE},
        {"tjyarns: a negative distance", tdh_tjyarns, at_cursor(3, 8, passes_of(-1, 2)), SC_RESULT_BELOW_MINIMUM},
        {"tjyarns: ten passes", tdh_tjyarns, at_cursor(3, 8, passes_of(10, 10)), SC_RESULT_ABOVE_MAXIMUM},
        {"zigzag: a cursor on the end code", tdhzigzag, at_cursor(6, 2), SC_RESULT_NOT_A_STITCH},
        {"zigzag: a single stitch", tdhzigzag, at_cursor(1, 2, zigzag_of(10, 20)), SC_RESULT_SINGLE_STITCH_SHAPE},
        {"zigzag: lower bounds first", tdhzigzag, at_cursor(3, 2, zigzag_of(191, 1)), SC_RESULT_BELOW_MINIMUM},
        {"zigzag: too wide", tdhzigzag, at_cursor(3, 2, zigzag_of(191, 20)), SC_RESULT_ABOVE_MAXIMUM},
        {"zigzag: a pitch too long", tdhzigzag, at_cursor(3, 2, zigzag_of(10, 101)), SC_RESULT_ABOVE_MAXIMUM},
        {"tomeni: a negative cursor", tdhtomeni, at_cursor(-1, 2), SC_RESULT_OUTSIDE_PATTERN},
        {"tomeni: a cursor on a feed", tdhtomeni, at_cursor(0, 2), SC_RESULT_NOT_A_STITCH},
        {"tomeni: a negative start count", tdhtomeni, at_cursor(3, 2, counts(-1, 0, 0)), SC_RESULT_BELOW_MINIMUM},
        {"tomeni: an end count above 99", tdhtomeni, at_cursor(3, 2, counts(0, 100, 0)), SC_RESULT_ABOVE_MAXIMUM},
        {"tomeni: an overlap above 99", tdhtomeni, at_cursor(3, 3, counts(-1, 0, 100)), SC_RESULT_ABOVE_MAXIMUM},
        {"rotate: no angle", tdhrotate, angle_of(0), SC_RESULT_BELOW_MINIMUM},
        {"rotate: beyond a half turn", tdhrotate, angle_of(1801), SC_RESULT_ABOVE_MAXIMUM},
        {"tainno: no mirror mode", tdhtainno, mode_of(9), SC_RESULT_FAILED},
    };
    for (const refusal& r : rows) {
        // These two exports look for a trailer, so they need a pattern that has one. The others
        // work from the cursor or the whole pattern; in single_then_line() record 0 is a feed, 1 a
        // single stitch, 3 lies in the line, 6 is the end and 7 is the count.
        const bool on_section = r.fn == tdhoffset || r.fn == tdh_tajyu;
        pattern p = on_section ? offset_line() : single_then_line();
        // Taken before the row's settings go in, so the comparison covers what the call did to the
        // pattern, not the header fields the row itself wrote.
        const test::buffer_snapshot before = test::snapshot_of(p);
        r.set(p.header());
        EXPECT_EQ(p.call(r.fn), r.answer) << r.what;
        EXPECT_EQ(test::difference(before, test::snapshot_of(p)), "") << r.what;
    }
}

// The section already has a trailer of width 10. The width must be replaced in that block, with no
// second trailer added, so the chain stays as it was.
TEST(TdhExports, OffsetWidthGoesIntoTheTrailer) {
    pattern p = offset_line();
    section(3, 20)(p.header());
    p.header().direction = 0;
    ASSERT_EQ(p.call(tdhoffset), SC_RESULT_OK);
    EXPECT_EQ(p.chain(), "feed b t end");
    EXPECT_EQ(p.block_at(3).body.trailer.offset_width, 20);
}

// Record 3 is the second stitch of the line, which is block 3 and has no trailer yet. Both exports
// must find the shape from that record and insert a trailer behind it as block 4, leaving the
// single stitch in block 2 alone.
TEST(TdhExports, SectionAndZigzagOfTheShapeAtTheCursor) {
    pattern multiple = single_then_line();
    at_cursor(3, SC_SECTION_MULTIPLE, passes_of(10, 3))(multiple.header());
    ASSERT_EQ(multiple.call(tdh_tjyarns), SC_RESULT_OK);
    EXPECT_EQ(multiple.chain(), "feed a b t end");
    EXPECT_EQ(multiple.block_at(3).code & SC_MOVE_SECTION_MASK, SC_SECTION_MULTIPLE);
    EXPECT_EQ(multiple.block_at(4).body.trailer.passes, 3);

    // A zigzag is stored in two places that must agree: a flag in the head of the shape's block,
    // and width and pitch in its trailer.
    pattern zigzag = single_then_line();
    at_cursor(3, 2, zigzag_of(10, 20))(zigzag.header());
    ASSERT_EQ(zigzag.call(tdhzigzag), SC_RESULT_OK);
    EXPECT_EQ(zigzag.header().range_length, 2);
    EXPECT_EQ(zigzag.chain(), "feed a b t end");
    EXPECT_NE(zigzag.block_at(3).head & SC_BLOCK_ZIGZAG, 0);
    EXPECT_EQ(zigzag.block_at(4).body.trailer.zigzag_width, 10);
    EXPECT_EQ(zigzag.block_at(4).body.trailer.zigzag_pitch, 20);
}

TEST(TdhExports, BacktacksOfTheSeamAtTheCursor) {
    // A start back-tack of one stroke over 3 stitches; the end back-tack and the overlap have no count, so
    // their stroke codes are cleared whatever the mode.
    pattern p = pattern{}.feed(50, 0).line(100, 0, pitch(25)).end();
    at_cursor(2, 2, counts(3, 0, 0))(p.header());
    // All three strokes start out non-zero, so the zeros expected below for the end back-tack and
    // the overlap can only come from the call.
    p.header().start_backtack_stroke = 2;
    p.header().end_backtack_stroke = 4;
    p.header().overlap_stroke = 6;
    ASSERT_EQ(p.call(tdhtomeni), SC_RESULT_OK);
    EXPECT_EQ(p.chain(), "feed < b end");
    // The host gave record 2; the call reports the whole seam around it, from the line's first
    // stitch, 1, to its last, 4, as numbered before the call.
    EXPECT_EQ(p.header().range_start, 1);
    EXPECT_EQ(p.header().range_end, 4);
    EXPECT_EQ(p.header().end_backtack_stroke, 0);
    EXPECT_EQ(p.header().overlap_stroke, 0);
}

TEST(TdhExports, RotateKeepsTheLeadInAndTheHostsTurn) {
    pattern p = pattern{}.feed(50, 0).line(100, 0, pitch(25)).end();
    angle_of(900)(p.header());
    p.header().direction = 0;
    // The centre is where the feed ends, the line's first needle point. That point stays put under
    // the turn, so the feed remains 50,0 while each stitch 25,0 becomes 0,25.
    p.header().centre_x = 50;
    ASSERT_EQ(p.call(tdhrotate), SC_RESULT_OK);
    EXPECT_EQ(p.sewn(), "feed 50,0 | 4 x 0,25 | end");
    // Angle and direction must read as the host set them, so that it can repeat the call without
    // writing them again.
    EXPECT_EQ(p.header().angle, 900);
    EXPECT_EQ(p.header().direction, 0);

    // Clockwise (direction 1) the stitches turn the other way, and the direction reads 1 again.
    pattern clockwise = pattern{}.feed(50, 0).line(100, 0, pitch(25)).end();
    angle_of(900)(clockwise.header());
    clockwise.header().direction = 1;
    clockwise.header().centre_x = 50;
    ASSERT_EQ(clockwise.call(tdhrotate), SC_RESULT_OK);
    EXPECT_EQ(clockwise.sewn(), "feed 50,0 | 4 x 0,-25 | end");
    EXPECT_EQ(clockwise.header().angle, 900);
    EXPECT_EQ(clockwise.header().direction, 1);
}

TEST(TdhExports, MirrorImageAndCopies) {
    // Records 0 feed 50,0 | 1-5 stitches 20,10 | 6 end.
    const auto slope = [] { return pattern{}.feed(50, 0).line(100, 50, pitch(25)).end(); };
    // The line (100, 50) is about 112 long, so pitch 25 gives five stitches of 20,10. With both
    // parts non-zero, the signs show which axis was mirrored: mode 10 negates x, in the feed as
    // well.
    pattern image = slope();
    mode_of(10)(image.header());
    ASSERT_EQ(image.call(tdhtainno), SC_RESULT_OK);
    EXPECT_EQ(image.sewn(), "feed -50,0 | 5 x -20,10 | end");

    // Mode 15 sewn backward: the copy runs back from the pattern end through the shapes and the lead-in,
    // mirrored twice, so it repeats their moves unchanged (a forward copy would sew -20,-10); sewing stops
    // before the feed.
    pattern backward = slope();
    mode_of(15)(backward.header());
    ASSERT_EQ(backward.call(tdhtainno), SC_RESULT_OK);
    EXPECT_EQ(backward.sewn(), "feed 50,0 | 10 x 20,10 | code 2 | feed 50,0 | end");

    // `word_15` goes into the header's operation mode; `mirrored` is the run the copy must sew.
    // Mode 11 negates y, 12 negates both and 0 negates x.
    struct copy {
        int word_15;
        const char* mirrored;
    };
    for (const copy c : {copy{11, "5 x 20,-10"}, copy{12, "5 x -20,-10"}, copy{0, "5 x -20,10"}}) {
        pattern p = slope();
        mode_of(c.word_15)(p.header());
        ASSERT_EQ(p.call(tdhtaiari), SC_RESULT_OK) << c.word_15;
        const std::string sewn = p.sewn();
        // Searching backward from position 0 can match only at the very start, so this checks that
        // the original shape still comes first and unchanged.
        EXPECT_EQ(sewn.rfind("feed 50,0 | 5 x 20,10 | ", 0), 0U) << sewn;
        // The copy's run may stand anywhere, so the moves that lead to it are not pinned. The
        // three expected runs differ in their signs, and none is contained in another or in the
        // original's run.
        EXPECT_NE(sewn.find(c.mirrored), std::string::npos) << sewn;
    }
}

} // namespace
} // namespace sc
