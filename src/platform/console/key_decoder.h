// Turns the bytes a terminal sends into keys. Fed bytes as they arrive, and told separately
// when the quiet time passed with no further byte, so that a lone ESC can be told from the
// start of an escape sequence without the decoder itself waiting.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>

namespace postsift::platform {

class KeyDecoder {
 public:
  void feed(std::uint8_t byte);
  // No byte came within the quiet time: what is held is complete.
  void timeout();
  // True while bytes are held that wait for more (or for the quiet time).
  bool pending() const { return state_ != State::kGround; }
  // The next key decoded: a byte 0..255, or kOtherKey for an escape sequence, an Alt key, a
  // pasted text or a UTF-8 character of more than one byte.
  std::optional<int> next();

 private:
  enum class State {
    kGround,
    kEscape,        // after ESC
    kIntermediate,  // ESC and intermediate bytes (0x20-0x2F)
    kControl,       // CSI: ESC [ with parameters
    kSingleShift,   // SS3: ESC O
    kString,        // OSC, DCS and the like, up to ST or BEL
    kStringEscape,  // an ESC inside a string
    kPaste,         // between ESC[200~ and ESC[201~
    kUtf8,          // inside a multi-byte UTF-8 character
  };

  void ground(std::uint8_t byte);
  void emit(int key) { keys_.push_back(key); }
  // Ends what is held as one key and starts over with `byte`.
  void abandon(std::uint8_t byte);

  State state_ = State::kGround;
  std::string parameters_;  // of the control sequence being read
  std::string pasteTail_;   // the last bytes of a paste, to find its end
  int continuationBytes_ = 0;
  std::deque<int> keys_;
};

}  // namespace postsift::platform
