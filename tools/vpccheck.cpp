// vpccheck: the machine self-test under the program shell and its hosts. It takes the options
// both programs share, so a window, a headless run and its outputs can be checked without a show.
#include "vpc/host/program.h"
#include "vpc/host/selftest.h"

int main(int argc, char** argv) {
  const vpc::host::ProgramInfo info{"vpccheck", "0.1.0", nullptr, &vpc::host::selftest, {}};
  return vpc::host::run_program(argc, argv, info);
}
