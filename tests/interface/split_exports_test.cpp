// The splitting exports as a host calls them: where the split blocks stand afterwards, and a failure, in
// the split or in the end stage, that leaves the pattern byte for byte as the call's rebuild made it (each
// pattern here comes already rebuilt, so as the host passed it).
#include "interface/buffer_snapshot.hpp"
#include "support/pattern.hpp"

#include <stitchcalc/stitchcalc.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace sc {
namespace {

using test::multiple;
using test::offset;
using test::pattern;
using test::pitch;
using test::speed;
using test::zigzag;

constexpr std::int16_t unset = -99;

struct split_call {
    std::uint16_t answer{};
    std::int16_t first = unset;
    std::uint16_t last = 0xAAAA;
};

split_call split_range(pattern& p, std::int16_t start, std::int16_t end) {
    p.header().range_start = start;
    p.header().range_end = end;
    split_call c;
    c.answer = p.call(tkx_sttend_bun, &c.first, &c.last);
    return c;
}

TEST(TkxSttendBun, CutsTheRangeIntoBlocksOfItsOwn) {
    // Blocks 1 feed, 2 line, 3 end; records 0 feed, 1-4 the line, 5 end. The pieces sew the same stitches.
    const auto line = [] { return pattern{}.feed(50, 0).line(100, 0, pitch(25)).end(); };
    const std::string sewn = "feed 50,0 | 4 x 25,0 | end";
    struct row {
        const char* what;
        std::int16_t start, end;
        std::int16_t first;
        std::uint16_t last;
        const char* chain;
    };
    const row rows[] = {
        {"one stitch: both name the piece before it", 2, 2, 2, 2, "feed b b end"},
        {"stitches 2 and 3 become the third block", 2, 4, 3, 3, "feed b b b end"},
        {"a clean start keeps the line whole at its start", 1, 4, 2, 2, "feed b b end"},
        {"the line's first stitch: nothing is cut", 1, 1, 1, 1, "feed b end"},
        {"at the end of the list: the end block", 6, 6, 3, 3, "feed b end"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        auto p = line();
        const split_call c = split_range(p, r.start, r.end);
        ASSERT_EQ(c.answer, 0);
        EXPECT_EQ(c.first, r.first);
        EXPECT_EQ(c.last, r.last);
        EXPECT_EQ(p.chain(), r.chain);
        EXPECT_EQ(p.sewn(), sewn);
        EXPECT_EQ(p.header().cursor, r.start);
    }
}

TEST(TkxSttendBun, RefusedRangesChangeNothing) {
    const struct {
        const char* what;
        std::int16_t start, end;
        std::uint16_t answer;
    } rows[] = {
        {"a start beyond the stitch count", 7, 7, SC_RESULT_OUTSIDE_PATTERN},
        {"an end beyond the stitch count", 1, 7, SC_RESULT_OUTSIDE_PATTERN},
        {"an end before the start", 3, 2, SC_RESULT_RANGE_REVERSED},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        auto p = pattern{}.feed(50, 0).line(100, 0, pitch(25)).end();
        const test::buffer_snapshot before = test::snapshot_of(p);
        const split_call c = split_range(p, r.start, r.end);
        EXPECT_EQ(c.answer, r.answer);
        EXPECT_EQ(test::difference(before, test::snapshot_of(p)), "");
        EXPECT_EQ(c.first, unset);
        EXPECT_EQ(p.header().cursor, r.start);
    }
}

// The single stitches of the pattern's blocks, in buffer order, which the end stage made chain order.
std::vector<sc_movement_fields> single_stitches(pattern& p) {
    std::vector<sc_movement_fields> singles;
    for (int i = 1; i < p.block_count(); ++i) {
        const sc_block_record& b = p.block_at(i);
        if ((b.head & SC_BLOCK_STITCH) != 0 && (b.head & SC_BLOCK_KIND_MASK) == SC_KIND_SINGLE_STITCH)
            singles.push_back(b.body.movement);
    }
    return singles;
}

TEST(TkxSttendBun, TheTwoSingleStitchesOfAZigzagCutKeepTheirShapesPitchAndSpeed) {
    // A one-sided zigzag shape cut at a stitch of the other parity: stitches n - 1 and n become two single
    // stitches between the pieces, sewn as the shape was, so they carry its pitch and speed.
    struct row {
        const char* what{};
        pattern p;
        std::int16_t n{};
        std::uint8_t pitch{};
    };
    row rows[] = {
        {"line", pattern{}.feed(50, 0).line(100, 0, pitch(25), zigzag(0, 10, 20), speed(0x20)).end(), 6, 25},
        {"arc", pattern{}.feed(50, 0).arc({40, 40}, {40, -40}, pitch(16), zigzag(1, 8, 16), speed(0x20)).end(), 8, 16},
        {"polyline",
         pattern{}.feed(50, 0).polyline({{60, 0}, {40, 40}, {0, 60}}, pitch(20), zigzag(0, 10, 20), speed(0x20)).end(),
         8, 20},
        {"even-pitch curve",
         pattern{}
             .feed(50, 0)
             .even_curve({{60, 0}, {40, 40}, {0, 60}}, pitch(22), zigzag(0, 10, 20), speed(0x20))
             .end(),
         8, 22},
        {"smooth curve",
         pattern{}
             .feed(50, 0)
             .smooth_curve({{60, 0}, {40, 40}, {0, 60}}, pitch(18), zigzag(0, 10, 20), speed(0x20))
             .end(),
         8, 18},
    };
    for (row& r : rows) {
        SCOPED_TRACE(r.what);
        ASSERT_EQ(split_range(r.p, r.n, r.n).answer, 0);
        const std::vector<sc_movement_fields> singles = single_stitches(r.p);
        ASSERT_EQ(singles.size(), 2U) << r.p.chain();
        for (const sc_movement_fields& s : singles) {
            EXPECT_EQ(s.pitch, r.pitch);
            EXPECT_EQ(s.speed, 0x20);
        }
    }
}

TEST(TkxSttendBun, TheSingleStitchesOfAZigzagCutMergeIntoACurve) {
    // Records 1-8 alternate (10, -10) and (10, 10); cut at 6, the line keeps 1-4 (a block of (40, 0)), 5 and 6
    // become single stitches, 7 and 8 the rest (20, 0). Only the two single stitches are no longer than 15:
    // the merge makes them a curve of two points, sewn at the line's pitch.
    auto p = pattern{}.feed(50, 0).line(80, 0, pitch(25), zigzag(0, 10, 20)).end();
    ASSERT_EQ(split_range(p, 6, 6).answer, 0);
    ASSERT_EQ(p.chain(), "feed b t a a b t end");
    EXPECT_EQ(p.call(tkx_kdate_merge, std::int16_t{15}), 0);
    EXPECT_EQ(p.chain(), "feed b t e e b t end");
}

// A line after a feed, then `filler` blocks that sew nothing, then the end block: the block buffer keeps
// 20000 - 4 - filler slots free.
pattern line_then_empty_blocks(int filler) {
    pattern p;
    p.feed(50, 0).line(100, 0, pitch(25));
    for (int i = 0; i < filler; ++i) p.line(0, 0, pitch(20));
    return p.end();
}

// `prefix` sewing `prefix_records` records, single stitches up to 19998 records, and a code 30: the end
// stage must append an end block {1, 31} and finds no room for its record.
pattern filled_up_to_code30(pattern prefix, int prefix_records) {
    for (int n = prefix_records; n < 19998; ++n) prefix.stitch(1, 0);
    return prefix.function(30).make();
}

TEST(TkxSttendBun, AFailedSplitOrEndStageLeavesThePatternAsPassed) {
    struct row {
        const char* what{};
        pattern p;
        std::uint16_t answer{};
    };
    row rows[] = {
        // Blocks 0-19998 in use: a line cut in two needs two free slots, and one is left.
        {"the split finds one free slot", line_then_empty_blocks(19995), SC_RESULT_BLOCK_BUFFER_FULL},
        // Records 0 feed, 1-4 the line, singles to 19997, 19998 code 30.
        {"the end stage finds the stitch list full",
         filled_up_to_code30(std::move(pattern{}.feed(50, 0).line(100, 0, pitch(25))), 5), SC_RESULT_STITCH_LIST_FULL},
    };
    for (row& r : rows) {
        SCOPED_TRACE(r.what);
        const test::buffer_snapshot before = test::snapshot_of(r.p);
        const split_call c = split_range(r.p, 2, 2);
        EXPECT_EQ(c.answer, r.answer);
        EXPECT_EQ(test::difference(before, test::snapshot_of(r.p)), "");
        EXPECT_EQ(c.first, unset);
        EXPECT_EQ(c.last, 0xAAAA);
    }
}

TEST(TkxSplitMultiple, RewritesEverySectionIntoPlainShapes) {
    // The multiple line becomes its first pass, a code 2, the feed to the second pass and that pass; the
    // offset line a plain line, its shift taken into the feed before it.
    auto p = pattern{}
                 .feed(50, 0)
                 .line(100, 0, pitch(25), multiple(2, 10))
                 .feed(50, 0)
                 .line(100, 0, pitch(25), offset(10))
                 .end();
    ASSERT_EQ(p.chain(), "feed b t feed b t end");
    const std::string sewn = p.sewn();
    EXPECT_EQ(p.call(tkx_split_multiple), 0);
    EXPECT_EQ(p.chain(), "feed b 2 feed b feed b end");
    EXPECT_EQ(p.sewn(), sewn);
}

TEST(TkxSplitMultiple, AFailedRewriteOrEndStageLeavesThePatternAsPassed) {
    const auto section = [] { return std::move(pattern{}.feed(50, 0).line(100, 0, pitch(25), multiple(2, 10))); };
    // The section, then blocks that sew nothing up to slot 19998: the rewrite runs out of slots.
    pattern no_room = section();
    for (int i = 0; i < 19995; ++i) no_room.line(0, 0, pitch(20));
    no_room.end();
    struct row {
        const char* what{};
        pattern p;
        std::uint16_t answer{};
    };
    row rows[] = {
        {"the rewrite finds the block buffer full", std::move(no_room), 0xFFDF},
        // Records 0 feed, 1-10 the two passes with their code 2 and feed, singles to 19997, 19998 code 30.
        {"the end stage finds the stitch list full", filled_up_to_code30(section(), 11), SC_RESULT_STITCH_LIST_FULL},
    };
    for (row& r : rows) {
        SCOPED_TRACE(r.what);
        const test::buffer_snapshot before = test::snapshot_of(r.p);
        EXPECT_EQ(r.p.call(tkx_split_multiple), r.answer);
        EXPECT_EQ(test::difference(before, test::snapshot_of(r.p)), "");
    }
}

TEST(TkxSplitMultiple, ArcAndCircleSectionsSewTheirPassesAsBefore) {
    // A later pass of an arc or circle is sewn about the first pass's centre. Its plain blocks must sew as
    // many stitches, each needle point where it was or, where the pass's own frame truncates a coordinate
    // the other way, one unit beside it: a split looks its stitch up again by number.
    using test::back_and_forth;
    struct row {
        const char* what{};
        pattern p;
        const char* chain{};
    };
    const auto circle = [](auto section) {
        return std::move(pattern{}.feed(15, 141).circle({207, 42}, {110, 114}, pitch(21), section).end());
    };
    row rows[] = {
        {"a circle, two passes in one direction", circle(multiple(2, 15)), "feed d d 2 feed d d end"},
        {"back and forth", circle(back_and_forth(2, 15)), "feed d d 2 feed d d end"},
        {"offset", circle(offset(15)), "feed d d end"},
        {"five passes, 12 to the left", circle(back_and_forth(5, -12)), nullptr},
        {"an arc, back and forth",
         pattern{}.feed(30, 60).arc({-70, -132}, {34, -30}, pitch(26), back_and_forth(2, -17)).end(),
         "feed c c 2 feed c c end"},
    };
    for (row& r : rows) {
        SCOPED_TRACE(r.what);
        const std::vector<sc_point> compact = r.p.needle_points();
        ASSERT_EQ(r.p.call(tkx_split_multiple), 0);
        if (r.chain) {
            EXPECT_EQ(r.p.chain(), r.chain);
        }
        const std::vector<sc_point> expanded = r.p.needle_points();
        EXPECT_EQ(expanded.size(), compact.size());
        EXPECT_LE(test::farthest_apart(compact, expanded), 1);
    }
}

} // namespace
} // namespace sc
