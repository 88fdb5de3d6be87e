// Section expansion: a compact multiple or offset section rewritten into explicit blocks must sew exactly
// the stitches it sewed before. Each case builds a pattern, expands (or rebuilds) its section inside an edit
// frame, regenerates and compares the stitch list with the compact section's.
#include "sewing/section_expansion.hpp"

#include "editing/edit_frame.hpp"
#include "frame/operation_frame.hpp"
#include "frame/rebuild.hpp"
#include "store/block_chain.hpp"
#include "store/block_codec.hpp"
#include "store/correspondence.hpp"
#include "support/host_buffers.hpp"
#include "support/pattern.hpp"

#include <gtest/gtest.h>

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
using test::overlap;
using test::pattern;
using test::pitch;
using test::speed;
using test::start_backtack;
using test::zigzag;

// Runs `edit` on the pattern as an editing command would: begin, edit frame, the edit, a regeneration,
// the frame's close and the end stage, which lays the blocks out in chain order.
template <class Edit>
status run_edit(pattern& p, Edit edit) {
    if (begin_operation(buffers_of(p)) != host_ok) return err_failed;
    const edit_frame_state frame = begin_edit();
    status s = edit();
    s = finish_edit(s, without_return_feed);
    end_edit(s, frame);
    if (s == ok) (void)end_operation(s);
    return s;
}

// Expands the pattern's first section with its expander, as a split does.
status expand_first_section(pattern& p) {
    return run_edit(p, []() -> status {
        const section_block found = find_next_section_block(0, section_selector::any);
        if (found.block == no_block) return err_not_found;
        const auto range = find_block_stitch_range(found.block);
        if (!range) return range.code();
        const std::uint8_t joined_flag = block_at(found.block).code & move_bits::joined;
        const section_handler expand = find_section_expander(found.mode, joined_flag);
        if (!expand) return err_not_found;
        TRY(expand(found.block, range->first, joined_flag, rebuild_stitch_list));
        return rebuild_stitch_list();
    });
}

status rebuild_offset_sections(pattern& p) {
    return run_edit(p, [] { return expand_all_sections(rebuild_stitch_list); });
}

// The movement blocks in buffer order (the end stage lays them out in chain order): their section modes.
std::string section_modes(pattern& p) {
    std::string out;
    for (int b = 1; b < p.block_count(); ++b) {
        const sc_block_record& r = p.block_at(b);
        if (r.head < SC_BLOCK_MOVEMENT) continue;
        if (!out.empty()) out += ' ';
        out += std::to_string(r.code & SC_MOVE_SECTION_MASK);
    }
    return out;
}

// The trailers in buffer order: "width/passes/zigzag type".
std::string trailers(pattern& p) {
    std::string out;
    for (int b = 1; b < p.block_count(); ++b) {
        const sc_block_record& r = p.block_at(b);
        if (r.head != SC_BLOCK_CONTROL || r.code != SC_CONTROL_SHAPE_TRAILER) continue;
        if (!out.empty()) out += ' ';
        const auto& t = r.body.trailer;
        out += std::to_string(t.offset_width) + "/" + std::to_string(t.passes) + "/" + std::to_string(t.zigzag_type);
    }
    return out;
}

// Where the needle stands at the end of each stretch of the stitch list between code-2 records, and how
// many records it has: a reversed arc or circle, divided anew from its other end, may truncate its
// stitches a unit apart from the compact pass sewn backwards, but it ends where that pass ends.
std::string stretch_ends(pattern& p) {
    std::string out;
    vec at;
    for (int n = 0; n < p.stitch_count(); ++n) {
        const sc_stitch_record& r = p.stitch_at(n);
        const int code = r.code & SC_STITCH_CODE_MASK;
        if (code == SC_STITCH || code == SC_STITCH_FEED || code == SC_STITCH_FEED_END) at += vec{r.dx, r.dy};
        if (code == 2 || n + 1 == p.stitch_count())
            out += std::to_string(n) + "@" + std::to_string(at.x) + "," + std::to_string(at.y) + " ";
    }
    return out;
}

inline constexpr bool loose = true;

struct expansion_case {
    const char* what{};
    pattern p;
    const char* chain{}; // the expanded chain
    bool loose = false;
};

