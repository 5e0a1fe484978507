// A length-prefixed string of at most N 8-bit characters, as the board stores strings.
// Storing a longer value keeps its first N characters.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace postsift {

template <std::size_t N>
class ShortString {
  static_assert(N >= 1 && N <= 255, "a length byte holds at most 255");

 public:
  static constexpr std::size_t capacity = N;

  ShortString() = default;
  ShortString(std::string_view text) { assign(text); }    // NOLINT: converting on purpose
  ShortString(const std::string& text) { assign(text); }  // NOLINT
  ShortString(const char* text) { assign(text); }         // NOLINT
  template <std::size_t M>
  ShortString(const ShortString<M>& other) {  // NOLINT: cuts like the board's assignment
    assign(other.view());
  }

  void assign(std::string_view text) {
    length_ = static_cast<std::uint8_t>(std::min(text.size(), N));
    if (length_ != 0) std::memcpy(chars_.data(), text.data(), length_);
  }
  void clear() { length_ = 0; }

  std::string_view view() const { return {chars_.data(), length_}; }
  std::string str() const { return std::string(view()); }
  std::size_t size() const { return length_; }
  bool empty() const { return length_ == 0; }
  unsigned char at(std::size_t i) const { return static_cast<unsigned char>(chars_[i]); }

  template <std::size_t M>
  bool operator==(const ShortString<M>& other) const {
    return view() == other.view();
  }
  friend bool operator==(const ShortString& a, std::string_view b) { return a.view() == b; }

 private:
  std::uint8_t length_ = 0;
  std::array<char, N> chars_{};
};

}  // namespace postsift
