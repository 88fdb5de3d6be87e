// Outside data, as a host passes it on: record streams, compact stitch lists, block images, pattern files,
// raw block buffers and single records. The first byte picks the kind, the next 100 bytes are the pattern
// header, and the rest is the data itself. Every answer must come without a crash, a hang or a touch outside
// the buffers; a conversion that succeeds must leave a pattern that the next rebuild sews the same.
#include "host_buffers.hpp"

#include <stitchcalc/stitchcalc.h>

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

using sc::fuzz::broken;
using sc::fuzz::host;

enum class kind : std::uint8_t {
    big_endian_stream,
    big_endian_stream_20000,
    little_endian_stream,
    compact_list,
    block_image,
    pattern_file,
    raw_blocks,
    block_check,
    stream_check,
    code_check,
    single_record,
    merge_blocks,
    count
};

// Copies as much of `data` as fits into `to`; the rest of `to` stays as it was.
void fill(void* to, std::size_t capacity, const std::vector<std::uint8_t>& data) {
    if (!data.empty()) std::memcpy(to, data.data(), std::min(capacity, data.size()));
}

// A conversion that answered 0 has rebuilt the pattern: a second rebuild must accept it and sew the same.
void sews_again(host& h, host& before, const char* name) {
    before.copy_from(h);
    if (const std::uint16_t again = h.rebuild(); again != 0) broken(name, "the next rebuild fails", again);
    if (!sc::fuzz::same_stitches(before, h)) {
        sc::fuzz::print_pattern("after the call", before, 12);
        sc::fuzz::print_pattern("after the next rebuild", h, 12);
        sc::fuzz::print_difference(before, h);
        broken(name, "the next rebuild sews otherwise", 0);
    }
}

std::size_t count_of(std::int16_t count) { return count > 0 ? static_cast<std::size_t>(count) : 0; }

std::string temporary_file(const std::vector<std::uint8_t>& content) {
    std::string path = (std::filesystem::temp_directory_path() / "stitchcalc-fuzz-XXXXXX").string();
    const int fd = mkstemp(path.data());
    if (fd < 0) std::abort();
    std::size_t written = 0;
    while (written < content.size()) {
        const ssize_t n = write(fd, content.data() + written, content.size() - written);
        if (n <= 0) std::abort();
        written += static_cast<std::size_t>(n);
    }
    close(fd);
    return path;
}

