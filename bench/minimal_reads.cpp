// The floor a scan is measured against: only the reads a scan of the board must make, in plain
// POSIX calls. For each base one 326-byte read per header; for each header that is not
// deleted and has text (a text size above 0), open the base's text file, read the message's
// text in one read (its size and one longest line more, which holds every line the count can
// reach), walk its lines (a length byte, then the characters) until the header's text size is
// counted out, and close it.
//
//   postsift_minimal_reads MESSAGE_DIRECTORY BASE_FILE_NAME...
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace {

constexpr std::size_t kHeaderSize = 326;
constexpr std::size_t kTextPointerOffset = 244;
constexpr std::size_t kTextSizeOffset = 248;
constexpr std::size_t kStatusOffset = 257;
// What a line adds to the count over its length: the scan's own accounting.
constexpr std::int32_t kCountOverLength = 1;
constexpr std::size_t kLongestLine = 1 + 255;

[[noreturn]] void fail(const std::string& what) {
  std::perror(what.c_str());
  std::_Exit(1);
}

[[noreturn]] void failShort(const std::string& path) {
  std::fprintf(stderr, "%s: the text ends before its size is counted out\n", path.c_str());
  std::_Exit(1);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: postsift_minimal_reads MESSAGE_DIRECTORY BASE_FILE_NAME...\n");
    return 2;
  }
  const std::string directory = argv[1];
  unsigned long long headers = 0, texts = 0, lines = 0, sum = 0;
  static unsigned char text[65535 + kLongestLine];
  for (int base = 2; base < argc; ++base) {
    const std::string headerPath = directory + argv[base] + ".hdr";
    const std::string textPath = directory + argv[base] + ".dat";
    const int headerFd = ::open(headerPath.c_str(), O_RDWR | O_CLOEXEC);
    if (headerFd < 0) fail(headerPath);
    struct stat info {};
    if (::fstat(headerFd, &info) != 0) fail(headerPath);
    const auto count = static_cast<std::uint64_t>(info.st_size) / kHeaderSize;
    unsigned char header[kHeaderSize];
    for (std::uint64_t index = 0; index < count; ++index) {
      if (::pread(headerFd, header, kHeaderSize, static_cast<off_t>(index * kHeaderSize)) !=
          static_cast<ssize_t>(kHeaderSize))
        fail(headerPath);
      ++headers;
      if (header[kStatusOffset] & 1) continue;
      const std::uint32_t pointer =
          header[kTextPointerOffset] | header[kTextPointerOffset + 1] << 8 |
          header[kTextPointerOffset + 2] << 16 |
          static_cast<std::uint32_t>(header[kTextPointerOffset + 3]) << 24;
      const std::int32_t size = header[kTextSizeOffset] | header[kTextSizeOffset + 1] << 8;
      if (size == 0) continue;  // an empty message: no line to read
      const int textFd = ::open(textPath.c_str(), O_RDWR | O_CLOEXEC);
      if (textFd < 0) fail(textPath);
      ++texts;
      const ssize_t got = ::pread(textFd, text, static_cast<std::size_t>(size) + kLongestLine,
                                  static_cast<off_t>(pointer) - 1);
      if (got < 0) fail(textPath);
      std::size_t at = 0;
      std::int32_t counted = 0;
      while (counted < size) {
        if (at >= static_cast<std::size_t>(got)) failShort(textPath);
        const unsigned char length = text[at++];
        if (at + length > static_cast<std::size_t>(got)) failShort(textPath);
        sum += length != 0 ? text[at] : 0;
        at += length;
        counted += length + kCountOverLength;
        ++lines;
      }
      ::close(textFd);
    }
    ::close(headerFd);
  }
  std::fprintf(stderr, "headers=%llu texts=%llu lines=%llu sum=%llu\n", headers, texts, lines, sum);
  return 0;
}
