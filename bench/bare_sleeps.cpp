// The host's own cost of the waits of a run: the same waits slept one after another, each to
// a deadline counted from the previous one, with nothing else done. What a real run spends on
// the processor beyond this is the program's.
//
//   postsift_bare_sleeps LENGTHxCOUNT...   e.g. 10x2000 1000x3 1500x2
#include <sys/resource.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
  timespec deadline{};
  ::clock_gettime(CLOCK_MONOTONIC, &deadline);
  unsigned long long waits = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string group = argv[i];
    const std::size_t x = group.find('x');
    if (x == std::string::npos) {
      std::fprintf(stderr, "bare_sleeps: %s is not LENGTHxCOUNT\n", argv[i]);
      return 2;
    }
    const long length = std::atol(group.substr(0, x).c_str());
    const long count = std::atol(group.substr(x + 1).c_str());
    for (long n = 0; n < count; ++n, ++waits) {
      deadline.tv_nsec += length * 1'000'000L;
      deadline.tv_sec += deadline.tv_nsec / 1'000'000'000L;
      deadline.tv_nsec %= 1'000'000'000L;
      while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) != 0) {
      }
    }
  }
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  const double cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                     static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  std::printf("waits=%llu cpu_s=%.6f\n", waits, cpu);
  return 0;
}
