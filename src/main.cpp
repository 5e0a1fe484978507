/*
 * Passes the program's entry functions to the platform host.
 */
#include "platform/host/host.h"
#include "run/command_options.h"
#include "run/run_driver.h"

// What hostMain returns becomes the exit status.
int main(int argc, char** argv) {
  return postsift::platform::hostMain(argc, argv, postsift::runProgram, nullptr,
                                      postsift::startPlan);
}