void expect_same_stitches(expansion_case& c, status (*rewrite)(pattern&)) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(begin_operation(buffers_of(c.p)), host_ok);
    const std::string compact = c.loose ? stretch_ends(c.p) : c.p.sewn();
    ASSERT_EQ(rewrite(c.p), ok);
    EXPECT_EQ(c.loose ? stretch_ends(c.p) : c.p.sewn(), compact);
    if (c.chain) {
        EXPECT_EQ(c.p.chain(), c.chain);
    }
}

TEST(SectionExpansion, MultipleSectionsBecomeOnePlainShapePerPass) {
    expansion_case cases[] = {
        {"back and forth, three passes 10 apart: the line, then the reversed line and the line again, each "
         "behind a code 2 and a feed",
         pattern{}.line(100, 0, pitch(25), back_and_forth(3, 10)).end(), "b 2 feed b 2 feed b end"},
        {"one direction", pattern{}.line(100, 0, pitch(25), multiple(3, 10)).end(), "b 2 feed b 2 feed b end"},
        {"joined: the connections are stitch lines at the section's pitch",
         pattern{}.line(100, 0, pitch(25), speed(0x20), multiple(2, 10, joined)).end(), "b b b end"},
        {"joined back and forth", pattern{}.line(100, 0, pitch(25), back_and_forth(3, 10, joined)).end(),
         "b b b b b end"},
        {"one pass: the trailer goes, the line stays", pattern{}.line(100, 0, pitch(25), multiple(1, 10)).end(),
         "b end"},
        {"no pass counts as one", pattern{}.line(100, 0, pitch(25), back_and_forth(0, 10)).end(), "b end"},
        {"one pass of a zigzag keeps its zigzag in a reduced trailer",
         pattern{}.line(100, 0, pitch(25), zigzag(2, 10, 25), multiple(1, 10)).end(), "b t end"},
        {"every further pass gets copies of the start and end back-tacks",
         pattern{}.feed(30, 0).line(100, 0, pitch(25), start_backtack(4, 2), end_backtack(4, 2), multiple(2, 10)).end(),
         "feed < b > 2 feed < b > end"},
        {"a function code behind the section stays behind its last pass, though its code is an end back-tack's "
         "subcode",
         pattern{}.line(100, 0, pitch(25), multiple(2, 10)).function(5).end(), "b 2 feed b 5 end"},
        {"the pending value follows the first pass only",
         pattern{}.line(100, 0, pitch(25), end_backtack(4, 2), multiple(2, 10)).pending_value(7).end(),
         "b > v 2 feed b > end"},
        {"behind a one-stroke start back-tack the connection leads to the seam",
         pattern{}.line(50, 0, pitch(25)).line(100, 0, pitch(25), start_backtack(2, 2), back_and_forth(3, 10)).end(),
         nullptr},
        {"a three-stroke start back-tack and an end back-tack",
         pattern{}.feed(20, 0).line(100, 0, pitch(20), start_backtack(6, 2), end_backtack(2, 2), multiple(3, 15)).end(),
         nullptr},
        {"a polyline back and forth, its corners kept",
         pattern{}.polyline({{100, 0}, {0, 100, corner}, {50, 50}}, pitch(25), back_and_forth(3, 10)).end(),
         "f f f 2 feed f f f 2 feed f f f end"},
        {"a closed polyline with an overlap",
         pattern{}
             .feed(10, 10)
             .polyline({{100, 0}, {0, 100}, {-100, 0}, {0, -100}}, pitch(50), overlap(2, 2), multiple(2, -10))
             .end(),
         "feed f f f f & 2 feed f f f f & end"},
        {"an even-pitch curve", pattern{}.even_curve({{100, 0}, {100, 50}}, pitch(30), multiple(2, 12)).end(), nullptr},
        {"a smooth curve", pattern{}.smooth_curve({{100, 0}, {100, 60}, {0, 80}}, pitch(20), multiple(2, 8)).end(),
         "e e e 2 feed e e e end"},
        {"an arc, reversed", pattern{}.arc({100, 100}, {100, -100}, pitch(20), back_and_forth(2, 10)).end(),
         "c c 2 feed c c end", loose},
        {"a one-sided zigzag polyline back and forth",
         pattern{}.polyline({{100, 0}}, pitch(20), zigzag(0, 10, 50), back_and_forth(3, 20)).end(),
         "f t 2 feed f t 2 feed f t end"},
    };
    for (expansion_case& c : cases) expect_same_stitches(c, expand_first_section);
}

