/*
 * Checks the computed image size, and that size and tag writes change only their own bytes of a
 * header loaded into shared state.
 */
#include "frame/file_header.hpp"

#include "store/host.hpp"

#include <gtest/gtest.h>

#include <array>

namespace sc {
namespace {

std::uint32_t u32_at(std::size_t at) {
    const auto h = pattern_file_header();
    // The lowest byte comes first, whatever the host's byte order.
    return static_cast<std::uint32_t>(h[at] | h[at + 1] << 8 | h[at + 2] << 16 | h[at + 3] << 24);
}

TEST(FrameFileHeader, ImageSizeCountsTheCorrespondenceTableOnlyWithBlocks) {
    pattern_header h{};
    store_buffers({nullptr, nullptr, nullptr, nullptr, &h});
    set_image_stitch_count(100);
    h.block_count = 10;
    // Stitches take 100 * 16, blocks 10 * 16 and the table 100 * 4 bytes.
    EXPECT_EQ(get_image_size(), 80u + 1600u + 160u + 400u);
    h.block_count = 0;
    EXPECT_EQ(get_image_size(), 80u + 1600u);
}

TEST(FrameFileHeader, SizesAndTagGoToTheirBytesAndTheLoadedValuesStay) {
    std::array<std::uint8_t, image_header_bytes> loaded{};
    // Byte i holds i + 1, so an untouched byte still tells its offset: 13 at offset 12.
    for (std::size_t i = 0; i < loaded.size(); ++i) loaded[i] = static_cast<std::uint8_t>(i + 1);
    load_file_header(loaded);

    set_file_header_sizes(300, 21);
    write_image_tag();

    EXPECT_EQ(u32_at(file_header_at::block_bytes), 21u * 16u);
    EXPECT_EQ(u32_at(file_header_at::stitch_bytes), 300u * 16u);
    const auto h = pattern_file_header();
    EXPECT_EQ(std::string(h.begin() + 60, h.begin() + 64), "DLLQ");
    EXPECT_EQ(h[file_header_at::kept_values], 17);
    EXPECT_EQ(h[0], 1);
    EXPECT_EQ(h[12], 13);
}

} // namespace
} // namespace sc
