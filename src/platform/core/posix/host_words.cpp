/*
 * Answers hostWords() with the POSIX words in the Linux build.
 */
#include "platform/core/host_words.h"

namespace postsift::platform {

const HostWords& hostWords() {
  return kPosixWords;
}

}  // namespace postsift::platform
