# The manual page kept in the tree (doc/postsift.1, which `man -l` reads from any folder) is the
# one the build makes from doc/postsift.1.in and doc/shared: the pieces put in and the version
# filled in.
file(READ "${BUILT}" built)
file(READ "${KEPT}" kept)
if(NOT built STREQUAL kept)
  message(FATAL_ERROR "${KEPT} is not the page the build makes (${BUILT}): "
    "run `make manual` and commit doc/postsift.1")
endif()
if(kept MATCHES "@PROJECT_VERSION@|\n\\.so ")
  message(FATAL_ERROR "${KEPT} holds an unfilled version or an include")
endif()
