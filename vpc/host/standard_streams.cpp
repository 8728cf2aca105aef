#include "vpc/host/standard_streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace vpc::host {

bool open_closed_standard_streams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lower descriptors are open, so open() returns `fd` itself.
    const int got = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (got == fd) continue;
    if (got >= 0) ::close(got);
    return false;
  }
  return true;
}

}  // namespace vpc::host
