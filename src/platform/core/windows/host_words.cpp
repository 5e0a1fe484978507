/*
 * Answers hostWords() with the Windows words in the Windows build.
 */
#include "platform/core/host_words.h"

namespace postsift::platform {

const HostWords& hostWords() {
  return kWindowsWords;
}

}  // namespace postsift::platform
