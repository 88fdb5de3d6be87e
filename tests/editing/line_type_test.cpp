// Changing the line type of a stitch range: merging runs, the chain rule of point shapes and its warning, an
// arc taken apart into the stitches it made, and the ranges that are refused.
#include "editing/line_type.hpp"

#include "editing/edit_commands.hpp"
#include "frame/operation_frame.hpp"
#include "interface/buffer_snapshot.hpp"
#include "support/host_buffers.hpp"
#include "support/pattern.hpp"

#include <gtest/gtest.h>

#include <string>

namespace sc {
namespace {

using test::pattern;
using test::pitch;

// tkx_linetypechng's words: the range, its new line type and pitch.
void set_change(pattern& p, int first, int last, int type, int new_pitch) {
    sc_pattern_header& h = p.header();
    h.range_start = static_cast<std::int16_t>(first);
    h.range_end = static_cast<std::int16_t>(last);
    h.parameter_42 = static_cast<std::int16_t>(type);
    h.pitch = static_cast<std::int16_t>(new_pitch);
}

// Begins and runs the command; a refused begin answers 0xFFFF.
host_code change(pattern& p) {
    if (begin_operation(buffers_of(p)) != host_ok) return 0xFFFF;
    clear_line_type_warning();
    return change_line_type_command();
}

// The movement blocks in buffer order (the end stage leaves the chain in buffer order), as
// "letter dx,dy/attribute", separated by spaces; feeds as "feed dx,dy".
std::string moves(pattern& p) {
    std::string out;
    for (int i = 1; i < p.block_count(); ++i) {
        const sc_block_record& b = p.block_at(i);
        if (b.head < SC_BLOCK_MOVEMENT) continue;
        if (!out.empty()) out += ' ';
        const bool stitch = (b.head & SC_BLOCK_STITCH) != 0;
        const std::string move = std::to_string(b.body.movement.dx) + "," + std::to_string(b.body.movement.dy);
        if (!stitch) {
            out += "feed " + move;
            continue;
        }
        const char letter = static_cast<char>('a' - 1 + ((b.head & SC_BLOCK_KIND_MASK) >> 2));
        out += std::string(1, letter) + " " + move + "/" + std::to_string(b.code & SC_MOVE_ATTRIBUTE_MASK);
    }
    return out;
}

TEST(ChangeLineType, FeedsAndPolylinesMergeRunsThatTurnByLessThan15Degrees) {
    // (10, 1) turns by 5.7 degrees from (10, 0) and merges; (0, 10) turns by 90 and closes the segment. A
    // function block ends the run and the polyline in front of it.
    struct merge_case {
        const char* name;
        bool function_block;
        int type;
        const char* moves;
    };
    for (const merge_case& c : {
             merge_case{"feeds", false, line_type::feeds, "feed 50,0 feed 20,1 feed 0,10"},
             merge_case{"polyline", false, line_type::polyline, "feed 50,0 f 20,1/1 f 0,10/0"},
             merge_case{"feeds, code 25", true, line_type::feeds, "feed 50,0 feed 20,1 feed 0,10"},
             merge_case{"polyline, code 25", true, line_type::polyline, "feed 50,0 f 20,1/0 f 0,10/0"},
         }) {
        SCOPED_TRACE(c.name);
        auto p = pattern{}.feed(50, 0).stitch(10, 0).stitch(10, 1);
        if (c.function_block) p.function(25, 3, 7);
        p.stitch(0, 10).end();
        set_change(p, 1, c.function_block ? 4 : 3, c.type, 10);
        ASSERT_EQ(change(p), host_ok);
        EXPECT_EQ(moves(p), c.moves);
        EXPECT_EQ(p.chain().find("25") != std::string::npos, c.function_block);
        EXPECT_FALSE(line_type_warning());
    }
}

TEST(ChangeLineType, EveryMoveIsComparedWithTheFirstOfItsRun) {
    // Each stitch turns by 10 degrees from the one before: (100, 0), (98, 17), (94, 34). The second merges;
    // the third has turned by 20 degrees from the first and opens a new run.
    auto p = pattern{}.feed(50, 0).stitch(100, 0).stitch(98, 17).stitch(94, 34).end();
    set_change(p, 1, 3, line_type::feeds, 10);
    ASSERT_EQ(change(p), host_ok);
    EXPECT_EQ(moves(p), "feed 50,0 feed 198,17 feed 94,34");
}

TEST(ChangeLineType, LinesEndAtAFunctionBlockAndSewFeedsOfTheRange) {
    // Records: 0 feed 50 | 1-2 the first line | 3 feed | 4-5 | 6 code 25 | 7-8 | 9-10 | 11 end.
    auto p = pattern{}
                 .feed(50, 0)
                 .line(40, 0, pitch(20))
                 .feed(0, 10)
                 .line(0, 30, pitch(15))
                 .function(25, 3, 7)
                 .line(40, 0, pitch(20))
                 .line(0, -40, pitch(20))
                 .end();
    set_change(p, 1, 10, line_type::lines, 100);
    ASSERT_EQ(change(p), host_ok);
    EXPECT_EQ(p.chain(), "feed b 25 b end");
    EXPECT_EQ(p.sewn(), "feed 50,0 | 40,40 | code 25(3,7) | 40,-40 | end");
}

TEST(ChangeLineType, AMergedMoveStopsGrowingBeforeItLeaves16Bits) {
    // Two lines of (20000, 0) add up to 40000, which no block move holds: each stays a block of its own.
    struct wide_case {
        int type;
        const char* moves;
    };
    for (const wide_case& c : {wide_case{line_type::feeds, "feed 50,0 feed 20000,0 feed 20000,0"},
                               wide_case{line_type::lines, "feed 50,0 b 20000,0/0 b 20000,0/0"}}) {
        SCOPED_TRACE(c.type);
        auto p = pattern{}.feed(50, 0).line(20000, 0, pitch(200)).line(20000, 0, pitch(200)).end();
        set_change(p, 1, p.stitch_count() - 2, c.type, 200);
        ASSERT_EQ(change(p), host_ok);
        EXPECT_EQ(moves(p), c.moves);
    }
}

// A smooth curve over `count` single stitches of (10, 0): the attributes of its points, grouped.
std::string smooth_curve_attributes(int count, bool& warned) {
    pattern p;
    p.feed(50, 0);
    for (int i = 0; i < count; ++i) p.stitch(10, 0);
    p.end();
    EXPECT_EQ(p.stitch_count(), count + 2);
    set_change(p, 1, count, line_type::smooth_curve, 10);
    EXPECT_EQ(change(p), host_ok);
    warned = line_type_warning();
    std::string out;
    int run = 0;
    int last = -1;
    for (int i = 2; i < p.block_count() - 1; ++i) {
        const int attribute = p.block_at(i).code & SC_MOVE_ATTRIBUTE_MASK;
        if (attribute != last && run > 0) {
            out += std::to_string(run) + " x " + std::to_string(last) + " ";
            run = 0;
        }
        last = attribute;
        ++run;
    }
    return out + std::to_string(run) + " x " + std::to_string(last);
}

TEST(ChangeLineType, PointShapesAreCutIntoChainsOf300AndACutRaisesTheWarning) {
    bool warned = false;
    EXPECT_EQ(smooth_curve_attributes(300, warned), "299 x 1 1 x 0");
    EXPECT_FALSE(warned);
    EXPECT_EQ(smooth_curve_attributes(301, warned), "299 x 1 2 x 0");
    EXPECT_TRUE(warned);
}

TEST(ChangeLineType, AnEvenPitchCurveGoesThroughTheStitchesOfAnArc) {
    // The semicircle from (0, 0) through (50, 50) to (100, 0), behind `lead` stitches of (10, 0) that merge
    // into one point in front of it. The line behind the arc starts at the record after the range's last
    // stitch, which stays outside the converted range.
    for (const int lead : {0, 2}) {
        SCOPED_TRACE(lead);
        pattern p;
        p.feed(50, 0);
        for (int i = 0; i < lead; ++i) p.stitch(10, 0);
        p.arc({50, 50}, {50, -50}, pitch(20)).line(30, 0, pitch(10)).end();
        const int line_start = p.stitch_count() - 4;
        ASSERT_GE(line_start - 1 - lead, 7); // an arc of length 157 at pitch 20
        std::string expected = "feed 50,0 ";
        if (lead > 0) expected += "g " + std::to_string(10 * lead) + ",0/1 ";
        for (int n = 1 + lead; n < line_start; ++n) {
            const sc_stitch_record& r = p.stitch_at(n);
            expected += "g " + std::to_string(r.dx) + "," + std::to_string(r.dy) + (n + 1 < line_start ? "/1 " : "/0 ");
        }
        set_change(p, 1, line_start, line_type::even_pitch_curve, 20);
        ASSERT_EQ(change(p), host_ok);
        EXPECT_EQ(moves(p), expected + "b 30,0/0");
    }
}

TEST(ChangeLineType, AValueBlockBehindAnArcStaysWhenTheArcIsTakenApart) {
    // The semicircle sews 8 stitches (length 157 at pitch 20), records 1-8, then the value block. The range
    // ends at the arc's last stitch, which stays outside as a stitch of its own: the curve gets 7 points, the
    // last of them ending it, and the value block stays behind them.
    auto p = pattern{}.feed(50, 0).arc({50, 50}, {50, -50}, pitch(20)).pending_value(5).line(30, 0, pitch(10)).end();
    set_change(p, 1, 8, line_type::even_pitch_curve, 20);
    ASSERT_EQ(change(p), host_ok);
    ASSERT_EQ(p.chain(), "feed g g g g g g g v a b end");
    EXPECT_EQ(p.block_at(7).code & SC_MOVE_ATTRIBUTE_MASK, 1);
    EXPECT_EQ(p.block_at(8).code & SC_MOVE_ATTRIBUTE_MASK, 0);
    EXPECT_EQ(p.block_at(9).body.value.value, 5);
}

TEST(ChangeLineType, AnEvenPitchCurveTakesApartAt2500ArcsAndRefusesMore) {
    // Arcs from (0, 0) through (30, 30) to (60, 0), then a line that stays outside the range.
    for (const int arcs : {2500, 2501}) {
        SCOPED_TRACE(arcs);
        pattern p;
        p.feed(50, 0);
        for (int i = 0; i < arcs; ++i) p.arc({30, 30}, {30, -30}, pitch(20));
        p.line(30, 0, pitch(10)).end();
        set_change(p, 1, p.stitch_count() - 4, line_type::even_pitch_curve, 20);
        const auto snapshot = test::snapshot_of(p);
        if (arcs == 2500) {
            ASSERT_EQ(change(p), host_ok);
            EXPECT_EQ(p.chain().find('c'), std::string::npos);
        } else {
            EXPECT_EQ(change(p), host_failed);
            EXPECT_EQ(test::difference(snapshot, test::snapshot_of(p)), "");
        }
    }
}

TEST(ChangeLineType, TheMachineStopsSewingBeforeAFeedTheChangeMade) {
    struct code2_case {
        const char* name{};
        pattern p;
        int first{}, last{}, type{};
        const char* sewn{};
    };
    code2_case cases[] = {
        {"stitches that became feeds",
         pattern{}.feed(50, 0).line(20, 0, pitch(10)).stitch(10, 0).stitch(10, 1).line(30, 0, pitch(10)).end(), 3, 4,
         line_type::feeds, "feed 50,0 | 2 x 10,0 | code 2 | feed 20,1 | 3 x 10,0 | end"},
        {"a feed that became a line in front of a feed",
         pattern{}.feed(50, 0).feed(0, 30).feed(20, 0).line(30, 0, pitch(10)).end(), 1, 1, line_type::lines,
         "feed 50,0 | 0,30 | code 2 | feed 20,0 | 3 x 10,0 | end"},
    };
    for (code2_case& c : cases) {
        SCOPED_TRACE(c.name);
        set_change(c.p, c.first, c.last, c.type, 100);
        ASSERT_EQ(change(c.p), host_ok);
        EXPECT_EQ(c.p.sewn(), c.sewn);
    }
}

TEST(ChangeLineType, RefusesRangesWithBackTacksZigzagOrSectionsAndChangesNothing) {
    struct refusal {
        const char* name{};
        pattern p;
    };
    refusal cases[] = {
        {"a start back-tack", pattern{}.feed(50, 0).line(100, 0, pitch(10), test::start_backtack(2, 3)).end()},
        {"an end back-tack", pattern{}.feed(50, 0).line(100, 0, pitch(10), test::end_backtack(2, 3)).end()},
        {"zigzag", pattern{}.feed(50, 0).line(100, 0, pitch(10), test::zigzag(0, 10, 20)).end()},
        {"a multiple section", pattern{}.feed(50, 0).line(100, 0, pitch(10), test::multiple(2, 10)).end()},
        {"an overlap", pattern{}
                           .feed(50, 0)
                           .polyline({{100, 0}, {0, 100}, {-100, 0}, {0, -100}}, pitch(10), test::overlap(2, 3))
                           .end()},
        // The value block closes the line's unit; the end back-tack in front of it still sews the range again.
        {"an end back-tack behind a value",
         pattern{}.feed(50, 0).line(100, 0, pitch(10), test::end_backtack(2, 3)).pending_value(5).end()},
        {"a circle", pattern{}.feed(50, 0).circle({40, 40}, {40, -40}, pitch(10)).end()},
    };
    for (refusal& c : cases) {
        SCOPED_TRACE(c.name);
        set_change(c.p, 2, 4, line_type::feeds, 10);
        const auto snapshot = test::snapshot_of(c.p);
        EXPECT_EQ(change(c.p), host_failed);
        EXPECT_EQ(test::difference(snapshot, test::snapshot_of(c.p)), "");
    }
}

TEST(ChangeLineType, AFailureAfterBlocksWereRewrittenInPlaceLeavesThePatternAsItWas) {
    // 19804 records. As a polyline of pitch 1 the two single stitches make 200 records, more than the list
    // holds, after the first of their points has been written in place.
    pattern p;
    p.feed(50, 0);
    for (int i = 0; i < 4; ++i) p.line(4000, 0, pitch(1));
    p.line(3800, 0, pitch(1)).stitch(100, 0).stitch(0, 100).end();
    ASSERT_EQ(p.stitch_count(), 19804);
    set_change(p, 19801, 19802, line_type::polyline, 1);
    auto before = test::snapshot_of(p);
    EXPECT_EQ(change(p), SC_RESULT_STITCH_LIST_FULL);
    // Records behind the stitch count are not part of the pattern; the failed regeneration wrote some.
    auto after = test::snapshot_of(p);
    for (test::buffer_snapshot* s : {&before, &after}) {
        s->stitches.resize(19804 * sizeof(sc_stitch_record));
        s->owners.resize(19804 * sizeof(sc_correspondence_record));
    }
    EXPECT_EQ(test::difference(before, after), "");
}

TEST(ChangeLineType, AnUnknownLineTypeLeavesTheStitchesAsTheyWere) {
    auto p = pattern{}.feed(50, 0).line(100, 0, pitch(10)).end();
    const std::string before = p.sewn();
    set_change(p, 3, 6, 12, 10);
    ASSERT_EQ(change(p), host_ok);
    EXPECT_EQ(p.sewn(), before);
}

} // namespace
} // namespace sc
