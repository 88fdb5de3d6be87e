// The tkx range edits, joins and transforms as a host calls them: every refusal answers its code with the
// pattern as the call's rebuild made it, and each export's main road sews what it should and reports what
// it should.
#include "interface/buffer_snapshot.hpp"
#include "support/pattern.hpp"

#include <stitchcalc/stitchcalc.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

namespace sc {
namespace {

using test::pattern;
using test::pitch;

using export_fn = std::uint16_t SC_CALL(sc_stitch_record*, sc_correspondence_record*, sc_block_record*, sc_point*,
                                        sc_pattern_header*);

// Records 0 feed 50,0 | 1-4 stitches 25,0 | 5 end; stitch_count 6.
pattern line() { return pattern{}.feed(50, 0).line(100, 0, pitch(25)).end(); }

std::uint16_t SC_CALL replace_without_blocks(sc_stitch_record* s, sc_correspondence_record* o, sc_block_record* b,
                                             sc_point* p, sc_pattern_header* h) {
    return tkx_kukan_mod(s, o, b, p, h, nullptr);
}

using setting = std::function<void(sc_pattern_header&, pattern&)>;

setting range(int start, int end) {
    return [start, end](sc_pattern_header& h, pattern&) {
        h.range_start = static_cast<std::int16_t>(start);
        h.range_end = static_cast<std::int16_t>(end);
    };
}
setting deleting(int start, int count) {
    return [start, count](sc_pattern_header& h, pattern&) {
        h.range_start = static_cast<std::int16_t>(start);
        h.range_length = static_cast<std::int16_t>(count);
    };
}
setting move_of(int start, int end, int dx, int dy) {
    return [=](sc_pattern_header& h, pattern& p) {
        range(start, end)(h, p);
        p.point_at(1) = {static_cast<std::int16_t>(dx), static_cast<std::int16_t>(dy)};
    };
}
setting line_pitch(int start, int end, int value) {
    return [=](sc_pattern_header& h, pattern& p) {
        range(start, end)(h, p);
        h.pitch = static_cast<std::int16_t>(value);
    };
}
setting angle_of(int tenths) {
    return [tenths](sc_pattern_header& h, pattern&) { h.angle = static_cast<std::int16_t>(tenths); };
}
setting factors(int sx, int sy) {
    return [sx, sy](sc_pattern_header& h, pattern&) {
        h.scale_x = static_cast<std::int16_t>(sx);
        h.scale_y = static_cast<std::int16_t>(sy);
    };
}

struct refusal {
    const char* what;
    export_fn* fn;
    setting set;
    std::uint16_t answer;
};

TEST(TkxExports, RefusalsLeaveThePatternAsTheCallFoundIt) {
    const refusal rows[] = {
        {"1stadd: a negative start", tkx_1stadd, move_of(-1, 0, 10, 0), SC_RESULT_OUTSIDE_PATTERN},
        {"1stadd: a start at the count", tkx_1stadd, move_of(6, 0, 10, 0), SC_RESULT_OUTSIDE_PATTERN},
        {"1stadd: a zero move wins over the start", tkx_1stadd, move_of(6, 0, 0, 0), SC_RESULT_ZERO_MOVE},
        {"stdel: a negative start", tkx_stdel, deleting(-1, 1), SC_RESULT_OUTSIDE_PATTERN},
        {"stdel: a start at the count", tkx_stdel, deleting(6, 1), SC_RESULT_OUTSIDE_PATTERN},
        {"stdel: one stitch more than follow", tkx_stdel, deleting(1, 6), SC_RESULT_ABOVE_MAXIMUM},
        {"stdel: no stitch", tkx_stdel, deleting(1, 0), SC_RESULT_BELOW_MINIMUM},
        {"kukan_mod: a negative start", replace_without_blocks, range(-1, 2), SC_RESULT_OUTSIDE_PATTERN},
        {"kukan_mod: an end beyond the count", replace_without_blocks, range(1, 7), SC_RESULT_OUTSIDE_PATTERN},
        {"kukan_mod: an empty range", replace_without_blocks, range(2, 2), SC_RESULT_RANGE_REVERSED},
        {"direcchng: an empty range", tkx_direcchng, range(2, 2), SC_RESULT_RANGE_REVERSED},
        {"direcchng: a negative start", tkx_direcchng, range(-1, 2), SC_RESULT_OUTSIDE_PATTERN},
        {"direcchng: an end beyond the count", tkx_direcchng, range(1, 7), SC_RESULT_OUTSIDE_PATTERN},
        {"linetypechng: a reversed range", tkx_linetypechng, line_pitch(3, 2, 20), SC_RESULT_RANGE_REVERSED},
        {"linetypechng: a negative start", tkx_linetypechng, line_pitch(-1, 2, 20), SC_RESULT_OUTSIDE_PATTERN},
        {"linetypechng: a pitch too long", tkx_linetypechng, line_pitch(1, 3, 201), SC_RESULT_ABOVE_MAXIMUM},
        {"linetypechng: a pitch of 0", tkx_linetypechng, line_pitch(1, 3, 0), SC_RESULT_BELOW_MINIMUM},
        {"maetunagi: a negative start", tkx_maetunagi, move_of(-1, 0, 10, 0), SC_RESULT_OUTSIDE_PATTERN},
        {"maetunagi: a start beyond the count", tkx_maetunagi, move_of(7, 0, 10, 0), SC_RESULT_OUTSIDE_PATTERN},
        {"maetunagi: a zero move does nothing", tkx_maetunagi, move_of(1, 0, 0, 0), SC_RESULT_OK},
        {"usrtunagi: a negative end", tkx_usrtunagi, move_of(0, -1, 10, 0), SC_RESULT_OUTSIDE_PATTERN},
        {"usrtunagi: an end beyond the count", tkx_usrtunagi, move_of(0, 7, 10, 0), SC_RESULT_OUTSIDE_PATTERN},
        {"usrtunagi: a zero move does nothing", tkx_usrtunagi, move_of(0, 3, 0, 0), SC_RESULT_OK},
        {"rotate: no angle", tkx_rotate, angle_of(0), SC_RESULT_BELOW_MINIMUM},
        {"rotate: beyond a half turn", tkx_rotate, angle_of(1801), SC_RESULT_ABOVE_MAXIMUM},
        {"expcnt: lower bounds first", tkx_expcnt, factors(99, 20000), SC_RESULT_BELOW_MINIMUM},
        {"expcnt: a factor too large", tkx_expcnt, factors(1000, 10001), SC_RESULT_ABOVE_MAXIMUM},
        {"exppitch: lower bounds first", tkx_exppitch, factors(20000, 99), SC_RESULT_BELOW_MINIMUM},
        {"exppitch: a factor too large", tkx_exppitch, factors(10001, 1000), SC_RESULT_ABOVE_MAXIMUM},
    };
    for (const refusal& r : rows) {
        pattern p = line();
        const test::buffer_snapshot before = test::snapshot_of(p);
        r.set(p.header(), p);
        EXPECT_EQ(p.call(r.fn), r.answer) << r.what;
        EXPECT_EQ(test::difference(before, test::snapshot_of(p)), "") << r.what;
    }
}

TEST(TkxExports, AddOneStitchInFrontOfTheRangeStart) {
    pattern p = line();
    move_of(3, 0, 10, 0)(p.header(), p);
    p.header().parameter_42 = 1;
    ASSERT_EQ(p.call(tkx_1stadd), SC_RESULT_OK);
    EXPECT_EQ(p.sewn(), "feed 50,0 | 2 x 25,0 | 10,0 | 2 x 25,0 | end");
    EXPECT_EQ(p.header().cursor, 3);
}

TEST(TkxExports, AddOneStitchMovesAStartOnAFunctionCode) {
    // Records 0 feed | 1-2 stitches | 3 code 5 | 4 code 7 | 5-6 stitches | 7 end.
    const auto two_codes = [] {
        return pattern{}.feed(50, 0).line(50, 0, pitch(25)).function(5).function(7).line(50, 0, pitch(25)).end();
    };
    // Without a feed before to take the move off, the stitch goes in front of the next stitch.
    pattern after = two_codes();
    move_of(4, 0, 10, 0)(after.header(), after);
    after.header().parameter_42 = 1;
    ASSERT_EQ(after.call(tkx_1stadd), SC_RESULT_OK);
    EXPECT_EQ(after.header().range_start, 5);
    EXPECT_EQ(after.header().cursor, 5);
    EXPECT_EQ(after.sewn(), "feed 50,0 | 2 x 25,0 | code 5 | code 7 | 10,0 | 2 x 25,0 | end");

    // With one, it goes right behind the stitch that the start follows, and the host's move is negated.
    pattern before = two_codes();
    move_of(4, 0, 10, 0)(before.header(), before);
    before.header().parameter_42 = 1;
    before.header().parameter_39 = 1;
    ASSERT_EQ(before.call(tkx_1stadd), SC_RESULT_OK);
    EXPECT_EQ(before.header().range_start, 3);
    EXPECT_EQ(before.header().cursor, 3);
    EXPECT_EQ(before.sewn(), "feed 60,0 | 2 x 25,0 | -10,0 | code 5 | code 7 | 2 x 25,0 | end");
}

TEST(TkxExports, AddOneStitchWithNoMoveBeforeTheStartAddsNothing) {
    // Records 0 code 5 | 1 feed | 2-3 stitches | 4 end. From a start on the code 5 a feed follows but no
    // stitch or feed comes before it: the start goes to 0, nothing is added, and the move is still negated.
    pattern p = pattern{}.function(5).feed(50, 0).line(50, 0, pitch(25)).end();
    const test::buffer_snapshot before = test::snapshot_of(p);
    move_of(0, 0, 10, 0)(p.header(), p);
    p.header().parameter_42 = 1;
    p.header().parameter_39 = 1;
    ASSERT_EQ(p.call(tkx_1stadd), SC_RESULT_OK);
    EXPECT_EQ(test::difference(before, test::snapshot_of(p)), "");
    EXPECT_EQ(p.header().range_start, 0);
    EXPECT_EQ(p.point_at(1).x, -10);
    EXPECT_EQ(p.point_at(1).y, 0);
}

TEST(TkxExports, DeleteStitchesUpToTheEnd) {
    // Records 0 feed | 1-4 stitches 25,0 | 5-6 stitches 0,25 | 7 end: three records follow stitch 5.
    pattern p = pattern{}.feed(50, 0).line(100, 0, pitch(25)).line(0, 50, pitch(25)).end();
    deleting(5, 3)(p.header(), p);
    ASSERT_EQ(p.call(tkx_stdel), SC_RESULT_OK);
    EXPECT_EQ(p.sewn(), "feed 50,0 | 4 x 25,0 | end");
}

TEST(TkxExports, ReplaceARangeByTheHostsBlocks) {
    pattern p = line();
    sc_block_record blocks[2]{};
    blocks[1].head = SC_BLOCK_MOVEMENT | SC_BLOCK_STITCH | SC_KIND_LINE;
    blocks[1].body.movement.pitch = 10;
    blocks[1].body.movement.dx = 50;
    range(1, 3)(p.header(), p);
    p.header().point_count = 2;
    ASSERT_EQ(p.call(tkx_kukan_mod, static_cast<const sc_block_record*>(blocks)), SC_RESULT_OK);
    EXPECT_EQ(p.sewn(), "feed 50,0 | 5 x 10,0 | 2 x 25,0 | end");

    // An end block from the host would cut the pattern off at the next call.
    pattern refused = line();
    const test::buffer_snapshot before = test::snapshot_of(refused);
    blocks[1] = {};
    blocks[1].head = SC_BLOCK_CONTROL;
    blocks[1].code = SC_CODE_END_OF_PATTERN;
    range(1, 3)(refused.header(), refused);
    refused.header().point_count = 2;
    EXPECT_EQ(refused.call(tkx_kukan_mod, static_cast<const sc_block_record*>(blocks)), SC_RESULT_FAILED);
    EXPECT_EQ(test::difference(before, test::snapshot_of(refused)), "");
}

TEST(TkxExports, ReverseARangeBetweenTwoFeeds) {
    // Three stitches (10, 0), (10, 0), (0, 10) between a feed (50, 0) and a feed (0, 40): the feed before now
    // leads to the range's end, the stitches come back, and the feed after leaves from the range's start to
    // where it ended before.
    pattern p =
        pattern{}.feed(50, 0).stitch(10, 0).stitch(10, 0).stitch(0, 10).feed(0, 40).line(50, 0, pitch(25)).end();
    range(1, 4)(p.header(), p);
    ASSERT_EQ(p.call(tkx_direcchng), SC_RESULT_OK);
    EXPECT_EQ(p.sewn(), "feed 70,10 | 0,-10 | 2 x -10,0 | code 2 | feed 20,50 | 2 x 25,0 | end");
}

TEST(TkxExports, ChangeTheLineTypeOfARange) {
    pattern p = line();
    line_pitch(1, 4, 20)(p.header(), p);
    p.header().parameter_42 = SC_KIND_LINE;
    ASSERT_EQ(p.call(tkx_linetypechng), SC_RESULT_OK);
    EXPECT_EQ(p.sewn(), "feed 50,0 | 5 x 20,0 | end");
}

TEST(TkxExports, ALineTypeChangeThatCutsARunAnswersTheWarning) {
    // 302 stitches that turn at every point make a polyline of more points than one shape may hold.
    pattern p;
    p.feed(50, 0);
    for (int k = 0; k < 302; ++k) p.stitch(10, k % 2 == 0 ? 5 : -5);
    p.end();
    line_pitch(1, 302, 20)(p.header(), p);
    p.header().parameter_42 = SC_KIND_POLYLINE;
    EXPECT_EQ(p.call(tkx_linetypechng), SC_RESULT_LINE_TYPE_WARNING);
    EXPECT_EQ(p.stitch_count(), 304);
}

TEST(TkxExports, JoinsMergeIntoTheFeedBeforeOrAddOneAfter) {
    pattern before = line();
    move_of(1, 0, -40, 0)(before.header(), before);
    ASSERT_EQ(before.call(tkx_maetunagi), SC_RESULT_OK);
    EXPECT_EQ(before.sewn(), "feed 10,0 | 4 x 25,0 | end");
    EXPECT_EQ(before.header().cursor, 1);

    // At the pattern end after a feed, a feed goes in front of the end block.
    pattern after = pattern{}.feed(50, 0).line(50, 0, pitch(25)).feed(30, 0).end();
    const int count = after.stitch_count();
    move_of(0, count, 20, 0)(after.header(), after);
    ASSERT_EQ(after.call(tkx_usrtunagi), SC_RESULT_OK);
    EXPECT_EQ(after.sewn(), "feed 50,0 | 2 x 25,0 | feed 30,0 | feed 20,0 | end");
}

TEST(TkxExports, ReturnEndMakeBuildsTheWayBackOnlyInMode0) {
    // The pattern ends at its origin mark's place: mode 0 leads back to the mark, any other mode does not.
    const auto marked = [] { return pattern{}.feed(50, 0).function(6).line(50, 0, pitch(25)).end(); };
    pattern back = marked();
    ASSERT_EQ(back.call(tkx_returnend_make, std::uint16_t{0}), SC_RESULT_OK);
    EXPECT_EQ(back.sewn(), "feed 50,0 | code 6 | 2 x 25,0 | code 2 | feed -50,0 | end");

    pattern kept = marked();
    const std::string sewn = kept.sewn();
    ASSERT_EQ(kept.call(tkx_returnend_make, std::uint16_t{1}), SC_RESULT_OK);
    EXPECT_EQ(kept.sewn(), sewn);
}

TEST(TkxExports, RotateReportsWhereTheStartAndTheEndWent) {
    // A quarter turn about (10, 0): the start (0, 0) goes to (10, -10), the end (150, 0) to (10, 140).
    pattern p = line();
    angle_of(900)(p.header(), p);
    p.header().direction = 0;
    p.header().centre_x = 10;
    ASSERT_EQ(p.call(tkx_rotate), SC_RESULT_OK);
    EXPECT_EQ(p.sewn(), "feed 0,50 | 4 x 0,25 | end");
    EXPECT_EQ(p.point_at(1).x, 10);
    EXPECT_EQ(p.point_at(1).y, -10);
    EXPECT_EQ(p.point_at(2).x, -140);
    EXPECT_EQ(p.point_at(2).y, 140);
}

TEST(TkxExports, ScaleKeepsTheStitchCountOrThePitch) {
    // Twice as wide about (10, 0): the start goes to (-10, 0) and the end moves by 150, so pair 2 = (140, 0).
    const auto scaled = [](export_fn* fn) {
        pattern p = line();
        factors(2000, 1000)(p.header(), p);
        p.header().centre_x = 10;
        p.header().range_start = 1;
        p.header().cursor = 3;
        EXPECT_EQ(p.call(fn), SC_RESULT_OK);
        EXPECT_EQ(p.point_at(1).x, -10);
        EXPECT_EQ(p.point_at(1).y, 0);
        EXPECT_EQ(p.point_at(2).x, 140);
        EXPECT_EQ(p.point_at(2).y, 0);
        return p;
    };
    pattern by_count = scaled(tkx_expcnt);
    EXPECT_EQ(by_count.sewn(), "feed 100,0 | 4 x 50,0 | end");
    EXPECT_EQ(by_count.header().cursor, 1);
    pattern by_pitch = scaled(tkx_exppitch);
    EXPECT_EQ(by_pitch.sewn(), "feed 100,0 | 8 x 25,0 | end");
    EXPECT_EQ(by_pitch.header().cursor, 3);
}

TEST(TkxExports, AnEndMoveOutside16BitsIsReportedUnmappedAndUndone) {
    // The end (30050, 0) turned by a half turn about (0, 0) moves by -60100: rather than wrapped, the move is
    // refused with -38, and the turned pattern does not stay behind the failure: blocks, stitches and both
    // points are as the call found them.
    pattern p;
    for (int k = 0; k < 250; ++k) p.feed(120, 0);
    p.line(50, 0, pitch(25)).end();
    const test::buffer_snapshot before = test::snapshot_of(p);
    angle_of(1800)(p.header(), p);
    p.point_at(1) = {7, 7};
    p.point_at(2) = {7, 7};
    EXPECT_EQ(p.call(tkx_rotate), static_cast<std::uint16_t>(-38));
    EXPECT_EQ(test::difference(before, test::snapshot_of(p)), "");
    EXPECT_EQ(p.point_at(1).x, 7);
    EXPECT_EQ(p.point_at(1).y, 7);
    EXPECT_EQ(p.point_at(2).x, 7);
    EXPECT_EQ(p.point_at(2).y, 7);
    EXPECT_EQ(p.header().angle, 1800);

    // The same pattern turns by a quarter turn: its end goes to (0, 30050), a move of (-30050, 30050).
    p.header().angle = 900;
    ASSERT_EQ(p.call(tkx_rotate), SC_RESULT_OK);
    EXPECT_EQ(p.point_at(2).x, -30050);
    EXPECT_EQ(p.point_at(2).y, 30050);
}

} // namespace
} // namespace sc
