#include "platform/core/windows/system_message.h"

namespace postsift::platform::windows {

namespace {

// A character that is no well-formed UTF-16 (an unpaired surrogate) becomes U+FFFD.
std::string utf8Of(const wchar_t* text, int length) {
  const int size = ::WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return {};
  std::string bytes(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text, length, bytes.data(), size, nullptr, nullptr);
  return bytes;
}

}  // namespace

std::string systemMessage(DWORD error) {
  LPWSTR text = nullptr;
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
  std::string words;
  if (length != 0 && text != nullptr) words = utf8Of(text, static_cast<int>(length));
  if (text != nullptr) ::LocalFree(text);
  // The system ends its sentences with a full stop and a line end; the failure line does not.
  while (!words.empty() && (words.back() == '\r' || words.back() == '\n' || words.back() == ' ' ||
                            words.back() == '.')) {
    words.pop_back();
  }
  if (words.empty()) words = "system error " + std::to_string(error);
  return words;
}

}  // namespace postsift::platform::windows
