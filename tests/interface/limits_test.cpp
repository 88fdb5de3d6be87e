// The limits that ordinary patterns never reach: a block buffer with no free slot, a stitch list with no free
// record, and a pattern file that cannot be written. An edit that runs into a full buffer halfway answers its
// code and leaves the host's buffers byte for byte as it found them.
#include "interface/buffer_snapshot.hpp"
#include "support/pattern.hpp"

#include <stitchcalc/stitchcalc.h>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace sc {
namespace {

using test::buffer_snapshot;
using test::difference;
using test::pattern;
using test::pitch;
using test::snapshot_of;

// Every record of the block buffer in use: the head, a feed, a line with a '*' value block, which sews no
// record, 19995 more one-stitch lines back and forth and the end block in the last record. The stitch list
// has two records to spare.
pattern full_block_buffer(int end_code) {
    pattern p;
    p.feed(5, 0).line(7, 2, pitch(20)).pending_value(3);
    for (int n = 0; p.next_block() < SC_BLOCK_CAPACITY - 1; ++n) p.line(n % 2 == 0 ? -7 : 7, 2, pitch(20));
    p.function(end_code).make();
    return p;
}

// Every record of the stitch list in use: a feed, 19998 stitches from 100 lines back and forth of 200 (the
// last of 198) stitches, and the end record; the block buffer is nearly empty.
pattern full_stitch_list(int end_code) {
    pattern p;
    p.feed(5, 0);
    for (int n = 0; n < 99; ++n) p.line(n % 2 == 0 ? 4000 : -4000, 10, pitch(20));
    p.line(-3960, 10, pitch(20));
    p.function(end_code).make();
    return p;
}

// What tkx_kukan_mod puts in place of its range: record 0 is not read, record 1 a line of `dx` at pitch 5.
std::array<sc_block_record, 2> replacement_line(std::int16_t dx) {
    std::array<sc_block_record, 2> r{};
    r[1].head = static_cast<std::uint8_t>(SC_BLOCK_MOVEMENT | SC_BLOCK_STITCH | +SC_KIND_LINE);
    r[1].body.movement.pitch = 5;
    r[1].body.movement.dx = dx;
    return r;
}

// One request: the header words and point 1 it sets, and how it calls its export.
struct edit {
    const char* name;
    std::function<void(sc_pattern_header&)> set;
    sc_point point;
    std::function<std::uint16_t(pattern&)> run;
};

std::function<std::uint16_t(pattern&)> plain(std::uint16_t SC_CALL (*fn)(sc_stitch_record*, sc_correspondence_record*,
                                                                         sc_block_record*, sc_point*,
                                                                         sc_pattern_header*)) {
    return [fn](pattern& p) { return p.call(fn); };
}

void at_stitch(sc_pattern_header& h, std::int16_t n) { h.cursor = h.range_start = n; }

void on_range(sc_pattern_header& h, std::int16_t a, std::int16_t b) {
    h.cursor = h.range_start = a;
    h.range_end = b;
    h.range_length = static_cast<std::int16_t>(b - a);
}

// Runs `e` on a copy of `fixture` and checks that it answers `want` and leaves the buffers as they were,
// the records behind the end of each list included.
void expect_refused_unchanged(const pattern& fixture, const edit& e, std::uint16_t want) {
    SCOPED_TRACE(e.name);
    pattern p = fixture;
    sc_pattern_header& h = p.header();
    e.set(h);
    h.point_count = 2;
    p.point_at(1) = e.point;
    const buffer_snapshot before = snapshot_of(p);
    EXPECT_EQ(e.run(p), want);
    EXPECT_EQ(difference(before, snapshot_of(p)), "");
}

TEST(Limits, AnEditThatNeedsABlockSlotWhenNoneIsFreeAnswers56AndChangesNothing) {
    static const auto replacement = replacement_line(20);
    const edit edits[] = {
        {"tdmsamadd: a copy of the cursor stitch", [](auto& h) { at_stitch(h, 100); }, {}, plain(tdmsamadd)},
        {"tdm1stadd: a stitch before the cursor", [](auto& h) { at_stitch(h, 100); }, {10, 5}, plain(tdm1stadd)},
        {"tbmblmp_p: ten lines become one",
         [](auto& h) {
             on_range(h, 100, 110);
             h.pitch = 20;
         },
         {},
         plain(tbmblmp_p)},
        {"tdhtaiari: a mirrored copy behind the pattern", [](auto& h) { h.operation_mode = 10; }, {}, plain(tdhtaiari)},
        {"tkx_maetunagi: a move joined in", [](auto& h) { on_range(h, 100, 100); }, {10, 5}, plain(tkx_maetunagi)},
        {"tkx_kukan_mod: two stitches replaced",
         [](auto& h) { on_range(h, 100, 102); },
         {},
         [](pattern& p) { return p.call(tkx_kukan_mod, replacement.data()); }},
    };
    const pattern p = full_block_buffer(SC_CODE_END_OF_PATTERN);
    ASSERT_EQ(p.result(), 0) << p.sewn();
    ASSERT_EQ(p.block_count(), SC_BLOCK_CAPACITY);
    ASSERT_EQ(p.stitch_count(), SC_STITCH_CAPACITY - 2);
    for (const edit& e : edits) expect_refused_unchanged(p, e, SC_RESULT_BLOCK_BUFFER_FULL);
}

TEST(Limits, AnEditThatOverflowsTheStitchListAnswers55AndChangesNothing) {
    static const auto replacement = replacement_line(4000);
    const edit edits[] = {
        {"tdmsamadd: a copy of the cursor stitch", [](auto& h) { at_stitch(h, 100); }, {}, plain(tdmsamadd)},
        {"tdm1stadd: a stitch before the cursor", [](auto& h) { at_stitch(h, 100); }, {10, 5}, plain(tdm1stadd)},
        {"tbmblmp_p: 100 stitches at half the pitch",
         [](auto& h) {
             on_range(h, 1, 101);
             h.pitch = 10;
         },
         {},
         plain(tbmblmp_p)},
        {"tbmblmzig: a zigzag over 100 stitches",
         [](auto& h) {
             on_range(h, 1, 101);
             h.pitch = 10;
             h.zigzag_width = 10;
             h.zigzag_type = 2;
         },
         {},
         plain(tbmblmzig)},
        {"tdhtaiari: a mirrored copy behind the pattern", [](auto& h) { h.operation_mode = 10; }, {}, plain(tdhtaiari)},
        {"tkx_maetunagi: a long move joined in",
         [](auto& h) { on_range(h, 100, 100); },
         {190, 0},
         plain(tkx_maetunagi)},
        {"tkx_kukan_mod: two stitches become 800",
         [](auto& h) { on_range(h, 100, 102); },
         {},
         [](pattern& p) { return p.call(tkx_kukan_mod, replacement.data()); }},
    };
    const pattern p = full_stitch_list(SC_CODE_END_OF_PATTERN);
    ASSERT_EQ(p.result(), 0) << p.sewn();
    ASSERT_EQ(p.stitch_count(), SC_STITCH_CAPACITY);
    for (const edit& e : edits) expect_refused_unchanged(p, e, SC_RESULT_STITCH_LIST_FULL);
}

// A pattern that ends with code 30 gets an end block {1, 31} from the end stage of every edit; when there is
// no room for it, the edit before it is undone.
TEST(Limits, AnEndBlockThatFindsNoRoomUndoesTheEdit) {
    const edit close{"tkx_returnend_make 1",
                     [](auto&) {},
                     {},
                     [](pattern& p) { return p.call(tkx_returnend_make, std::uint16_t{1}); }};
    const edit speed{"tdmallspd",
                     [](auto& h) {
                         at_stitch(h, 100);
                         h.speed = 0x20;
                     },
                     {},
                     plain(tdmallspd)};

    const pattern no_slot = full_block_buffer(30);
    ASSERT_EQ(no_slot.block_count(), SC_BLOCK_CAPACITY);
    EXPECT_EQ(no_slot.result(), SC_RESULT_BLOCK_BUFFER_FULL);
    expect_refused_unchanged(no_slot, close, SC_RESULT_BLOCK_BUFFER_FULL);

    const pattern no_record = full_stitch_list(30);
    ASSERT_EQ(no_record.stitch_count(), SC_STITCH_CAPACITY);
    EXPECT_EQ(no_record.result(), SC_RESULT_STITCH_LIST_FULL);
    expect_refused_unchanged(no_record, close, SC_RESULT_STITCH_LIST_FULL);
    expect_refused_unchanged(no_record, speed, SC_RESULT_STITCH_LIST_FULL);
}

using bytes = std::vector<std::uint8_t>;

// The file of a pattern as fGet_Udat reads it: an 80-byte header with the block byte length at bytes 4-7, then
// the blocks up to the end block.
bytes pattern_file(pattern& p) {
    bytes out(80);
    const auto length = static_cast<std::uint32_t>(16 * p.block_count());
    for (std::size_t i = 0; i < 4; ++i) out[4 + i] = static_cast<std::uint8_t>(length >> (8 * i));
    const auto* blocks = reinterpret_cast<const std::uint8_t*>(&p.block_at(0));
    out.insert(out.end(), blocks, blocks + length);
    return out;
}

// A folder of its own in the temporary directory, removed with what it holds.
class temp_folder {
  public:
    temp_folder()
        : path_(std::filesystem::temp_directory_path() / ("stitchcalc-limits-" + std::to_string(::getpid()))) {
        std::filesystem::create_directories(path_);
    }
    ~temp_folder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    temp_folder(const temp_folder&) = delete;
    temp_folder& operator=(const temp_folder&) = delete;
    temp_folder(temp_folder&&) = delete;
    temp_folder& operator=(temp_folder&&) = delete;

