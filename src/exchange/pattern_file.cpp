// Reading a pattern file back and rewriting it with the data derived from its blocks.
#include "exchange/pattern_file.hpp"

#include "frame/file_header.hpp"
#include "frame/operation_frame.hpp"
#include "frame/rebuild.hpp"
#include "store/block_codec.hpp"
#include "store/codes.hpp"
#include "store/host.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <span>

namespace sc {
namespace {

inline constexpr host_code host_file_open = SC_RESULT_FILE_OPEN;
inline constexpr host_code host_file_short = SC_RESULT_FILE_SHORT;
inline constexpr host_code host_file_write = SC_RESULT_FILE_WRITE;
inline constexpr host_code host_file_no_blocks = SC_RESULT_FILE_NO_BLOCKS;

constexpr std::uint32_t block_buffer_bytes = block_capacity * sizeof(block_record);

// A file open for reading and update, closed when it goes out of scope unless close() ran first.
class update_file {
  public:
    explicit update_file(const char* path) : file_(path != nullptr ? std::fopen(path, "r+b") : nullptr) {}
    ~update_file() {
        if (file_ != nullptr) (void)std::fclose(file_); // only after a failure, which is already answered
    }
    update_file(const update_file&) = delete;
    update_file& operator=(const update_file&) = delete;
    update_file(update_file&&) = delete;
    update_file& operator=(update_file&&) = delete;

    bool is_open() const { return file_ != nullptr; }
    bool read(void* to, std::size_t bytes) { return std::fread(to, 1, bytes, file_) == bytes; }
    bool write(const void* from, std::size_t bytes) { return std::fwrite(from, 1, bytes, file_) == bytes; }
    void rewind() { std::rewind(file_); }
    // Whether everything written reached the file: a failed flush or close loses buffered bytes.
    bool close() {
        const bool flushed = std::fflush(file_) == 0;
        const bool closed = std::fclose(file_) == 0;
        file_ = nullptr;
        return flushed && closed;
    }

  private:
    std::FILE* file_;
};

std::uint32_t u32_at(std::span<const std::uint8_t> bytes, std::size_t at) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(bytes[at + i]) << (8 * i);
    return v;
}

// Bytes of `count` records of `size`; a count outside the tables is cut to them.
std::size_t bytes_of(int count, std::size_t size, int capacity) {
    return static_cast<std::size_t>(std::clamp(count, 0, capacity)) * size;
}

bool is_block_of_code(int n, std::uint8_t c) { return is_control(block_at(n)) && block_at(n).code == c; }

// Whether every later call takes the same `n` blocks from the buffer and sews them the same: it sews up to the
// first end block (an empty record met first becomes a code-31 one), and appends a code-31 block to a pattern
// that does not end with one. So the blocks must end with code 31 there, or with a code-30 end and the code-31
// block that closes it. A file that ends elsewhere would be rewritten with a pattern no later call sews.
bool ends_where_later_calls_end(int n) {
    const int to_end = count_blocks_to_end();
    if (!is_block_of_code(n - 1, code::end_of_pattern)) return false;
    return to_end == n || (to_end == n - 1 && n >= 3 && is_block_of_code(n - 2, code::end_30));
}

} // namespace

host_code reload_pattern_file(const char* path) {
    update_file file(path);
    if (!file.is_open()) return host_file_open;

    const auto file_header = pattern_file_header();
    if (!file.read(file_header.data(), file_header.size())) return host_file_short;
    const std::uint32_t block_bytes = u32_at(file_header, file_header_at::block_bytes);
    if (block_bytes > block_buffer_bytes) return host_block_buffer_full; // refused before a byte is read
    header().block_count = static_cast<std::int16_t>(block_bytes / sizeof(block_record));
    // Record 0 only heads the chain and is never sewn: a file needs a block after it.
    if (header().block_count < 2) return host_file_no_blocks;
    if (!file.read(bound().blocks, block_bytes)) return host_file_short;
    if (!ends_where_later_calls_end(header().block_count)) return map_error_code(err_failed);

    if (const status built = build_pattern_from_blocks(header().block_count); built != ok) return map_error_code(built);
    write_image_tag();

    // The build recorded the sizes it wrote into the header; the parts follow in the order of the header.
    const int stitches = image_stitch_count();
    file.rewind();
    const bool written =
        file.write(file_header.data(), file_header.size()) &&
        file.write(bound().blocks, bytes_of(header().block_count, sizeof(block_record), block_capacity)) &&
        file.write(bound().owners, bytes_of(stitches, sizeof(correspondence_record), stitch_capacity)) &&
        file.write(bound().stitches, bytes_of(stitches, sizeof(stitch_record), stitch_capacity));
    if (!written) return host_file_write;
    return file.close() ? host_ok : host_file_write;
}

} // namespace sc
