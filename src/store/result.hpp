// Internal results. Every internal function answers 0 or a negative internal code; the frame that ends the
// work maps the code once to the host's result code (frame/result_map).
#pragma once

#include <cstdint>

namespace sc {

using status = std::int16_t; // 0, or a negative internal code

// A negative internal code on its way up. It converts to `status`, and a `result<T>` built from it holds no
// value, so `return err_failed;` reads the same in either kind of function.
struct failure {
    status code;
    constexpr operator status() const { return code; }
};

inline constexpr status ok = 0;
inline constexpr failure err_failed{-1};
inline constexpr failure err_no_shape_handler{-30};
inline constexpr failure err_chain_broken{-31};
inline constexpr failure err_not_found{-32};
inline constexpr failure err_block_buffer_full{-33};
inline constexpr failure err_stitch_index{-34};
inline constexpr failure err_outside_area{-35};
inline constexpr failure err_offset_failed{-36};
inline constexpr failure err_too_many_steps{-37};
inline constexpr failure err_coordinate_overflow{-38};
inline constexpr failure err_step_list_full{-39};
inline constexpr failure err_stream_size{-41};
inline constexpr failure err_point_list_full{-44};
inline constexpr failure err_float_range{-46};
inline constexpr failure err_even_pitch_search{-47};
inline constexpr failure err_hook_failed{-50};
inline constexpr failure err_stitch_too_short{-52};
inline constexpr failure err_stitch_too_long{-55};
inline constexpr failure err_code6_twice{-56};
inline constexpr failure err_not_sewing{-58};
inline constexpr failure err_code_repeated{-59};
inline constexpr failure err_code6_not_after_feed{-60};
inline constexpr failure err_end_after_stitch{-61};
inline constexpr failure err_no_circle{-62};
inline constexpr failure err_overlap_not_allowed{-63};
inline constexpr failure err_code2_after_code20{-64};
inline constexpr failure err_code20_on_code2{-65};
inline constexpr failure err_zero_chord_step{-67};
inline constexpr failure err_points_differ{-70};
inline constexpr failure err_offset_arc_folds{-71};
inline constexpr failure err_compact_no_end{-72};

// A value, or the failure that kept it from being made.
template <class T>
class [[nodiscard]] result {
  public:
    constexpr result(T value) : value_(value) {}
    constexpr result(failure f) : code_(f.code) {}

    constexpr explicit operator bool() const { return code_ == ok; }
    constexpr const T& operator*() const { return value_; }
    constexpr const T* operator->() const { return &value_; }
    constexpr failure error() const { return failure{code_}; }
    constexpr status code() const { return code_; }

  private:
    T value_{};
    status code_ = ok;
};

constexpr status code_of(status s) { return s; }
template <class T>
constexpr status code_of(const result<T>& r) {
    return r.code();
}

} // namespace sc

// Passes a failure of `expr` (a status or a result) up to the caller.
#define TRY(expr)                                                                                                      \
    do {                                                                                                               \
        if (const ::sc::status sc_try_code_ = ::sc::code_of(expr); sc_try_code_ < 0)                                   \
            return ::sc::failure{sc_try_code_};                                                                        \
    } while (0)
