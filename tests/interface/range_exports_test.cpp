// The range conversions and moves as a host calls them: every refusal answers its code with the pattern as
// the call found it, and each export's main road sews what it should.
#include "interface/buffer_snapshot.hpp"
#include "support/pattern.hpp"

#include <stitchcalc/stitchcalc.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace sc {
namespace {

using test::pattern;
using test::pitch;

using export_fn = std::uint16_t SC_CALL(sc_stitch_record*, sc_correspondence_record*, sc_block_record*, sc_point*,
                                        sc_pattern_header*);

// Records 0 feed 50,0 | 1-4 stitches 25,0 | 5 end; stitch_count 6.
pattern line() { return pattern{}.feed(50, 0).line(100, 0, pitch(25)).end(); }

// The host's header for a range: stitches start .. end - 1, pitch 20, zigzag width 10, and `points` points
// entered, each (10, 5).
void ask(pattern& p, std::int16_t start, std::int16_t end, std::int16_t points = 1) {
    sc_pattern_header& h = p.header();
    h.range_start = start;
    h.range_end = end;
    h.pitch = 20;
    h.zigzag_width = 10;
    h.point_count = points;
    // The host's points start at index 1. Index 0 is the place of the start point and is not
    // touched here.
    for (int k = 1; k <= points; ++k) p.point_at(k) = {10, 5};
}

struct refusal {
    const char* what;
    export_fn* fn;
    std::int16_t start, end;
    // Runs after ask, so it only needs to change the words in which the row differs from the
    // common request.
    std::function<void(sc_pattern_header&, pattern&)> set;
    std::uint16_t answer;
};

// For rows where the range itself is what gets refused and the settings of ask can stay.
void as_asked(sc_pattern_header& /*header*/, pattern& /*p*/) {}

// The value is taken as int and narrowed inside, so the rows can pass plain numbers. It is
// captured by copy, because the returned function runs long after this call has ended.
std::function<void(sc_pattern_header&, pattern&)> pitch_of(int v) {
    return [v](sc_pattern_header& h, pattern&) { h.pitch = static_cast<std::int16_t>(v); };
}

std::function<void(sc_pattern_header&, pattern&)> zigzag_of(int width, int p) {
    return [width, p](sc_pattern_header& h, pattern&) {
        h.zigzag_width = static_cast<std::int16_t>(width);
        h.pitch = static_cast<std::int16_t>(p);
    };
}

// Points 1 .. 2 entered, the second (0, 0).
void second_point_zero(sc_pattern_header& h, pattern& p) {
    // The count has to be raised along with the point: ask enters one point by default, and a zero
    // point behind the count would not belong to the request.
    h.point_count = 2;
    p.point_at(2) = {0, 0};
}

void zero_move(sc_pattern_header& /*header*/, pattern& p) { p.point_at(1) = {0, 0}; }

// The end of a range is exclusive. On the six records of line(), 1 to 6 takes in the end code at
// 5, while 1 to 7 passes the count, and an export may answer the two differently.
TEST(RangeExports, RefusalsLeaveThePatternAsTheCallFoundIt) {
    // The rows also fix the order of the checks. A zigzag with width 191 and pitch 1 breaks an
    // upper and a lower bound and answers the lower one. Start 0 is a feed, which zigzag and curve
    // refuse, while feeds and moves get past it and fail on a later check.
    const refusal rows[] = {
        {"zigzag: a width below 2", tbmblmzig, 1, 3, zigzag_of(1, 20), SC_RESULT_BELOW_MINIMUM},
        {"zigzag: a pitch below 2", tbmblmzig, 1, 3, zigzag_of(10, 1), SC_RESULT_BELOW_MINIMUM},
        {"zigzag: both lower bounds come first", tbmblmzig, 1, 3, zigzag_of(191, 1), SC_RESULT_BELOW_MINIMUM},
        {"zigzag: a width above 190", tbmblmzig, 1, 3, zigzag_of(191, 20), SC_RESULT_ABOVE_MAXIMUM},
        {"zigzag: a pitch above 100", tbmblmzig, 1, 3, zigzag_of(10, 101), SC_RESULT_ABOVE_MAXIMUM},
        {"zigzag: a feed at the start", tbmblmzig, 0, 3, as_asked, SC_RESULT_NOT_A_STITCH},
        {"zigzag: a negative start", tbmblmzig, -1, 3, as_asked, SC_RESULT_NOT_A_STITCH},
        {"zigzag: a start at the count", tbmblmzig, 6, 7, as_asked, SC_RESULT_NOT_A_STITCH},
        {"zigzag: an empty range", tbmblmzig, 2, 2, as_asked, SC_RESULT_RANGE_REVERSED},
        {"zigzag: a negative end", tbmblmzig, 2, -1, as_asked, SC_RESULT_RANGE_REVERSED},
        {"zigzag: a range that ends on the end code", tbmblmzig, 1, 6, as_asked, SC_RESULT_NOT_A_STITCH},
        {"zigzag: an end beyond the count", tbmblmzig, 1, 7, as_asked, SC_RESULT_NOT_A_STITCH},
        {"curve: the raised count above 301", tbmblmspl, 1, 3,
         [](sc_pattern_header& h, pattern&) { h.point_count = 301; }, SC_RESULT_POINT_LIST_FULL},
        {"curve: a pitch below 1", tbmblmspl, 1, 3, pitch_of(0), SC_RESULT_STITCH_TOO_SHORT},
        {"curve: a pitch above 200", tbmblmspl, 1, 3, pitch_of(201), SC_RESULT_STITCH_TOO_LONG},
        {"curve: a feed at the start", tbmblmspl, 0, 3, as_asked, SC_RESULT_NOT_A_STITCH},
        {"curve: a zero point", tbmblmspl, 1, 3, second_point_zero, SC_RESULT_ZERO_MOVE},
        {"polyline: a zero point", tbmblmbat, 1, 3, second_point_zero, SC_RESULT_ZERO_MOVE},
        {"polyline: an empty range", tbmblmbat, 3, 3, as_asked, SC_RESULT_RANGE_REVERSED},
        {"arc: a pitch below 1", tbmblmarc, 1, 3, pitch_of(0), SC_RESULT_STITCH_TOO_SHORT},
        {"arc: a range that ends on the end code", tbmblmarc, 1, 6, as_asked, SC_RESULT_NOT_A_STITCH},
        {"arc: a zero pass point", tbmblmarc, 1, 3, zero_move, SC_RESULT_ZERO_MOVE},
        {"line: a pitch above 200", tbmblmp_p, 1, 3, pitch_of(201), SC_RESULT_STITCH_TOO_LONG},
        {"line: a negative start", tbmblmp_p, -4, 3, as_asked, SC_RESULT_NOT_A_STITCH},
        {"feeds: a negative start", tbmblmfed, -1, 3, as_asked, SC_RESULT_OUTSIDE_PATTERN},
        {"feeds: a start at the count", tbmblmfed, 6, 7, as_asked, SC_RESULT_OUTSIDE_PATTERN},
        {"feeds: an empty range", tbmblmfed, 2, 2, as_asked, SC_RESULT_RANGE_REVERSED},
        {"feeds: an end beyond the count", tbmblmfed, 2, 7, as_asked, SC_RESULT_OUTSIDE_PATTERN},
        {"feeds: a zero point", tbmblmfed, 0, 3, second_point_zero, SC_RESULT_ZERO_MOVE},
        {"move: the end code at the start", tbmblimov, 5, 6, as_asked, SC_RESULT_NOT_A_MOVE},
        {"move: a negative start", tbmblimov, -1, 3, as_asked, SC_RESULT_NOT_A_MOVE},
        {"move: a start beyond the count", tbmblimov, 7, 8, as_asked, SC_RESULT_NOT_A_MOVE},
        {"move: an empty range", tbmblimov, 2, 2, as_asked, SC_RESULT_RANGE_REVERSED},
        {"move: a range that ends on the end code", tbmblimov, 1, 6, as_asked, SC_RESULT_NO_MOVE_BEFORE},
        {"move: an end beyond the count", tbmblimov, 1, 8, as_asked, SC_RESULT_NO_MOVE_BEFORE},
        {"move: a pitch below 1", tbmblimov, 0, 3, pitch_of(0), SC_RESULT_STITCH_TOO_SHORT},
        {"move: a zero move", tbmblimov, 0, 3, zero_move, SC_RESULT_ZERO_MOVE},
        {"move with lines: a range that ends on the end code", tbmblikot, 1, 6, as_asked, SC_RESULT_NO_MOVE_BEFORE},
        {"move with lines: a zero move", tbmblikot, 1, 3, zero_move, SC_RESULT_ZERO_MOVE},
    };
    for (const refusal& r : rows) {
        SCOPED_TRACE(r.what);
        // Each row gets a fresh pattern, so nothing an earlier call wrote can reach the next one.
        auto p = line();
        ask(p, r.start, r.end);
        r.set(p.header(), p);
        // The cursor is set to the range start even by calls that are refused, also for a start
        // such as -4. The value 99 is no row's start, so it shows whether the call got as far as
        // setting it.
        p.header().cursor = 99;
        // Taken after the host's words and points are in place, so a difference can only come from
        // the call. The cursor is not part of the snapshot, which is why it is checked separately.
        const test::buffer_snapshot before = test::snapshot_of(p);
        EXPECT_EQ(p.call(r.fn), r.answer);
        EXPECT_EQ(test::difference(before, test::snapshot_of(p)), "");
        // A full point list is refused before the cursor is set.
        EXPECT_EQ(p.header().cursor, r.answer == SC_RESULT_POINT_LIST_FULL ? 99 : r.start);
    }
}

// A host that repeats a refused call must set point_count again, because the raised value stays in
// the header: 4 points become 5 although the feeds are refused for their start. The arc and the
// move overwrite the count with 1.
TEST(RangeExports, ThePointCountIsWrittenBeforeTheChecksThatFollowIt) {
    struct row {
        const char* what;
        export_fn* fn;
        std::int16_t points_given;
        std::int16_t start;
        std::uint16_t answer;
        std::int16_t points_after;
    };
    // The count 32767 is refused although the word stored is -32768. A check on the wrapped word
    // would see a number far below 301 and let it through, so the limit has to be tested on the
    // value before it is narrowed.
    const row rows[] = {
        {"300 points are raised to 301 and go on to the next check", tbmblmspl, 300, 0, SC_RESULT_NOT_A_STITCH, 301},
        {"301 points are raised to 302 and refused", tbmblmbat, 301, 1, SC_RESULT_POINT_LIST_FULL, 302},
        {"the largest count is refused, its raised value wrapped in 16 bits", tbmblmspl, 32767, 1,
         SC_RESULT_POINT_LIST_FULL, -32768},
        {"feeds raise the count too", tbmblmfed, 4, -1, SC_RESULT_OUTSIDE_PATTERN, 5},
        {"the arc counts one point whatever the host gave", tbmblmarc, 7, 1, SC_RESULT_ZERO_MOVE, 1},
        {"the move counts one point whatever the host gave", tbmblimov, 7, 1, SC_RESULT_ZERO_MOVE, 1},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        auto p = line();
        ask(p, r.start, 3);
        // The count is written directly and not passed to ask, which would enter a point for each
        // count and run past the point list at 32767.
        p.header().point_count = r.points_given;
        // The zero point is what stops the arc and the move, and it shows that their count was
        // written before this check. The other rows are refused earlier, by the list limit or by
        // their start.
        p.point_at(1) = {0, 0};
        EXPECT_EQ(p.call(r.fn), r.answer);
        EXPECT_EQ(p.header().point_count, r.points_after);
    }
}

struct conversion {
    const char* what;
    export_fn* fn;
    std::int16_t start, end;
    std::function<void(sc_pattern_header&, pattern&)> set;
    // Null where the row does not spell out the stitches, as for the arc and the curves; the block
    // chain is still checked.
    const char* sewn;
    const char* chain;
    std::int16_t cursor;
};

// The points the host entered for a new shape: point_count counts them without the start point.
std::function<void(sc_pattern_header&, pattern&)> points_of(const std::vector<sc_point>& given) {
    // The points are captured by copy, since the lists in the rows are temporaries that are gone
    // when the function runs. An empty list gives a count of 0, which leaves the new shape with
    // its end point alone.
    return [given](sc_pattern_header& h, pattern& p) {
        h.point_count = static_cast<std::int16_t>(given.size());
        int k = 1;
        for (const sc_point& q : given) p.point_at(k++) = q;
    };
}

std::function<void(sc_pattern_header&, pattern&)> move_of(std::int16_t dx, std::int16_t dy, int pitch_value = 20) {
    // The pitch is set along with the move, so a row can choose one at which the slanted stitches
    // beside the range stay whole.
    return [dx, dy, pitch_value](sc_pattern_header& h, pattern& p) {
        h.pitch = static_cast<std::int16_t>(pitch_value);
        p.point_at(1) = {dx, dy};
    };
}

// The net move of the range is kept. At pitch 50 the line of 100 takes two stitches, and at the
// default 20 it takes five. A move by (0, 10) turns the stitch before the range into (25, 10) and
// the one after it into (25, -10), so the pattern ends where it did; with lines, two extra
// stitches carry the 10 instead.
TEST(RangeExports, EachConversionAndMoveSewsWhatItShould) {
    // On the line: records 0 feed 50,0 | 1-4 stitches 25,0 | 5 end. The host's pitch is 20 unless set.
    const conversion rows[] = {
        {"the whole line at pitch 50", tbmblmp_p, 1, 5, pitch_of(50), "feed 50,0 | 2 x 50,0 | end", "feed b end", 1},
        {"an arc through (50, 30)", tbmblmarc, 1, 5, move_of(50, 30), nullptr, "feed c c end", 1},
        {"a polyline through (50, 30)", tbmblmbat, 1, 5, points_of({{50, 30}}), nullptr, "feed f f end", 1},
        {"a polyline without points: its end point alone", tbmblmbat, 1, 5, points_of({}), "feed 50,0 | 5 x 20,0 | end",
         "feed f end", 1},
        {"a smooth curve through (50, 30)", tbmblmspl, 1, 5, points_of({{50, 30}}), nullptr, "feed e e end", 1},
        // Inside a seam the feeds stop the sewing first.
        {"stitches 2 and 3 become a feed", tbmblmfed, 2, 4, points_of({}),
         "feed 50,0 | 25,0 | code 2 | feed 50,0 | 25,0 | end", "feed b 2 feed b end", 2},
        // The stitch before the range takes the move, the one after gives it back; the pitch of 25 sews each
        // in one stitch. The cursor ends on the first stitch of the shape before the range.
        {"stitches 2 and 3 move up by 10", tbmblimov, 2, 4, move_of(0, 10, 25),
         "feed 50,0 | 25,10 | 2 x 25,0 | 25,-10 | end", "feed b b b end", 1},
        {"stitches 2 and 3 move up by 10 with lines", tbmblikot, 2, 4, move_of(0, 10),
         "feed 50,0 | 25,0 | 0,10 | 2 x 25,0 | 0,-10 | 25,0 | end", "feed b b b b b end", 1},
    };
    for (const conversion& r : rows) {
        SCOPED_TRACE(r.what);
        auto p = line();
        // The order matters: ask writes the default pitch, count and points, and the row's own
        // settings then replace them. The other way round they would be lost.
        ask(p, r.start, r.end);
        r.set(p.header(), p);
        EXPECT_EQ(p.call(r.fn), 0);
        if (r.sewn != nullptr) {
            EXPECT_EQ(p.sewn(), r.sewn);
        }
        // The chain shows how the edit cut up the blocks, which the stitches alone do not: moving
        // stitches 2 and 3 splits the one line into three lines, or into five when lines are
        // added.
        EXPECT_EQ(p.chain(), r.chain);
        EXPECT_EQ(p.header().cursor, r.cursor);
        // The pattern as the edit left it is one the next call accepts and sews the same.
        const std::string sewn = p.sewn();
        p.make();
        EXPECT_EQ(p.sewn(), sewn);
    }
}

// The host enters only the pass point. The end point is worked out from the range's net move of
// (100, 0): 100 - 50 = 50 and 0 - 30 = -30, so the two moves of the arc add up to the old end.
TEST(RangeExports, TheNewShapesEndWhereTheRangeEnded) {
    // The arc's pass point is point 1, its end point the rest of the range's (100, 0); the zigzag line is
    // one block with the zigzag flag and its trailer.
    auto arc = line();
    ask(arc, 1, 5);
    arc.point_at(1) = {50, 30};
    // Both asserts have to hold before single blocks are read, because blocks 2 and 3 are the
    // arc's points only if the chain is as expected.
    ASSERT_EQ(arc.call(tbmblmarc), 0);
    ASSERT_EQ(arc.chain(), "feed c c end");
    EXPECT_EQ(arc.block_at(2).body.movement.dx, 50);
    EXPECT_EQ(arc.block_at(2).body.movement.dy, 30);
    // The attribute bits tell the two points apart: 1 on the pass point and 0 on the end point.
    EXPECT_EQ(arc.block_at(2).code & SC_MOVE_ATTRIBUTE_MASK, 1);
    EXPECT_EQ(arc.block_at(3).body.movement.dx, 50);
    EXPECT_EQ(arc.block_at(3).body.movement.dy, -30);
    EXPECT_EQ(arc.block_at(3).code & SC_MOVE_ATTRIBUTE_MASK, 0);

    auto zig = line();
    ask(zig, 1, 5);
    // ask does not set the type, so it is given here. The trailer must then hold this 1 together
    // with the width 10 and the pitch 20 from ask.
    zig.header().zigzag_type = 1;
    ASSERT_EQ(zig.call(tbmblmzig), 0);
    ASSERT_EQ(zig.chain(), "feed b t end");
    EXPECT_EQ(zig.block_at(2).head, 0xCA);
    EXPECT_EQ(zig.block_at(2).body.movement.dx, 100);
    EXPECT_EQ(zig.block_at(3).body.trailer.zigzag_type, 1);
    EXPECT_EQ(zig.block_at(3).body.trailer.zigzag_width, 10);
    EXPECT_EQ(zig.block_at(3).body.trailer.zigzag_pitch, 20);
}

TEST(RangeExports, ARangeThatGoesNowhereIsNoLineAndChangesNothing) {
    // Records 0 feed | 1-4 stitches 25,0 | 5-8 stitches -25,0 | 9 end.
    for (export_fn* fn : {tbmblmp_p, tbmblmzig}) {
        // The range 1 to 9 takes in eight stitches that pass every range check, but their moves
        // add up to 4 * 25 - 4 * 25 = 0, which leaves a line no direction.
        auto p = pattern{}.feed(50, 0).line(100, 0, pitch(25)).line(-100, 0, pitch(25)).end();
        ask(p, 1, 9);
        // The settings and the range are valid here, so the refusal comes from the net move of the
        // range; the pattern must be untouched all the same.
        const test::buffer_snapshot before = test::snapshot_of(p);
        EXPECT_EQ(p.call(fn), SC_RESULT_FAILED);
        EXPECT_EQ(test::difference(before, test::snapshot_of(p)), "");
    }
}

} // namespace
} // namespace sc
