// The keyboard: a key as read, and where keys come from.
#pragma once

namespace postsift::platform {

// A key as read: a byte 0..255, or one of the codes below.
inline constexpr int kOtherKey = 256;  // a multi-byte key: an escape sequence, a UTF-8 char
inline constexpr int kEndOfInput = 257;
inline constexpr int kBreakKey = 258;  // the wait for a key was broken off by a break

class Keyboard {
 public:
  virtual ~Keyboard() = default;
  virtual int readKey() = 0;
  // Drops the keys typed on a terminal but not read yet; piped keys stay.
  virtual void dropTypedAhead() {}
  // Standard input was read as a file (the configuration): what it holds are no answers, and
  // every read from here on is the end of input. Keys from a terminal stay.
  virtual void endPipedKeys() {}
};

}  // namespace postsift::platform
