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
  // Each of these keeps the first N characters: a cut is written out where it can happen.
  explicit ShortString(std::string_view text) { assign(text); }
  explicit ShortString(const std::string& text) { assign(text); }
  explicit ShortString(const char* text) { assign(text); }
  // From a capacity no larger nothing is cut, and the conversion is implicit.
  template <std::size_t M>
  explicit(M > N) ShortString(const ShortString<M>& other) {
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

// `text` cut to its first N characters, as the board's assignment to a ShortString(N) cuts it.
template <std::size_t N>
ShortString<N> cutTo(std::string_view text) {
  return ShortString<N>(text);
}
template <std::size_t N, std::size_t M>
ShortString<N> cutTo(const ShortString<M>& text) {
  return ShortString<N>(text.view());
}

}  // namespace postsift