void run(FuzzedDataProvider& in, host& h, host& spare) {
    const auto which = static_cast<kind>(in.ConsumeIntegralInRange<int>(0, static_cast<int>(kind::count) - 1));
    fill(h.header, sizeof(sc_pattern_header), in.ConsumeBytes<std::uint8_t>(sizeof(sc_pattern_header)));
    const std::uint16_t argument = in.ConsumeIntegral<std::uint16_t>();
    const std::vector<std::uint8_t> data = in.ConsumeRemainingBytes<std::uint8_t>();
    sc_stitch_record* const s = h.stitches;
    sc_correspondence_record* const o = h.owners;
    sc_block_record* const b = h.blocks;
    sc_point* const p = h.points;
    sc_pattern_header* const hd = h.header;

    switch (which) {
    case kind::big_endian_stream:
    case kind::big_endian_stream_20000:
    case kind::little_endian_stream: {
        fill(h.stream, sc::fuzz::stream_bytes, data);
        const auto convert = which == kind::big_endian_stream         ? td_kk2qq_byte
                             : which == kind::big_endian_stream_20000 ? td_kk2qq_byte_20000Block
                                                                      : td_wv2qq_byte;
        const std::uint16_t answer = convert(s, o, b, p, hd, h.stream, &h.length);
        if (answer == 0 && h.length > sc::fuzz::stream_bytes) broken("stream conversion", "image too long", answer);
        if (answer == 0) sews_again(h, spare, "stream conversion");
        return;
    }
    case kind::compact_list: {
        fill(s, SC_STITCH_CAPACITY * sizeof(sc_stitch_record), data);
        spare.copy_from(h);
        const std::uint16_t answer = td_uu_vu2k(s, o, b, p, hd, static_cast<std::int16_t>(argument));
        if (answer == SC_RESULT_COMPACT_NO_END && !h.same_as(spare)) broken("td_uu_vu2k", "changed a buffer", answer);
        if (answer == 0) sews_again(h, spare, "td_uu_vu2k");
        return;
    }
    case kind::block_image: {
        fill(h.stream, sc::fuzz::stream_bytes, data);
        spare.copy_from(h);
        const std::uint16_t answer = tkx_dxf_kdate_merge(s, o, b, p, hd, h.stream, argument);
        if (answer != 0 && std::memcmp(h.stream, spare.stream, sc::fuzz::stream_bytes) != 0)
            broken("tkx_dxf_kdate_merge", "wrote the image of a failed merge", answer);
        return;
    }
    case kind::pattern_file: {
        // Now and then the file may not grow: the rewrite, which adds the stitch list, cannot be completed.
        const bool cannot_grow = (argument & 1) != 0;
        const std::string path = temporary_file(data);
        rlimit before{};
        getrlimit(RLIMIT_FSIZE, &before);
        // A write beyond the limit must fail with EFBIG, as on a full disk, instead of raising SIGXFSZ, which
        // the fuzzer's own handler takes for the target's exit. Its handlers are set after initialisation, so
        // the signal is ignored here, around the call.
        struct sigaction ignore {};
        struct sigaction xfsz_action {};
        ignore.sa_handler = SIG_IGN;
        sigaction(SIGXFSZ, &ignore, &xfsz_action);
        if (cannot_grow) {
            const rlimit file_size{data.size(), before.rlim_max};
            setrlimit(RLIMIT_FSIZE, &file_size);
        }
        const std::uint16_t answer = fGet_Udat(s, o, b, p, hd, path.c_str());
        setrlimit(RLIMIT_FSIZE, &before);
        sigaction(SIGXFSZ, &xfsz_action, nullptr);
        std::remove(path.c_str());
        // The rewrite is cut only when it needs more than the file held: the header, the blocks, and four and
        // sixteen bytes for each stitch.
        const std::size_t rewritten =
            sc::fuzz::file_header_bytes + sizeof(sc_block_record) * count_of(hd->block_count) +
            (sizeof(sc_correspondence_record) + sizeof(sc_stitch_record)) * count_of(hd->stitch_count);
        if (cannot_grow && answer == 0 && hd->stitch_count > 0 && rewritten > data.size())
            broken("fGet_Udat", "reports a cut write as done", 0);
        if (answer == 0 && std::getenv("STITCHCALC_FUZZ_TRACE")) sc::fuzz::print_pattern("file", h, 6);
        if (answer == 0) sews_again(h, spare, "fGet_Udat");
        return;
    }
    case kind::raw_blocks:
    case kind::merge_blocks: {
        fill(b, SC_BLOCK_CAPACITY * sizeof(sc_block_record), data);
        const std::uint16_t answer = which == kind::raw_blocks
                                         ? h.rebuild()
                                         : tkx_kdate_merge(s, o, b, p, hd, static_cast<std::int16_t>(argument));
        if (answer == 0) sews_again(h, spare, which == kind::raw_blocks ? "td_qq2qu_Making" : "tkx_kdate_merge");
        return;
    }
    case kind::block_check:
        fill(b, SC_BLOCK_CAPACITY * sizeof(sc_block_record), data);
        (void)td_QBlockData_chk(b, hd, h.marks);
        return;
    case kind::stream_check:
        fill(h.stream, sc::fuzz::stream_bytes, data);
        (void)td_kk2qq_chk(h.stream, hd, 0, h.stream_check_marks);
        return;
    case kind::code_check: {
        fill(s, SC_STITCH_CAPACITY * sizeof(sc_stitch_record), data);
        const auto last = static_cast<std::int16_t>(hd->parameter_38);
        (void)tkx_codechk(s, hd, argument, last, h.marks);
        return;
    }
    case kind::single_record: {
        fill(s, sizeof(sc_stitch_record), data);
        (void)tkx_1ku_2_1k(s, b);
        (void)tdarcrck(hd->stitch_count, hd->block_count, hd->end_code_mode, hd->cursor,
                       static_cast<std::int16_t>(argument));
        return;
    }
    case kind::count: return;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static host h;
    static host spare;
    h.clear();
    FuzzedDataProvider in(data, size);
    run(in, h, spare);
    return 0;
}