    std::string file(const char* name, const bytes& content) const {
        const auto at = path_ / name;
        std::ofstream(at, std::ios::binary)
            .write(reinterpret_cast<const char*>(content.data()), static_cast<std::streamsize>(content.size()));
        return at.string();
    }
    std::string path() const { return path_.string(); }

  private:
    std::filesystem::path path_;
};

bytes content_of(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A file that cannot be opened for update answers 1000 before reading a byte: the buffers stay as the rebuild
// of the host's own pattern made them. A folder cannot be opened so by anyone; a read-only file can, by root.
TEST(Limits, AFileThatCannotBeOpenedForUpdateAnswers1000AndKeepsTheHostPattern) {
    temp_folder folder;
    pattern source = pattern{}.feed(50, 0).line(100, 0, pitch(25)).end();
    const bytes content = pattern_file(source);
    const std::string read_only = folder.file("read-only.pat", content);
    ::chmod(read_only.c_str(), 0444);

    std::vector<std::string> paths = {folder.path()};
    if (::geteuid() != 0) paths.push_back(read_only);
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        pattern host = pattern{}.line(0, 30, pitch(10)).end();
        const buffer_snapshot before = snapshot_of(host);
        EXPECT_EQ(host.call(&fGet_Udat, path.c_str()), SC_RESULT_FILE_OPEN);
        EXPECT_EQ(difference(before, snapshot_of(host)), "");
    }
    EXPECT_EQ(content_of(read_only), content);
}

// A file that opens but takes no more bytes than it has, as on a full disk (a limit that binds root too):
// the write of the derived stitch data fails and answers 1003, and the buffers hold the file's pattern,
// rebuilt, as a successful read-back leaves them.
TEST(Limits, AFullSizeFileThatCannotGrowAnswers1003WithItsPatternRebuilt) {
    pattern source = full_block_buffer(SC_CODE_END_OF_PATTERN);
    ASSERT_EQ(source.result(), 0);
    const bytes content = pattern_file(source);
    temp_folder folder;
    const std::string path = folder.file("full.pat", content);

    pattern host = pattern{}.line(0, 30, pitch(10)).end();
    {
        const auto previous_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit previous{};
        ::getrlimit(RLIMIT_FSIZE, &previous);
        rlimit no_growth = previous;
        no_growth.rlim_cur = content.size();
        ::setrlimit(RLIMIT_FSIZE, &no_growth);
        host.call(&fGet_Udat, path.c_str());
        ::setrlimit(RLIMIT_FSIZE, &previous);
        (void)std::signal(SIGXFSZ, previous_handler);
    }
    EXPECT_EQ(host.result(), SC_RESULT_FILE_WRITE);
    EXPECT_EQ(difference(snapshot_of(source), snapshot_of(host)), "");
    EXPECT_EQ(content_of(path).size(), content.size());
}

} // namespace
} // namespace sc