TEST(SectionExpansion, ReversedPassesTurnAOneSidedZigzagAndACircle) {
    // The trailer copies of the reversed passes carry the other side; centred zigzags keep their type.
    auto side = pattern{}.polyline({{100, 0}}, pitch(20), zigzag(1, 10, 50), back_and_forth(3, 20)).end();
    ASSERT_EQ(expand_first_section(side), ok);
    EXPECT_EQ(trailers(side), "0/0/1 0/0/0 0/0/1");
    auto centred = pattern{}.polyline({{100, 0}}, pitch(20), zigzag(3, 10, 50), back_and_forth(2, 20)).end();
    ASSERT_EQ(expand_first_section(centred), ok);
    EXPECT_EQ(trailers(centred), "0/0/3 0/0/3");

    // A circle through (0, 0), (100, 100), (200, 0) runs clockwise about (100, 0): 10 to the right of travel
    // is 10 inward, through (10, 0), (100, 90), (190, 0). Sewn back from (10, 0) it passes (190, 0) first: the
    // pass point is the sum of the two moves, the last point the way back from there to (100, 90).
    auto circle = pattern{}.circle({100, 100}, {100, -100}, pitch(20), back_and_forth(2, 10)).end();
    ASSERT_EQ(expand_first_section(circle), ok);
    ASSERT_EQ(circle.chain(), "d d 2 feed d d end");
    const auto move_of = [&](int b) {
        const auto& m = circle.block_at(b).body.movement;
        return std::to_string(m.dx) + "," + std::to_string(m.dy) + "/" + std::to_string(circle.block_at(b).code);
    };
    EXPECT_EQ(move_of(4), "10,0/0");
    EXPECT_EQ(move_of(5), "180,0/1");
    EXPECT_EQ(move_of(6), "-90,90/0");
}

TEST(SectionExpansion, OffsetSectionsCarryTheirShiftInTheChain) {
    expansion_case cases[] = {
        {"after a feed, the shift goes into that feed", pattern{}.feed(50, 0).line(100, 0, pitch(25), offset(10)).end(),
         "feed b end"},
        {"a feed that comes to nothing is deleted with the code 2 before it",
         pattern{}.line(50, 0, pitch(25)).function(2).feed(0, 10).line(100, 0, pitch(25), offset(10)).end(), "b b end"},
        {"width 0 changes no connection", pattern{}.feed(50, 0).line(100, 0, pitch(25), offset(0)).end(), "feed b end"},
        {"behind an origin mark the lead-in is a feed of its own",
         pattern{}.feed(50, 0).function(6).line(100, 0, pitch(25), offset(10)).end(), "feed 6 feed b end"},
        {"behind a zero feed the lead-in follows its code 2",
         pattern{}.line(50, 0, pitch(25)).feed(0, 0).line(100, 0, pitch(25), offset(10)).end(), "b feed 2 feed b end"},
        {"after sewing the lead-in gets a code 2",
         pattern{}.line(50, 0, pitch(25)).line(100, 0, pitch(25), offset(-10)).end(), "b 2 feed b end"},
        {"a polyline",
         pattern{}.feed(5, 5).polyline({{100, 0}, {0, 100, corner}, {-50, 50}}, pitch(25), offset(10)).end(),
         "feed f f f end"},
        {"a closed polyline with a start back-tack",
         pattern{}
             .feed(5, 5)
             .polyline({{100, 0}, {0, 100}, {-100, 0}, {0, -100}}, pitch(50), start_backtack(2, 2), offset(10))
             .end(),
         "feed < f f f f end"},
        {"a zigzag smooth curve keeps its zigzag",
         pattern{}.feed(5, 5).smooth_curve({{100, 0}, {100, 60}}, pitch(20), zigzag(2, 6, 20), offset(-8)).end(),
         "feed e e t end"},
        {"an arc", pattern{}.feed(5, 5).arc({100, 100}, {100, -100}, pitch(20), offset(10)).end(), "feed c c end"},
        {"a smooth curve between odd back-tacks, with a pending value",
         pattern{}
             .feed(5, 5)
             .smooth_curve({{110, 0}, {100, 60}}, pitch(30), start_backtack(2, 2), end_backtack(6, 2), offset(10))
             .pending_value(7)
             .end(),
         "feed < e e > v end"},
        {"an even-pitch curve is shifted as a curve, its smooth point cut to the width",
         pattern{}.feed(5, 5).even_curve({{100, 0}, {100, 50}}, pitch(30), offset(10)).end(), "feed g g end"},
    };
    for (expansion_case& c : cases) expect_same_stitches(c, expand_first_section);
}

