// The shape split handlers, run as an edit runs them (through split_at_stitch), at every own stitch of
// small shapes of each kind: the promise of a cut, and the faults that the handlers once had.
#include "editing/split/shape_splits.hpp"

#include "editing/split/split_at_stitch.hpp"
#include "split_fixture.hpp"
#include "store/block_chain.hpp"
#include "store/block_codec.hpp"
#include "store/codes.hpp"
#include "store/correspondence.hpp"
#include "support/pattern.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace sc {
namespace {

using test::corner;
using test::end_backtack;
using test::pattern;
using test::pitch;
using test::start_backtack;
using test::zigzag;

// The needle's place after each record of the list.
std::vector<vec> needle_points(pattern& p) {
    std::vector<vec> points;
    vec at;
    for (int k = 0; k < p.stitch_count(); ++k) {
        const sc_stitch_record& r = p.stitch_at(k);
        if (code::is_move(r.code & code::mask)) at += vec{r.dx, r.dy};
        points.push_back(at);
    }
    return points;
}

int count_of(const std::string& chain, const std::string& letter) {
    int n = 0;
    for (std::size_t at = 0; (at = (" " + chain + " ").find(" " + letter + " ", at)) != std::string::npos; ++at) ++n;
    return n;
}

// Whether a shape or segment of the regenerated list begins where the needle stands at `place`: some
// record there is the first of its owner's run.
bool piece_begins_at(pattern& p, vec place) {
    const std::vector<vec> points = needle_points(p);
    for (int k = 1; k < p.stitch_count(); ++k) {
        if (points[static_cast<std::size_t>(k - 1)] == place && p.owner_at(k).owner != p.owner_at(k - 1).owner)
            return true;
    }
    return false;
}

// Cuts a fresh copy of `shape` at n (with `range` > 0, at both ends of stitches n .. n + range - 1, as the
// range edits do) and checks what every cut promises: the split answers the block before the one that
// begins at n, the pattern still regenerates, a piece begins where stitch n began, no pending value is
// lost or doubled, the needle points stay within `tolerance` of where they were (when the count stays),
// and the records behind the shape keep their places.
void expect_cut_keeps_promise(const pattern& shape, int n, int tolerance, int range = 0) {
    SCOPED_TRACE("split at " + std::to_string(n) + (range > 0 ? " and " + std::to_string(n + range) : ""));
    pattern p = shape;
    ASSERT_EQ(test::run_edit(p, [] { return ok; }), ok);
    const std::vector<vec> before = needle_points(p);
    const std::string chain_before = p.chain();
    ASSERT_LT(n + range, p.stitch_count());
    const vec cut_place = n > 0 ? before[static_cast<std::size_t>(n - 1)] : vec{};

    const status s = test::run_edit(p, [&] {
        if (range > 0) {
            const auto ends = split_stitch_range(n, n + range);
            if (!ends) return ends.code();
            EXPECT_EQ(test::first_record_of_block_at(n + range), n + range);
        } else {
            const auto answer = split_at_stitch(n);
            test::expect_answer_precedes(answer, n);
            if (!answer) return answer.code();
        }
        EXPECT_EQ(test::first_record_of_block_at(n), n);
        return ok;
    });
    ASSERT_EQ(s, ok) << chain_before;
    SCOPED_TRACE(chain_before + "  ->  " + p.chain());
    EXPECT_EQ(count_of(p.chain(), "v"), count_of(chain_before, "v"));
    EXPECT_TRUE(cut_place == vec{} || piece_begins_at(p, cut_place));

    const std::vector<vec> after = needle_points(p);
    constexpr std::size_t behind = 4; // the feed, the two stitches of the closing line and the end
    ASSERT_GE(after.size(), behind);
    EXPECT_TRUE(std::equal(after.end() - behind, after.end(), before.end() - behind));
    if (after.size() == before.size()) {
        for (std::size_t k = 0; k < after.size(); ++k) {
            EXPECT_LE(std::abs(after[k].x - before[k].x), tolerance) << "record " << k;
            EXPECT_LE(std::abs(after[k].y - before[k].y), tolerance) << "record " << k;
        }
    }
}

// The own stitches of the shape that follows the lead-in feed (record 0): its stitch records without copies,
// up to the feed behind it.
std::vector<int> own_stitches(const pattern& shape) {
    pattern p = shape;
    EXPECT_EQ(test::run_edit(p, [] { return ok; }), ok);
    std::vector<int> own;
    for (int k = 1; k < p.stitch_count() && !code::is_feed(p.stitch_at(k).code & code::mask); ++k) {
        if (p.owner_at(k).flags == 0 && (p.stitch_at(k).code & code::mask) == code::stitch) own.push_back(k);
    }
    return own;
}

// A shape after a lead-in feed, with a feed and a short line behind it that must keep their places.
pattern framed(pattern& shape) {
    pattern p = shape;
    p.feed(30, 20).line(40, 0, pitch(20)).end();
    return p;
}
pattern after_feed() {
    pattern p;
    p.feed(50, 0);
    return p;
}

TEST(ShapeSplits, EveryKindKeepsThePromiseAtEveryOwnStitch) {
    struct row {
        const char* what{};
        pattern p;
        int tolerance{};
    };
    row rows[] = {
        {"line", framed(after_feed().line(100, 0, pitch(20))), 0},
        {"line, zigzag", framed(after_feed().line(100, 0, pitch(20), zigzag(0, 6, 20))), 0},
        {"line, end back-tack, pending value",
         framed(after_feed().line(100, 0, pitch(20), end_backtack(4, 2)).pending_value(7)), 0},
        {"arc", framed(after_feed().arc({40, 40}, {40, -40}, pitch(10))), 3},
        {"arc, zigzag, pending value",
         framed(after_feed().arc({40, 40}, {40, -40}, pitch(10), zigzag(1, 6, 10)).pending_value(3)), 3},
        {"nearly straight arc", framed(after_feed().arc({50, 1}, {50, -1}, pitch(10))), 3},
        // A circle cut one stitch before its end (or after its start) leaves an arc whose ends lie one
        // stitch apart; one arc through them would tilt by several units.
        {"circle", framed(after_feed().circle({60, 60}, {-60, 60}, pitch(15))), 3},
        {"circle, zigzag, overlap",
         framed(after_feed().circle({60, 60}, {-60, 60}, pitch(15), zigzag(0, 4, 15), test::overlap(4, 2))), 3},
        {"polyline with a corner", framed(after_feed().polyline({{100, 0, corner}, {0, 100}}, pitch(25))), 0},
        {"polyline, zigzag, pending value",
         framed(
             after_feed().polyline({{60, 0}, {0, 60, corner}, {-60, 0}}, pitch(20), zigzag(0, 6, 20)).pending_value(5)),
         0},
        {"polyline, start back-tack",
         framed(after_feed().polyline({{60, 0}, {0, 60}}, pitch(20), start_backtack(4, 2))), 0},
        {"polyline, end back-tack", framed(after_feed().polyline({{60, 0}, {0, 60}}, pitch(20), end_backtack(4, 2))),
         0},
        {"even-pitch curve", framed(after_feed().even_curve({{60, 0}, {0, 60}, {-60, 0}}, pitch(20))), 3},
        {"even-pitch curve, start back-tack",
         framed(after_feed().even_curve({{60, 0}, {0, 60}}, pitch(20), start_backtack(4, 2))), 3},
        {"even-pitch curve, zigzag, pending value",
         framed(after_feed().even_curve({{60, 0}, {0, 60}, {-60, 0}}, pitch(20), zigzag(0, 6, 20)).pending_value(9)),
         3},
        // Pitch 20 with a zigzag of 10 lays stitches that cross a point: a pair of single stitches made at a
        // range's start may reach past the point whose segment the range's end cut before.
        {"even-pitch curve, one-sided zigzag across points",
         framed(after_feed().even_curve({{60, 0}, {40, 40}, {0, 60}}, pitch(20), zigzag(1, 10, 20))), 3},
    };
    for (row& r : rows) {
        SCOPED_TRACE(r.what);
        const std::vector<int> own = own_stitches(r.p);
        ASSERT_GT(own.size(), 2u);
        for (const int n : own) {
            expect_cut_keeps_promise(r.p, n, r.tolerance);
            if (n < own.back()) expect_cut_keeps_promise(r.p, n, r.tolerance, 1);
            if (n + 3 < own.back()) expect_cut_keeps_promise(r.p, n, r.tolerance, 3);
        }
    }
}

TEST(ShapeSplits, PolylineCutAtACornerEndsTheFirstPieceThere) {
    // Four stitches to the corner (records 0..3), four after it: stitch 4 starts the second segment.
    pattern p;
    p.polyline({{100, 0, corner}, {0, 100}}, pitch(25)).end();
    ASSERT_EQ(test::run_edit(p, [] { return ok; }), ok);
    const std::string sewn = p.sewn();
    ASSERT_EQ(test::run_edit(p, [] { return code_of(split_at_stitch(4)); }), ok);
    EXPECT_EQ(p.sewn(), sewn);
    EXPECT_EQ(p.chain(), "f f end");
    EXPECT_EQ(p.block_at(1).code & move_bits::attribute_mask, point_attribute::last); // the corner ends piece one
    EXPECT_EQ(p.owner_at(4).owner, 1);

    // With a zigzag the corner's trailer copy ends piece one, and none is left behind the second point.
    pattern z;
    z.polyline({{100, 0, corner}, {0, 100}}, pitch(25), zigzag(0, 4, 25)).end();
    ASSERT_EQ(test::run_edit(z, [] { return ok; }), ok);
    const std::string zigzag_sewn = z.sewn();
    ASSERT_EQ(test::run_edit(z, [] { return code_of(split_at_stitch(2)); }), ok);
    EXPECT_EQ(z.sewn(), zigzag_sewn);
    EXPECT_EQ(z.chain(), "f t f f t end");
}

TEST(ShapeSplits, CircleCutAtItsLastStitchLeavesTwoArcs) {
    // The part before the last stitch nearly closes: it becomes two arcs of about half a circle each, whose
    // ends lie a diameter apart, and the last stitch a single stitch.
    pattern p = framed(after_feed().circle({60, 60}, {-60, 60}, pitch(15)));
    const int last = own_stitches(p).back();
    ASSERT_EQ(test::run_edit(p, [&] { return code_of(split_at_stitch(last)); }), ok);
    EXPECT_EQ(p.chain(), "feed c c c c a feed b end");
}

TEST(ShapeSplits, ArcPiecesAreSewnWithThePassPointsAttributes) {
    // An arc is sewn with the attributes of its pass point (block 2), whatever its end point carries.
    pattern p;
    p.feed(50, 0).arc({40, 40}, {40, -40}, pitch(10)).end();
    p.block_at(3).body.movement.quality.pf_height = 9;
    ASSERT_EQ(test::run_edit(p, [] { return ok; }), ok);
    const int count = p.stitch_count();
    const std::uint8_t sewn_with = p.stitch_at(count - 2).quality.pf_height;
    ASSERT_EQ(test::run_edit(p, [] { return code_of(split_at_stitch(5)); }), ok);
    ASSERT_EQ(p.chain(), "feed c c c c end");
    EXPECT_EQ(p.stitch_at(count - 2).quality.pf_height, sewn_with);
}

TEST(ShapeSplits, MultiPointPiecesAreSewnWithTheFirstPointsAttributes) {
    // A multi-point shape is sewn with the attributes of its first point (block 2); the later points carry
    // others, which no stitch shows. The pieces of a cut at any stitch must not start showing them.
    constexpr std::uint8_t unsewn = 9;
    struct row {
        const char* what{};
        pattern p;
    };
    row rows[] = {
        {"even-pitch curve", framed(after_feed().even_curve({{60, 0}, {0, 60}, {-60, 0}}, pitch(20)))},
        {"smooth curve", framed(after_feed().smooth_curve({{60, 0}, {40, 40}, {0, 60}}, pitch(20)))},
        {"polyline", framed(after_feed().polyline({{60, 0}, {0, 60}, {-60, 0}}, pitch(20)))},
    };
    const auto sews_unsewn = [](pattern& p) {
        for (int k = 0; k < p.stitch_count(); ++k)
            if (p.stitch_at(k).quality.pf_height == unsewn) return true;
        return false;
    };
    for (row& r : rows) {
        SCOPED_TRACE(r.what);
        r.p.block_at(3).body.movement.quality.pf_height = unsewn;
        r.p.block_at(4).body.movement.quality.pf_height = unsewn;
        for (const int n : own_stitches(r.p)) {
            SCOPED_TRACE("split at " + std::to_string(n));
            pattern p = r.p;
            ASSERT_EQ(test::run_edit(p, [] { return ok; }), ok);
            ASSERT_FALSE(sews_unsewn(p));
            ASSERT_EQ(test::run_edit(p, [&] { return code_of(split_at_stitch(n)); }), ok);
            EXPECT_FALSE(sews_unsewn(p)) << p.chain();
        }
    }
}

TEST(ShapeSplits, SingleStitchesFromRecordsKeepEachRecordsKind) {
    // Records: 0 feed (code 27, after its code 2 nothing: the pattern starts with it), 1..4 the line.
    pattern p;
    p.feed(50, 0).line(100, 0, pitch(25)).end();
    ASSERT_EQ(test::run_edit(p,
                             []() -> status {
                                 block_no position = 0;
                                 const auto last = rebuild_as_single_stitches(0, 1, position);
                                 if (!last) return last.code();
                                 const auto feed = chain_next_block(0);
                                 EXPECT_EQ(block_at(*feed).head, head::feed);
                                 EXPECT_EQ(block_at(*feed).body.movement.dx, 50);
                                 const auto stitch = chain_next_block(*feed);
                                 EXPECT_EQ(*stitch, *last);
                                 EXPECT_EQ(block_at(*last).head & head::kind_mask, SC_KIND_SINGLE_STITCH);
                                 EXPECT_EQ(*get_owner(1), *feed); // each record names the block before its own
                                 EXPECT_EQ(*get_owner(2), *last); // and the rest of the line follows the last
                                 // Take the copies out again, so the pattern sews as before.
                                 TRY(delete_block(*stitch));
                                 return delete_block(*feed);
                             }),
              ok);
}

TEST(ShapeSplits, EvenCurveRangeWhoseEndStartsOnAPointIsCutOnce) {
    // Ten stitches of 20 along two collinear segments of 100: stitch 5 starts exactly on the middle point.
    pattern p;
    p.feed(50, 0).even_curve({{100, 0}, {100, 0}}, pitch(20)).end();
    ASSERT_EQ(test::run_edit(p, [] { return ok; }), ok);
    const std::string sewn = p.sewn();
    ASSERT_EQ(test::run_edit(p,
                             [] {
                                 const auto range = split_stitch_range(3, 6);
                                 if (!range) return range.code();
                                 EXPECT_EQ(test::first_record_of_block_at(3), 3);
                                 EXPECT_EQ(test::first_record_of_block_at(6), 6);
                                 return ok;
                             }),
              ok);
    EXPECT_EQ(p.sewn(), sewn);
    EXPECT_EQ(p.chain(), "feed g g g end");
}

} // namespace
} // namespace sc
