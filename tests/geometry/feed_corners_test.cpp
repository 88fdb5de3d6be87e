/*
 * Checks the pass that turns feeds (code 3) into code 27 where a run of feeds ends or bends, and
 * the turn test for two moves. The list tests lay records by hand, run mark_feed_corners and
 * compare the remaining codes as one string. The pass also removes zero stitches together with
 * their correspondence records and cuts the list after the first end code, so the stitch count in
 * the header can shrink.
 */
#include "geometry/feed_corners.hpp"

#include "store/bound_buffers.hpp"
#include "store/codes.hpp"
#include "store/correspondence.hpp"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace sc {
namespace {

TEST(FeedCorners, TurnTestMarksFifteenDegreesOrMore) {
    struct row {
        vec before, after;
        bool turns{};
    };
    const row rows[] = {
        {{100, 0}, {100, 0}, false}, // straight on
        {{100, 0}, {98, 17}, false}, // 9.8 degrees
        {{100, 0}, {94, 34}, true},  // 19.9 degrees
        {{0, 100}, {-34, 94}, true}, // the same turn, rotated
        {{100, 0}, {0, -100}, true}, // a right angle
        {{100, 0}, {-100, 0}, true}, // straight back
        {{100, 0}, {0, 0}, false},   // a zero vector has no direction
        {{0, 0}, {50, 50}, false},   // nor does a zero vector before
    };
    for (const row& r : rows)
        EXPECT_EQ(feed_turn_test_15deg(r.before, r.after), r.turns)
            << r.before.x << "," << r.before.y << " -> " << r.after.x << "," << r.after.y;
}

struct record {
    std::uint8_t code{};
    vec move;
};

class FeedCornersList : public ::testing::Test {
  protected:
    void SetUp() override {
        b_ = &testing::bind_zeroed_buffers();
        // As at initialisation: the rewrites leave the table alone.
        set_correspondence_flags_byte(0);
    }
    // The switch is set apart from the buffers bound in SetUp, so it is put back by hand for the
    // tests that follow.
    void TearDown() override { set_correspondence_flags_byte(table_switch::in_use); }

    void lay(std::initializer_list<record> records) {
        std::int16_t n = 0;
        for (const record& r : records) {
            b_->stitches[n] = {r.code, 0, 0, r.move.x, r.move.y, {}};
            // Owner k + 1 for record k tells the records apart after some have been removed.
            b_->owners[n] = {0, 0, static_cast<std::uint16_t>(n + 1)};
            ++n;
        }
        b_->header.stitch_count = n;
    }
    std::string codes() const {
        std::string s;
        for (int k = 0; k < b_->header.stitch_count; ++k)
            s += (s.empty() ? "" : " ") + std::to_string(b_->stitches[k].code);
        return s;
    }

    testing::test_buffers* b_ = nullptr;
};

TEST_F(FeedCornersList, RunEndsAndTurnsBecomeCode27) {
    constexpr std::uint8_t s = code::stitch;
    constexpr std::uint8_t f = code::feed;
    struct row {
        const char* name{};
        std::initializer_list<record> records;
        const char* codes{};
        // err_failed comes back when the list holds an end code, although the rewriting has been
        // done; the lists without one give ok.
        status result{};
    };
    // In the second row record 1 is the last feed before the turn and record 3 the last of the
    // run, so both become 27, while record 0 stays 3.
    const row rows[] = {
        {"straight run", {{s, {10, 0}}, {f, {50, 0}}, {f, {50, 0}}, {f, {50, 0}}, {s, {10, 0}}}, "1 3 3 27 1", ok},
        {"turn of 90 degrees, then the end",
         {{f, {50, 0}}, {f, {50, 0}}, {f, {0, 50}}, {f, {0, 50}}, {code::end_of_pattern, {}}},
         "3 27 3 27 31",
         err_failed},
        {"turn of 20 degrees", {{s, {10, 0}}, {f, {100, 0}}, {f, {94, 34}}, {s, {1, 0}}}, "1 27 27 1", ok},
        {"turn of 10 degrees", {{s, {10, 0}}, {f, {100, 0}}, {f, {98, 17}}, {s, {1, 0}}}, "1 3 27 1", ok},
        {"small feed inside a run is passed over",
         {{s, {10, 0}}, {f, {50, 0}}, {f, {1, 3}}, {f, {50, 0}}, {s, {1, 0}}},
         "1 3 3 27 1",
         ok},
        {"small first feed is no reference",
         {{s, {10, 0}}, {f, {2, 1}}, {f, {50, 0}}, {f, {0, 50}}, {s, {1, 0}}},
         "1 3 27 27 1",
         ok},
        {"record 0 is never rewritten", {{f, {50, 0}}, {s, {10, 0}}}, "3 1", ok},
        {"run at the end of the list", {{s, {10, 0}}, {f, {50, 0}}, {f, {50, 0}}}, "1 3 27", ok},
    };
    for (const row& r : rows) {
        lay(r.records);
        EXPECT_EQ(mark_feed_corners(), r.result) << r.name;
        EXPECT_EQ(codes(), r.codes) << r.name;
    }
}

TEST_F(FeedCornersList, ZeroStitchesGoWithTheirCorrespondenceRecords) {
    lay({{code::stitch, {10, 0}},
         {code::stitch, {0, 0}},
         {0x21, {0, 0}}, // a zero stitch with speed bits
         {code::stitch, {5, 0}},
         {code::feed, {0, 0}}, // a zero feed stays
         {code::end_of_pattern, {}},
         {code::stitch, {7, 0}}});
    // Each removal draws this record in: owners 1 2 3 4 5 6 7 99 become 1 3 4 5 6 7 99 99 and then
    // 1 4 5 6 7 99 99 99.
    b_->owners[7] = {0, 0, 99}; // the record just past the list
    EXPECT_EQ(mark_feed_corners(), err_failed);
    // Four of seven records are left: two zero stitches are gone, and (7, 0) lay behind the end
    // code. The zero feed, last of its run, has become 27.
    EXPECT_EQ(codes(), "1 1 27 31");
    EXPECT_EQ(b_->stitches[1].dx, 5);

    // The table closes up; behind the list it shifts as if each removal had moved it down by one.
    std::vector<int> owners;
    owners.reserve(8);
    for (int k = 0; k < 8; ++k) owners.push_back(b_->owners[k].owner);
    EXPECT_EQ(owners, (std::vector<int>{1, 4, 5, 6, 7, 99, 99, 99}));
}

TEST_F(FeedCornersList, ListEndsAfterTheFirstEndCode) {
    lay({{code::stitch, {10, 0}}, {8, {}}, {code::stitch, {10, 0}}, {code::end_of_pattern, {}}});
    EXPECT_EQ(mark_feed_corners(), err_failed);
    // Code 8 ends the list as 31 does; the two records behind it are dropped.
    EXPECT_EQ(codes(), "1 8");

    // A negative count is taken as an empty list and set to 0.
    b_->header.stitch_count = -4;
    EXPECT_EQ(mark_feed_corners(), ok);
    EXPECT_EQ(b_->header.stitch_count, 0);
}

} // namespace
} // namespace sc
