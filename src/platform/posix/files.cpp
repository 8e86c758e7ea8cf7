// POSIX: atomic replace through mkstemp, fsync, fchmod and rename.
#include "platform/files.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orlesk::platform {

std::string system_error_text(int code) { return std::strerror(code); }

namespace {

Error os_error(int code) { return make_error(system_error_text(code), code); }

class TempFile {
 public:
  explicit TempFile(std::string path) : path_(std::move(path)) {}
  ~TempFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!committed_) ::unlink(path_.c_str());
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  std::string& path() { return path_; }
  int& fd() { return fd_; }
  void commit() { committed_ = true; }

 private:
  std::string path_;
  int fd_ = -1;
  bool committed_ = false;
};

}  // namespace

Status write_file_atomic(const std::filesystem::path& path, std::string_view bytes) {
  std::string target = path.string();
  std::string dir = path.has_parent_path() ? path.parent_path().string() : std::string(".");
  TempFile temp(dir + "/." + path.filename().string() + ".orlesk-XXXXXX");
  temp.fd() = ::mkstemp(temp.path().data());
  if (temp.fd() < 0) {
    temp.commit();  // nothing was created
    return os_error(errno);
  }

  struct stat st {};
  mode_t mode;
  if (::stat(target.c_str(), &st) == 0) {
    mode = st.st_mode & 07777;
  } else {
    mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  if (::fchmod(temp.fd(), mode) != 0) return os_error(errno);

  const char* data = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = ::write(temp.fd(), data, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return os_error(errno);
    }
    data += n;
    left -= static_cast<std::size_t>(n);
  }
  if (::fsync(temp.fd()) != 0) return os_error(errno);
  int fd = temp.fd();
  temp.fd() = -1;
  if (::close(fd) != 0) return os_error(errno);
  if (::rename(temp.path().c_str(), target.c_str()) != 0) return os_error(errno);
  temp.commit();
  // Make the rename itself durable.
  int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return {};
}

}  // namespace orlesk::platform