TEST(SectionExpansion, OffsetLineBehindAnOriginMarkEndsBesideIt) {
    // The line runs from (50, 0) to (150, 0); 10 to its right it ends at (150, -10).
    auto p = pattern{}.feed(50, 0).function(6).line(100, 0, pitch(25), offset(10)).end();
    ASSERT_EQ(expand_first_section(p), ok);
    EXPECT_EQ(p.sewn(), "feed 50,0 | code 6 | feed 0,-10 | 4 x 25,0 | end");
    EXPECT_EQ(section_modes(p), "0 0 0");
}

TEST(SectionExpansion, RebuiltOffsetSectionsKeepTheirModeWithWidthZero) {
    expansion_case cases[] = {
        {"two sections, each rebuilt",
         pattern{}
             .feed(50, 0)
             .line(100, 0, pitch(25), offset(10))
             .feed(30, 0)
             .polyline({{50, 0}, {0, 50}}, pitch(25), offset(-5))
             .end(),
         "feed b t feed f f t end"},
        {"a zigzag section returns its reduced trailer and the walk goes on behind it",
         pattern{}
             .feed(20, 0)
             .line(100, 0, pitch(25), zigzag(2, 6, 25), offset(10))
             .feed(10, 0)
             .arc({50, 50}, {50, -50}, pitch(20), offset(5))
             .end(),
         "feed b t feed c c t end"},
        {"behind an origin mark", pattern{}.feed(50, 0).function(6).line(100, 0, pitch(25), offset(10)).end(),
         "feed 6 feed b t end"},
    };
    for (expansion_case& c : cases) expect_same_stitches(c, rebuild_offset_sections);
    EXPECT_EQ(section_modes(cases[0].p), "0 24 0 24 24");
    EXPECT_EQ(trailers(cases[0].p), "0/0/0 0/0/0");
    EXPECT_EQ(trailers(cases[1].p), "0/0/2 0/0/0");
}

TEST(SectionExpansion, RebuiltOffsetCirclesSewAsManyStitchesOnTheirCircle) {
    // The offset pass of a circle is sewn about the unshifted circle's centre; rebuilt for scaling, its
    // blocks are sewn as a circle of their own. That circle must be divided into as many stitches, every
    // needle point where it was or, where the pass's own frame truncates a coordinate the other way, one
    // unit beside it.
    auto p = pattern{}.feed(15, 141).circle({207, 42}, {110, 114}, pitch(21), offset(15)).end();
    ASSERT_EQ(begin_operation(buffers_of(p)), host_ok);
    const std::vector<sc_point> compact = p.needle_points();
    ASSERT_EQ(rebuild_offset_sections(p), ok);
    EXPECT_EQ(p.chain(), "feed d d t end");
    const std::vector<sc_point> rebuilt = p.needle_points();
    EXPECT_EQ(rebuilt.size(), compact.size());
    EXPECT_LE(test::farthest_apart(compact, rebuilt), 1);
}

TEST(SectionExpansion, FailuresAreReportedAndLoseNoBlock) {
    // An open polyline whose first move has no direction sews, but its pass cannot be shifted: the rebuild
    // is a failure, not the end of the walk, and the frame puts the chain back.
    auto p = pattern{}.feed(50, 0).polyline({{0, 0}, {100, 0}}, pitch(25), offset(10)).end();
    ASSERT_EQ(begin_operation(buffers_of(p)), host_ok);
    const std::string chain = p.chain();
    EXPECT_EQ(rebuild_offset_sections(p), err_failed);
    ASSERT_EQ(begin_operation(buffers_of(p)), host_ok);
    EXPECT_EQ(p.chain(), chain);

    // A section whose last point is followed by a function code, not a trailer, is sewn once: expanded,
    // the code stays.
    auto q = pattern{}.line(100, 0, pitch(25)).function(25, 3, 7).end();
    q.block_at(1).code |= SC_SECTION_BACK_AND_FORTH;
    q.make();
    ASSERT_EQ(begin_operation(buffers_of(q)), host_ok);
    const std::string sewn = q.sewn();
    ASSERT_EQ(expand_first_section(q), ok);
    EXPECT_EQ(q.sewn(), sewn);
    EXPECT_EQ(q.chain(), "b 25 end");
}

