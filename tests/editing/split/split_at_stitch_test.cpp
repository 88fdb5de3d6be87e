// The split dispatcher: where a split at a stitch cuts, what it answers, and the range splits built on it.
#include "editing/split/split_at_stitch.hpp"

#include "editing/edit_frame.hpp"
#include "split_fixture.hpp"
#include "store/block_buffer.hpp"
#include "store/block_chain.hpp"
#include "store/block_codec.hpp"
#include "support/pattern.hpp"

#include <gtest/gtest.h>

#include <string>

namespace sc {
namespace {

using test::back_and_forth;
using test::multiple;
using test::pattern;
using test::pitch;
using test::start_backtack;
using test::zigzag;

// Checks splits by running them inside an edit on small patterns and comparing the resulting block
// chain and sewn stitches with expected strings. A table drives both split entry points through
// one helper, after which single tests cover the list's end, deleting a range, the blocks answered
// for a range, and expanding sections. Record numbers count from 0 over the whole pattern, feeds
// and function codes included, so a leading feed makes a line's first stitch record 1. Answers are
// block numbers, so they are examined inside the edit that produced them.
enum class entry : std::uint8_t { split, keep_start };

result<block_no> split_by(entry e, int n) {
    return e == entry::split ? split_at_stitch(n) : split_at_stitch_keep_start(n);
}

TEST(SplitAtStitch, CutsSoThatTheStitchBeginsABlockAndThePatternSewsTheSame) {
    // Every line divides evenly into its pieces, so the pieces sew exactly the stitches the shape sewed.
    struct row {
        const char* what{};
        pattern p;
        entry how{};
        // Record to split at, numbered as the pattern sews before the split; for a section it
        // counts through the passes, so 8 is the second stitch of the second pass.
        int n{};
        const char* chain{}; // after the split, in chain order
    };
    // In the zigzag rows the pairs are records 1-2, 3-4 and so on. A cut at 5 falls between pairs
    // and needs no single stitches; a cut at 4 falls inside pair 3-4, so both become single
    // stitches ("a a") and the zigzag resumes at 5.
    row rows[] = {
        {"a plain line at its third own stitch", pattern{}.feed(50, 0).line(100, 0, pitch(25)).end(), entry::split, 3,
         "feed b b end"},
        {"a plain line at its first own stitch: nothing is cut", pattern{}.feed(50, 0).line(100, 0, pitch(25)).end(),
         entry::split, 1, "feed b end"},
        {"a function code's record: nothing is cut",
         pattern{}.line(100, 0, pitch(25)).function(25, 3, 7).line(50, 0, pitch(25)).end(), entry::split, 4,
         "b 25 b end"},
        {"a section is expanded into its passes first",
         pattern{}.feed(50, 0).line(100, 0, pitch(25), multiple(2, 10)).end(), entry::split, 8,
         "feed b 2 feed b b end"},
        {"a one-sided zigzag line cut at its own parity",
         pattern{}.feed(50, 0).line(100, 0, pitch(25), zigzag(0, 4, 25)).end(), entry::split, 5, "feed b t b t end"},
        {"a one-sided zigzag line cut at the other parity: n - 1 and n become single stitches",
         pattern{}.feed(50, 0).line(100, 0, pitch(25), zigzag(0, 4, 25)).end(), entry::split, 4,
         "feed b t a a b t end"},
        {"keep_start at a clean first stitch leaves the line whole",
         pattern{}.feed(50, 0).line(100, 0, pitch(25)).end(), entry::keep_start, 1, "feed b end"},
        {"keep_start behind a start back-tack of one stroke: the start is displaced, the split runs",
         pattern{}.feed(50, 0).line(100, 0, pitch(25), start_backtack(2, 2)).end(), entry::keep_start, 3,
         "feed a a b end"},
    };
    for (row& r : rows) {
        SCOPED_TRACE(r.what);
        // An empty edit comes first, so that the baseline text has been through the same edit
        // steps as the split pattern and a difference can only come from the split.
        ASSERT_EQ(test::run_edit(r.p, [] { return ok; }), ok);
        const std::string sewn = r.p.sewn();
        ASSERT_EQ(test::run_edit(r.p,
                                 [&] {
                                     const auto answer = split_by(r.how, r.n);
                                     test::expect_answer_precedes(answer, r.n);
                                     return answer ? ok : answer.code();
                                 }),
                  ok);
        EXPECT_EQ(r.p.chain(), r.chain);
        EXPECT_EQ(r.p.sewn(), sewn);
        // This must hold in the rows that cut nothing too, because there record n already begins
        // its block.
        EXPECT_EQ(test::first_record_of_block_at(r.n), r.n);
    }
}

TEST(SplitAtStitch, AtTheEndOfTheList) {
    // Blocks: 1 line, 2 end. The end record is the list's last, so n = stitch count lies behind it.
    pattern p;
    p.line(100, 0, pitch(25)).end();
    ASSERT_EQ(test::run_edit(p,
                             [&] {
                                 // Four stitches and the end record give a count of 5, so n is 5,
                                 // one past the last record 4. That position is still accepted,
                                 // while 6 is not found. Neither accepted call changes the chain,
                                 // so the calls can share one edit.
                                 const int n = header().stitch_count;
                                 EXPECT_EQ(*split_at_stitch(n), 1);
                                 EXPECT_EQ(*split_at_stitch_keep_start(n), 2);
                                 EXPECT_EQ(split_at_stitch(n + 1).code(), err_not_found);
                                 return ok;
                             }),
              ok);
    EXPECT_EQ(p.chain(), "b end");
}

TEST(SplitAtStitch, CutStitchRangeDeletesWhatMadeTheRange) {
    // A line of twelve stitches 0..11: 5..8 go, and what made 9..11 follows what made 0..4.
    pattern p;
    p.line(300, 0, pitch(25)).end();
    // The range is half-open: 9 is the first stitch that stays.
    ASSERT_EQ(test::run_edit(p, [] { return code_of(cut_stitch_range(5, 9)); }), ok);
    EXPECT_EQ(p.chain(), "b b end");
    // Five stitches of 25 remain in front (125) and three behind (75).
    EXPECT_EQ(p.block_at(1).body.movement.dx, 125);
    EXPECT_EQ(p.block_at(2).body.movement.dx, 75);
    EXPECT_EQ(p.sewn(), "8 x 25,0 | end");
    // The former stitch 9 has moved up to 5 and still begins its own block, so the two remaining
    // pieces are not merged.
    EXPECT_EQ(test::first_record_of_block_at(5), 5);
}

TEST(SplitAtStitch, SplitStitchRangeAnswersTheBlocksThatMakeIt) {
    pattern p;
    p.feed(50, 0).line(300, 0, pitch(25)).end();
    ASSERT_EQ(test::run_edit(p,
                             [] {
                                 // The feed is record 0 and the line sews 1 to 12, so the pieces
                                 // hold 1-3, 4-7 and 8-12. The answer's start is the block before
                                 // the range and its end is the range's last block, so a walk over
                                 // the range begins at the block after start.
                                 const auto range = split_stitch_range(4, 8);
                                 if (!range) return range.code();
                                 // One block, for stitches 4..7, stands between start and end.
                                 const auto made = chain_next_block(range->start);
                                 EXPECT_TRUE(made && *made == range->end);
                                 EXPECT_EQ(*find_block_of_stitch(4), range->end);
                                 EXPECT_EQ(*find_block_of_stitch(7), range->end);
                                 return ok;
                             }),
              ok);
    EXPECT_EQ(p.chain(), "feed b b b end");
}

TEST(SplitAtStitch, SplitAllSectionsRewritesEverySection) {
    pattern p;
    p.line(100, 0, pitch(25), multiple(2, 10)).feed(50, 0).line(100, 0, pitch(25), back_and_forth(2, 10)).end();
    ASSERT_EQ(test::run_edit(p, [] { return ok; }), ok);
    const std::string sewn = p.sewn();
    ASSERT_EQ(test::run_edit(p, [] { return split_all_sections(); }), ok);
    EXPECT_EQ(p.sewn(), sewn);
    // Each section becomes two plain lines joined by function code 2 and a feed; the feed between
    // the sections stays.
    EXPECT_EQ(p.chain(), "b 2 feed b feed b 2 feed b end");
    for (int b = 1; b < p.block_count(); ++b) {
        // The section bits count only in movement blocks, so the head is tested first; other
        // blocks are passed over whatever their code holds.
        const bool sectioned = p.block_at(b).head >= head::movement && (p.block_at(b).code & move_bits::section_mask);
        EXPECT_FALSE(sectioned) << b;
    }
}

} // namespace
} // namespace sc
