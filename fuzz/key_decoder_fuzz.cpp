// The keyboard decoder fed any bytes, with the quiet time passing at any point: every key is
// a byte or the one code for a longer key, no key comes from nothing, and a quiet time leaves
// nothing held.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/console/key_decoder.h"
#include "platform/console/keys.h"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using postsift::platform::KeyDecoder;
  FuzzedDataProvider input(data, size);
  KeyDecoder decoder;
  std::size_t fed = 0, quiet = 0, keys = 0;
  auto drain = [&] {
    while (std::optional<int> key = decoder.next()) {
      require((*key >= 0 && *key <= 255) || *key == postsift::platform::kOtherKey);
      ++keys;
    }
    require(keys <= fed + quiet);
  };
  while (input.remaining_bytes() > 0) {
    // Mostly bytes, now and then the quiet time.
    if (input.ConsumeIntegralInRange<int>(0, 15) == 0) {
      decoder.timeout();
      ++quiet;
      require(!decoder.pending());
    } else {
      decoder.feed(input.ConsumeIntegral<std::uint8_t>());
      ++fed;
    }
    if (input.ConsumeBool()) drain();
  }
  decoder.timeout();
  ++quiet;
  require(!decoder.pending());
  drain();
  return 0;
}
