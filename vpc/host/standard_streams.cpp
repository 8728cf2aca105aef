#include "vpc/host/standard_streams.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <string>

#include "vpc/core/event_log.h"
#include "vpc/host/file_identity.h"
#include "vpc/host/stream_wait.h"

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

namespace {

// How the program writes to what descriptor 1 or 2 stands for. The descriptor's own open file
// description is shared with the shell and the other programs on the stream, so it is never
// made non-blocking: a stream gets a description of the program's own, opened afresh through
// /proc with O_NONBLOCK, and its writes wait for room in poll(), where a stop signal is seen.
// A socket cannot be opened so; it is written with MSG_DONTWAIT instead. A regular file or a
// block device is written through the descriptor itself (its offset and O_APPEND count, and
// it never waits for a reader).
class StandardStream {
 public:
  explicit StandardStream(int fd) : fd_(fd) {}

  void write(std::string_view text) {
    struct stat st {};
    if (text.empty() || ::fstat(fd_, &st) != 0) return;
    // The descriptor now stands for another file (an output took it over and put /dev/null in
    // its place): the program writes to that one from now on.
    if (!known_ || !same_inode(st, file_)) learn(st);
    while (!text.empty() && !dropped_) {
      const ssize_t n = put(text);
      if (n > 0) {
        text.remove_prefix(static_cast<std::size_t>(n));
        wait_.took();
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      // No room: wait for the reader, unless it has taken nothing for the grace since a stop.
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && wait_.wait_for_room(own_ >= 0 ? own_ : fd_)) continue;
      // Cut after a stop, or failed (a reader gone, a full disk): the text for this stream
      // ends here.
      dropped_ = true;
    }
  }

 private:
  void learn(const struct stat& st) {
    if (own_ >= 0) ::close(own_);
    own_ = -1;
    known_ = true;
    file_ = st;
    dropped_ = false;
    wait_ = StreamWait{};
    socket_ = S_ISSOCK(st.st_mode);
    if (S_ISREG(st.st_mode) || S_ISBLK(st.st_mode) || socket_) return;
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    const int own = ::open(self.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat got {};
    if (own >= 0 && ::fstat(own, &got) == 0 && same_inode(got, st)) {
      own_ = own;
      return;
    }
    if (own >= 0) ::close(own);
    // A pipe or fifo with no reader left cannot be opened for writing (ENXIO): its text has
    // nowhere to go.
    if (own < 0 && errno == ENXIO) dropped_ = true;
  }

  // One write of as much of `text` as the stream takes at once: the count, or -1 with errno.
  ssize_t put(std::string_view text) {
    if (own_ >= 0) return ::write(own_, text.data(), text.size());
    if (socket_) return ::send(fd_, text.data(), text.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (S_ISREG(file_.st_mode) || S_ISBLK(file_.st_mode)) return ::write(fd_, text.data(), text.size());
    // A stream the program could not open afresh (no /proc, a terminal it may not open): it is
    // written only once it has room, so that a write blocks only as long as it takes a reader
    // that has made room for some of it.
    pollfd p{fd_, POLLOUT, 0};
    if (::poll(&p, 1, 0) == 1 && (p.revents & (POLLOUT | POLLERR | POLLHUP)) != 0)
      return ::write(fd_, text.data(), std::min<std::size_t>(text.size(), PIPE_BUF));
    errno = EAGAIN;
    return -1;
  }

  int fd_;
  int own_ = -1;
  bool known_ = false;
  bool socket_ = false;
  bool dropped_ = false;
  struct stat file_ {};
  StreamWait wait_;
};

StandardStream& stream_of(int fd) {
  static StandardStream out(STDOUT_FILENO), err(STDERR_FILENO);
  return fd == STDERR_FILENO ? err : out;
}

}  // namespace

void write_standard(int fd, std::string_view text) { stream_of(fd).write(text); }

void say_line(const std::string& program, const std::string& message) {
  write_standard(STDERR_FILENO, program + ": " + EventLog::field(message) + "\n");
}

}  // namespace vpc::host
