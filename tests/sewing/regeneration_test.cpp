// Whole patterns through the rebuild export: what each kind of shape and sewing mode sews, and who owns it.
#include "sewing/regeneration.hpp"
#include "support/pattern.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace sc {
namespace {

using test::back_and_forth;
using test::end_backtack;
using test::joined;
using test::multiple;
using test::offset;
using test::overlap;
using test::pattern;
using test::pitch;
using test::start_backtack;
using test::zigzag;

// The sums of the moves of the stitches and feeds between code-2 records: one entry per stretch.
std::vector<vec> stretch_sums(pattern& p) {
    std::vector<vec> sums(1);
    for (int n = 0; n < p.stitch_count(); ++n) {
        const sc_stitch_record& r = p.stitch_at(n);
        const int code = r.code & SC_STITCH_CODE_MASK;
        if (code == 2) sums.emplace_back();
        if (code == SC_STITCH || code == SC_STITCH_FEED || code == SC_STITCH_FEED_END) sums.back() += vec{r.dx, r.dy};
    }
    return sums;
}

TEST(Regeneration, LinesFeedsAndFunctionCodes) {
    struct row {
        const char* what{};
        pattern p;
        const char* sewn{};
        const char* owners{};
    };
    row rows[] = {
        {"a line of 100 at pitch 30 gets 4 stitches of 25", pattern{}.line(100, 0, pitch(30)).end(), "4 x 25,0 | end",
         "4 x 0 | 1"},
        {"a feed is sewn in steps of at most 120, without a code 2, its last code 27",
         pattern{}.line(100, 0, pitch(50)).feed(500, 0).end(), "2 x 50,0 | 4 x feed+ 100,0 | feed 100,0 | end",
         "2 x 0 | 5 x 1 | 2"},
        {"function codes are written at once and owned by the block before them",
         pattern{}.line(100, 0, pitch(50)).function(25, 3, 7).function(29, 4).end(),
         "2 x 50,0 | code 25(3,7) | code 29(4) | end", "2 x 0 | 1 | 2 | 3"},
        {"a single stitch is one record", pattern{}.stitch(30, -40).end(), "30,-40 | end", "0 | 1"},
        {"a line of no length sews nothing", pattern{}.stitch(10, 0).line(0, 0, pitch(20)).end(), "10,0 | end",
         "0 | 2"},
        {"a pass count of 0 sews one pass", pattern{}.line(100, 0, pitch(25), multiple(0, 10)).end(), "4 x 25,0 | end",
         "4 x 0 | 1"},
    };
    for (row& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(r.p.sewn(), r.sewn);
        EXPECT_EQ(r.p.owners(), r.owners);
    }
}

TEST(Regeneration, MultipleLinesLieSideBySide) {
    // Passes 10 apart on the right of travel (the side (dy, -dx)): y = 0, -10, -20. Passes and
    // connections belong to the shape.
    struct row {
        const char* what{};
        pattern p;
        const char* sewn{};
        const char* owners{};
    };
    row rows[] = {
        {"one direction, joined by feeds", pattern{}.line(100, 0, pitch(25), multiple(3, 10)).end(),
         "4 x 25,0 | code 2 | feed -100,-10 | 4 x 25,0 | code 2 | feed -100,-10 | 4 x 25,0 | end", "16 x 0 | 1"},
        {"back and forth", pattern{}.line(100, 0, pitch(25), back_and_forth(3, 10)).end(),
         "4 x 25,0 | code 2 | feed 0,-10 | 4 x -25,0 | code 2 | feed 0,-10 | 4 x 25,0 | end", "16 x 0 | 1"},
        {"joined by stitches at the shape's pitch", pattern{}.line(100, 0, pitch(25), multiple(2, 10, joined)).end(),
         "4 x 25,0 | -25,-2 | -25,-3 | -25,-2 | -25,-3 | 4 x 25,0 | end", "12 x 0 | 1"},
    };
    for (row& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(r.p.sewn(), r.sewn);
        EXPECT_EQ(r.p.owners(), r.owners);
    }
}

TEST(Regeneration, OffsetLineFeedsToItsShiftedStart) {
    // The lead-in (0, -10) merges with the feed before it into one feed.
    auto p = pattern{}.feed(50, 0).line(100, 0, pitch(25), offset(10)).end();
    EXPECT_EQ(p.sewn(), "feed 50,-10 | 4 x 25,0 | end");
}

TEST(Regeneration, PolylineSegmentsAreOwnedByThePointBeforeThem) {
    // A zero first move sews nothing but is no failure.
    auto p = pattern{}.polyline({{0, 0}, {100, 0}, {0, 100}}, pitch(50)).function(2).end();
    EXPECT_EQ(p.sewn(), "2 x 50,0 | 2 x 0,50 | code 2 | end");
    EXPECT_EQ(p.owners(), "2 x 1 | 2 x 2 | 3 | 4");
}

TEST(Regeneration, OneSidedZigzagChangesSideWithEveryBackAndForthPass) {
    // Zigzag pitch 50 over a move of 100: two divisions, each out to the side point 10 away and back.
    auto p = pattern{}.polyline({{100, 0}}, pitch(20), zigzag(0, 10, 50), back_and_forth(2, 20)).end();
    EXPECT_EQ(p.sewn(), "25,-10 | 25,10 | 25,-10 | 25,10 | code 2 | feed 0,-20 | "
                        "-25,-10 | -25,10 | -25,-10 | -25,10 | end");
}

TEST(Regeneration, OverlapAfterAStartBacktackCopiesTheSeam) {
    // The start back-tack (1 stroke over 2 stitches) feeds forward and sews back; the overlap (mode 1, 2
    // stitches) repeats the square's own first two stitches, not the lead feed.
    auto p = pattern{}
                 .line(100, 0, pitch(50))
                 .polyline({{100, 0}, {0, 100}, {-100, 0}, {0, -100}}, pitch(50), start_backtack(2, 2), overlap(2, 2))
                 .end();
    EXPECT_EQ(p.sewn(), "2 x 50,0 | code 2 | feed 100,0 | 2 x -50,0 | 2 x 50,0 | 2 x 0,50 | 2 x -50,0 | "
                        "2 x 0,-50 | 2 x 50,0 | end");
    EXPECT_EQ(p.owners(), "2 x 0 | 2 x 1 | 2 x s1 | 2 x 1 | 2 x 3 | 2 x 4 | 2 x 5 | 2 x e5 | 6");
}

TEST(Regeneration, EndBacktackOnALine) {
    // Two strokes over 2 stitches: back, then forward again, ending where the seam ended.
    auto p = pattern{}.line(100, 0, pitch(25), end_backtack(4, 2)).end();
    EXPECT_EQ(p.sewn(), "4 x 25,0 | 2 x -25,0 | 2 x 25,0 | end");
    EXPECT_EQ(p.owners(), "4 x 0 | 4 x e0 | 1");
}

TEST(Regeneration, EveryShapeEndsWhereItsPointsSay) {
    // (100, 0) then (100, 100) offset 10 to the right: the start shifts to (0, -10) and the corner's mitre
    // (4, -10) makes the moves (104, 0) and (103, 103); a smooth middle point cuts the mitre to length 10,
    // (3, -9), giving (103, 1) and (104, 102). Either way the shifted path ends at (207, 93). The arc through
    // (0, 0), (100, 100), (200, 0) turns clockwise about (100, 0), so its right side is inward.
    struct row {
        const char* what{};
        pattern p;
        vec end;
    };
    row rows[] = {
        {"single stitch", pattern{}.stitch(30, -40).end(), {30, -40}},
        {"arc", pattern{}.arc({100, 100}, {100, -100}, pitch(10)).end(), {200, 0}},
        {"arc zigzag", pattern{}.arc({100, 100}, {100, -100}, pitch(10), zigzag(2, 6, 12)).end(), {200, 0}},
        {"circle", pattern{}.circle({100, 100}, {100, -100}, pitch(10)).end(), {0, 0}},
        {"smooth curve", pattern{}.smooth_curve({{100, 0}, {0, 100}}, pitch(20)).end(), {100, 100}},
        {"polyline zigzag", pattern{}.polyline({{100, 0}, {0, 100}}, pitch(20), zigzag(2, 10, 20)).end(), {100, 100}},
        {"even-pitch curve", pattern{}.even_curve({{100, 0}, {0, 100}}, pitch(20)).end(), {100, 100}},
        {"offset polyline", pattern{}.polyline({{100, 0}, {100, 100}}, pitch(20), offset(10)).end(), {207, 93}},
        {"offset even-pitch curve",
         pattern{}.even_curve({{100, 0}, {100, 100}}, pitch(20), offset(10)).end(),
         {207, 93}},
        {"offset smooth curve", pattern{}.smooth_curve({{100, 0}, {100, 100}}, pitch(20), offset(10)).end(), {207, 93}},
        {"offset arc", pattern{}.arc({100, 100}, {100, -100}, pitch(10), offset(10)).end(), {190, 0}},
        {"multiple circle: the second pass starts 10 inward",
         pattern{}.circle({100, 100}, {100, -100}, pitch(10), multiple(2, 10)).end(),
         {10, 0}},
    };
    for (row& r : rows) {
        SCOPED_TRACE(r.what);
        ASSERT_EQ(r.p.result(), 0);
        vec sum;
        for (const vec& part : stretch_sums(r.p)) sum += part;
        EXPECT_EQ(sum, r.end);
    }
}

TEST(Regeneration, MultipleArcPassesAreConcentric) {
    // Centre (100, 0), radius 100, clockwise; 10 to the right of travel is 10 inward: the second pass runs
    // from (10, 0) to (190, 0).
    auto p = pattern{}.arc({100, 100}, {100, -100}, pitch(10), multiple(2, 10)).end();
    ASSERT_EQ(p.result(), 0);
    const std::vector<vec> sums = stretch_sums(p);
    ASSERT_EQ(sums.size(), 2u);
    EXPECT_EQ(sums[0], (vec{200, 0}));
    EXPECT_EQ(sums[1], (vec{-190 + 180, 0}));
    EXPECT_EQ(p.stitch_at(32).code & SC_STITCH_CODE_MASK, 2); // the first pass has 32 stitches
}

TEST(Regeneration, NoShapeInheritsAnEarlierCircle) {
    // After a multiple arc about (100, 0), an arc through (0, 0), (50, 50), (100, 0) has its own centre
    // (50, 0) and radius 50: at pitch 10 its step angle is acos(0.98) = 0.2003, so 16 steps cover pi.
    auto p = pattern{}
                 .arc({100, 100}, {100, -100}, pitch(10), multiple(2, 10))
                 .feed(0, 50)
                 .arc({50, 50}, {50, -50}, pitch(10))
                 .end();
    ASSERT_EQ(p.result(), 0);
    int last_arc = 0;
    for (int n = p.stitch_count() - 2; n >= 0 && (p.stitch_at(n).code & SC_STITCH_CODE_MASK) == SC_STITCH; --n)
        ++last_arc;
    EXPECT_EQ(last_arc, 16);
}

TEST(Regeneration, RefusedShapes) {
    struct row {
        const char* what{};
        pattern p;
        int host_code{};
    };
    row rows[] = {
        {"pitch 0", pattern{}.line(100, 0, pitch(0)).end(), SC_RESULT_STITCH_TOO_SHORT},
        {"pitch above the longest stitch", pattern{}.line(100, 0, pitch(201)).end(), SC_RESULT_STITCH_TOO_LONG},
        {"a single stitch longer than 200", pattern{}.stitch(150, 150).end(), SC_RESULT_STITCH_TOO_LONG},
        {"an overlap on an arc", pattern{}.arc({100, 100}, {100, -100}, pitch(10), overlap(2, 2)).end(),
         SC_RESULT_OVERLAP_NOT_ALLOWED},
        {"an overlap on an open polyline", pattern{}.polyline({{100, 0}, {0, 100}}, pitch(20), overlap(2, 2)).end(),
         SC_RESULT_OVERLAP_NOT_ALLOWED},
    };
    for (row& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(r.p.result(), r.host_code);
    }
    // A circle may have one.
    EXPECT_EQ(pattern{}.circle({100, 100}, {100, -100}, pitch(10), overlap(2, 2)).end().result(), 0);
}

TEST(Regeneration, BrokenShapeChains) {
    // The second point of an arc must be its last.
    auto arc = pattern{}.arc({100, 100}, {100, -100}, pitch(10));
    arc.block_at(2).code |= 1;
    EXPECT_EQ(arc.end().result(), SC_RESULT_POINT_LIST_FULL);

    // Every point block repeats the first one's pitch.
    auto polyline = pattern{}.polyline({{100, 0}, {0, 100}}, pitch(20));
    polyline.block_at(2).body.movement.pitch = 21;
    EXPECT_EQ(polyline.end().result(), SC_RESULT_POINTS_DIFFER);

    // 300 point blocks fit the point list; 301 do not.
    for (const int points : {300, 301}) {
        test::shape s;
        s.kind = SC_KIND_POLYLINE;
        s.pitch = 10;
        s.moves.assign(static_cast<std::size_t>(points), test::move{10, 0});
        auto p = pattern{}.add(s).end();
        EXPECT_EQ(p.result(), points == 300 ? 0 : SC_RESULT_POINT_LIST_FULL) << points;
    }

    // A control block with an even byte 0 is broken, but like any function code it ends the group before
    // it: the single stitch in front is sewn first, and its own failure (length 212) is the one reported.
    sc_block_record broken{};
    broken.head = 0x02;
    broken.code = 0x05;
    EXPECT_EQ(pattern{}.stitch(150, 150).block(broken).end().result(), SC_RESULT_STITCH_TOO_LONG);
}

TEST(Regeneration, AZigzagFeedsTrailerSetsTheZigzagOfLaterShapesWithoutOne) {
    // The feed sews no zigzag, but its trailer's type and pitch are the last met when the zigzag line that
    // has no trailer of its own is sewn; its width is 0. So it sews as the line with a trailer {2, 0, 20}.
    auto p = pattern{}.feed(50, 0);
    p.block_at(p.next_block() - 1).head |= SC_BLOCK_ZIGZAG;
    sc_block_record trailer{};
    trailer.head = SC_BLOCK_CONTROL;
    trailer.code = SC_CONTROL_SHAPE_TRAILER;
    trailer.body.trailer.zigzag_type = 2;
    trailer.body.trailer.zigzag_width = 10;
    trailer.body.trailer.zigzag_pitch = 20;
    p.block(trailer).line(100, 0, pitch(25));
    p.block_at(p.next_block() - 1).head |= SC_BLOCK_ZIGZAG;
    p.end();
    const auto own = pattern{}.feed(50, 0).line(100, 0, pitch(25), zigzag(2, 0, 20)).end();
    ASSERT_EQ(own.result(), 0);
    EXPECT_EQ(p.sewn(), own.sewn());
}

TEST(Regeneration, EveryRebuildOfACallStartsTheInheritedZigzagFromTheHeader) {
    // The first line is a zigzag without a trailer of its own and before any trailer: it sews with header
    // words 12 and 6 (type t, pitch 10) and width 0, as the same line with a trailer {t, 0, 10} does. A call
    // whose stitch list does not end with code 31 rebuilds once more when it ends; the second line's trailer
    // {2, 10, 20}, met by the rebuild before, must not reach the first line there, and word 12 comes back as
    // the host set it.
    const auto lines = [](bool own_trailer, int between, int last, int type) {
        pattern p;
        p.feed(50, 0);
        if (own_trailer) {
            p.line(100, 0, pitch(25), zigzag(type, 0, 10));
        } else {
            p.line(100, 0, pitch(25));
            p.block_at(p.next_block() - 1).head |= SC_BLOCK_ZIGZAG;
        }
        if (between != 0) p.function(between);
        p.line(100, 0, pitch(25), zigzag(2, 10, 20)).function(last);
        p.header().pitch = 10;
        p.header().zigzag_type = static_cast<std::int16_t>(type);
        return p.make();
    };
    struct row {
        const char* what{};
        int between{}, last{}, type{};
    };
    const row rows[] = {
        {"a pattern ending with code 30", 0, 30, 0},
        {"a code 8, which ends the stitch list, before the second line", 8, SC_CODE_END_OF_PATTERN, 0},
        {"a centred type in word 12", 0, 30, 2},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        const pattern inherited = lines(false, r.between, r.last, r.type);
        const pattern own = lines(true, r.between, r.last, r.type);
        ASSERT_EQ(own.result(), 0);
        EXPECT_EQ(inherited.sewn(), own.sewn());
        EXPECT_EQ(inherited.header().zigzag_type, r.type);
    }
}

TEST(RescaleStitchPitch, KeepsTheStitchCountOfAScaledMove) {
    struct row {
        vec move;
        std::int16_t sx{}, sy{}, pitch{};
        std::int16_t expected{}; // the new pitch, or the failure
    };
    const row rows[] = {
        {{100, 0}, 1000, 1000, 1, 1},
        {{100, 0}, 1000, 1000, 201, err_stitch_too_long},
        {{100, 0}, 500, 500, 3, 2},                    // 1.5 rounds away from zero
        {{100, 0}, 500, 500, 2, err_stitch_too_short}, // a new pitch of 1
        {{0, 100}, 1000, 2000, 50, 100},
        {{0, 0}, 500, 500, 3, 3}, // a zero move keeps its pitch
    };
    for (const row& r : rows) {
        const auto got = rescale_stitch_pitch(r.move, r.sx, r.sy, r.pitch);
        EXPECT_EQ(got ? *got : got.code(), r.expected) << r.sx << " " << r.pitch;
    }
}

TEST(ScalePoint, ScalesAboutTheCentre) {
    EXPECT_EQ(*scale_point({100, 0}, 2000, 1000, {0, 0}), (vec{200, 0}));
    EXPECT_EQ(*scale_point({100, 100}, 500, 500, {100, 0}), (vec{100, 50}));
    EXPECT_EQ(*scale_point({-3, 0}, 500, 1000, {0, 0}), (vec{-2, 0})); // -1.5 rounds away from zero
    EXPECT_EQ(scale_point({20000, 0}, 2000, 1000, {0, 0}).code(), err_coordinate_overflow);
}

} // namespace
} // namespace sc