TEST(SectionExpansion, AFeedBlocksSectionBitsAreOnlyCleared) {
    // Regeneration sews a feed block as one plain feed whatever section bits and trailer it has; rewritten,
    // it must not grow into passes or take a connection of its own move.
    const auto feed_with_section = [](std::uint8_t mode) {
        auto p = pattern{}.line(30, 0, pitch(10)).feed(50, 0);
        p.block_at(p.next_block() - 1).code |= mode;
        sc_block_record trailer{};
        trailer.head = SC_BLOCK_CONTROL;
        trailer.code = SC_CONTROL_SHAPE_TRAILER;
        trailer.body.trailer.offset_width = 10;
        trailer.body.trailer.passes = 3;
        p.block(trailer).line(100, 0, pitch(25)).end();
        return p;
    };
    const auto check = [](pattern p, status (*rewrite)(pattern&)) {
        ASSERT_EQ(begin_operation(buffers_of(p)), host_ok);
        ASSERT_EQ(p.sewn(), "3 x 10,0 | feed 50,0 | 4 x 25,0 | end");
        ASSERT_EQ(rewrite(p), ok);
        EXPECT_EQ(p.sewn(), "3 x 10,0 | feed 50,0 | 4 x 25,0 | end");
        EXPECT_EQ(section_modes(p), "0 0 0");
    };
    for (const std::uint8_t mode : {SC_SECTION_MULTIPLE, SC_SECTION_BACK_AND_FORTH, SC_SECTION_OFFSET}) {
        SCOPED_TRACE(mode);
        check(feed_with_section(mode), expand_first_section);
    }
    check(feed_with_section(SC_SECTION_OFFSET), rebuild_offset_sections);
}

TEST(SectionExpansion, ATrailerBehindTheEndBacktackStillGivesTheWidthAndPasses) {
    // Regeneration reads the trailer anywhere among the settings blocks after the last point; so must the
    // expansion, or the passes it gives are lost.
    const auto trailer_second = [](pattern p) {
        std::swap(p.block_at(2), p.block_at(3)); // 1 line, 2 end back-tack, 3 trailer
        p.end();
        return p;
    };
    expansion_case cases[] = {
        {"one direction", trailer_second(pattern{}.line(100, 0, pitch(25), end_backtack(4, 2), multiple(3, 10))),
         "b > 2 feed b > 2 feed b > end"},
        {"back and forth", trailer_second(pattern{}.line(100, 0, pitch(25), end_backtack(4, 2), back_and_forth(2, 10))),
         "b > 2 feed b > end"},
        {"a zigzag keeps its reduced trailer next to the points",
         trailer_second(pattern{}.line(100, 0, pitch(25), zigzag(2, 6, 25), end_backtack(4, 2), multiple(2, 10))),
         "b t > 2 feed b t > end"},
        {"offset", trailer_second(pattern{}.line(100, 0, pitch(25), end_backtack(4, 2), offset(10))), "feed b > end"},
    };
    for (expansion_case& c : cases) expect_same_stitches(c, expand_first_section);
}

TEST(SectionExpansion, FindsSectionBlocksBySelector) {
    auto p = pattern{}
                 .line(10, 0, pitch(5))
                 .line(100, 0, pitch(25), multiple(2, 10))
                 .feed(10, 0)
                 .line(100, 0, pitch(25), offset(10))
                 .end();
    ASSERT_EQ(begin_operation(buffers_of(p)), host_ok);
    // Blocks: 1 line, 2 multiple line, 3 its trailer, 4 feed, 5 offset line, 6 its trailer, 7 end.
    struct row {
        block_no from;
        section_selector selector;
        block_no block;
        std::uint8_t mode;
    };
    const row rows[] = {
        {0, section_selector::any, 2, SC_SECTION_MULTIPLE},      {2, section_selector::offset, 5, SC_SECTION_OFFSET},
        {0, section_selector::multiple, 2, SC_SECTION_MULTIPLE}, {3, section_selector::multiple, no_block, 0},
        {5, section_selector::any, 5, SC_SECTION_OFFSET},
    };
    for (const row& r : rows) {
        const section_block found = find_next_section_block(r.from, r.selector);
        EXPECT_EQ(found.block, r.block) << "from " << r.from;
        EXPECT_EQ(found.mode, r.mode) << "from " << r.from;
    }
}

} // namespace
} // namespace sc
