/*
 * Runs a state machine over the bytes of a terminal: feed advances it one byte at a time and
 * queues a key once a unit is complete, and next hands the queued keys out in order. A sequence
 * that an unfitting byte cuts short still yields one key, and that byte is then read afresh. The
 * caller has to report quiet times through timeout, or a lone ESC stays held.
 */
#include "platform/console/key_decoder.h"

#include "platform/console/keys.h"

namespace postsift::platform {

namespace {

constexpr std::uint8_t kEscape = 0x1B;
constexpr std::string_view kPasteEnd = "\x1b[201~";

bool isIntermediate(std::uint8_t byte) {
  return byte >= 0x20 && byte <= 0x2F;
}
bool isParameter(std::uint8_t byte) {
  return byte >= 0x30 && byte <= 0x3F;
}
bool isFinal(std::uint8_t byte) {
  return byte >= 0x40 && byte <= 0x7E;
}
bool isContinuation(std::uint8_t byte) {
  return byte >= 0x80 && byte <= 0xBF;
}
// How many continuation bytes follow a UTF-8 lead byte; 0 for a byte that leads nothing.
int continuationsAfter(std::uint8_t byte) {
  // C0, C1 and F5 to FF never occur in valid UTF-8, so they give 0 and pass as plain bytes.
  if (byte >= 0xC2 && byte <= 0xDF) return 1;
  if (byte >= 0xE0 && byte <= 0xEF) return 2;
  if (byte >= 0xF0 && byte <= 0xF4) return 3;
  return 0;
}

}  // namespace

std::optional<int> KeyDecoder::next() {
  if (keys_.empty()) return std::nullopt;
  int key = keys_.front();
  keys_.pop_front();
  return key;
}

void KeyDecoder::ground(std::uint8_t byte) {
  state_ = State::kGround;
  if (byte == kEscape) {
    state_ = State::kEscape;
  } else if (int more = continuationsAfter(byte); more > 0) {
    continuationBytes_ = more;
    state_ = State::kUtf8;
  } else {
    // Plain bytes, and bytes that are no valid UTF-8 (a terminal in another code page).
    emit(byte);
  }
}

// After ESC [ 1, another ESC queues kOtherKey and leaves the state at kEscape, so the new sequence
// is not lost.
void KeyDecoder::abandon(std::uint8_t byte) {
  emit(kOtherKey);
  ground(byte);
}

void KeyDecoder::feed(std::uint8_t byte) {
  switch (state_) {
    case State::kGround:
      ground(byte);
      break;
    case State::kEscape:
      if (byte == '[') {
        parameters_.clear();
        state_ = State::kControl;
      } else if (byte == 'O') {
        state_ = State::kSingleShift;
      } else if (byte == ']' || byte == 'P' || byte == 'X' || byte == '^' || byte == '_') {
        state_ = State::kString;
      } else if (byte == kEscape) {
        // The state stays kEscape for the second ESC: ESC ESC [ A gives 27, then one kOtherKey.
        emit(27);  // ESC pressed twice: the first one stands alone
      } else if (isIntermediate(byte)) {
        state_ = State::kIntermediate;
      } else if (int more = continuationsAfter(byte); more > 0) {
        continuationBytes_ = more;  // Alt with a non-ASCII character
        state_ = State::kUtf8;
      } else {
        emit(kOtherKey);  // Alt with a key
        state_ = State::kGround;
      }
      break;
    case State::kIntermediate:
      if (isIntermediate(byte)) break;
      if (isParameter(byte) || isFinal(byte)) {
        emit(kOtherKey);
        state_ = State::kGround;
      } else {
        abandon(byte);
      }
      break;
    case State::kControl:
      if (isParameter(byte) || isIntermediate(byte)) {
        // The cap bounds the memory a long sequence takes; a string cut at eight characters cannot
        // equal "200".
        if (parameters_.size() < 8) parameters_ += static_cast<char>(byte);
      } else if (isFinal(byte)) {
        // A paste is one key, however long: pasted text is no answer.
        if (byte == '~' && parameters_ == "200") {
          pasteTail_.clear();
          state_ = State::kPaste;
        } else {
          emit(kOtherKey);
          state_ = State::kGround;
        }
      } else {
        abandon(byte);
      }
      break;
    case State::kSingleShift:
      if (isParameter(byte)) break;
      if (isFinal(byte)) {
        emit(kOtherKey);
        state_ = State::kGround;
      } else {
        abandon(byte);
      }
      break;
    case State::kString:
      if (byte == 0x07) {
        emit(kOtherKey);
        state_ = State::kGround;
      } else if (byte == kEscape) {
        // This ESC may begin the terminator or a new sequence; only the next byte tells.
        state_ = State::kStringEscape;
      }
      break;
    case State::kStringEscape:
      emit(kOtherKey);
      // Has to come before the nested feed, which would otherwise enter this case again without
      // end.
      state_ = State::kEscape;
      if (byte == '\\') {
        state_ = State::kGround;  // the string terminator
      } else {
        feed(byte);  // a new escape sequence cut the string short
      }
      break;
    case State::kPaste:
      pasteTail_ += static_cast<char>(byte);
      // Keeps a sliding window of six bytes, the length of kPasteEnd, so the end is found wherever
      // it falls in the paste.
      if (pasteTail_.size() > kPasteEnd.size()) pasteTail_.erase(0, 1);
      if (pasteTail_ == kPasteEnd) {
        emit(kOtherKey);
        state_ = State::kGround;
      }
      break;
    case State::kUtf8:
      if (!isContinuation(byte)) {
        abandon(byte);
      } else if (--continuationBytes_ == 0) {
        // The bytes E2 82 AC count 2, 1, 0 and give a single key.
        emit(kOtherKey);
        state_ = State::kGround;
      }
      break;
  }
}

void KeyDecoder::timeout() {
  switch (state_) {
    case State::kGround:
      return;
    case State::kEscape:
      emit(27);
      break;
    default:
      emit(kOtherKey);  // whatever was begun ends here
      break;
  }
  state_ = State::kGround;
}

}  // namespace postsift::platform
