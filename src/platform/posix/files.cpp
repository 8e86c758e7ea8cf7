// POSIX: atomic replace through mkstemp, fsync, fchmod and rename.
#include "platform/files.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file_handle.hpp"
#include "platform/os_error.hpp"

namespace orlesk::platform {

namespace {

// The temporary file: removed again unless committed (renamed over the target).
class TempFile {
 public:
  explicit TempFile(std::string path) : path_(std::move(path)) {}
  ~TempFile() {
    fd.reset();
    if (!committed_) ::unlink(path_.c_str());
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  std::string& path() { return path_; }
  void commit() { committed_ = true; }

  OsHandle fd;

 private:
  std::string path_;
  bool committed_ = false;
};

}  // namespace

Status write_file_atomic(const std::filesystem::path& path, std::string_view bytes, NewFileAccess access) {
  std::string target = path.string();
  std::string dir = path.has_parent_path() ? path.parent_path().string() : std::string(".");
  TempFile temp(dir + "/." + path.filename().string() + ".orlesk-XXXXXX");
  temp.fd.reset(::mkstemp(temp.path().data()));
  if (!temp.fd) {
    temp.commit();  // nothing was created
    return path_error(errno, path);
  }

  struct stat st {};
  mode_t mode;
  if (::stat(target.c_str(), &st) == 0) {
    mode = st.st_mode & 07777;
  } else if (access == NewFileAccess::kOwnerOnly) {
    mode = 0600;
  } else {
    mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  if (::fchmod(temp.fd.get(), mode) != 0) return path_error(errno, path);

  const char* data = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = ::write(temp.fd.get(), data, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return path_error(errno, path);
    }
    data += n;
    left -= static_cast<std::size_t>(n);
  }
  if (::fsync(temp.fd.get()) != 0) return path_error(errno, path);
  if (::close(temp.fd.release()) != 0) return path_error(errno, path);
  if (::rename(temp.path().c_str(), target.c_str()) != 0) return path_error(errno, path);
  temp.commit();
  // Make the rename itself durable.
  if (OsHandle folder(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)); folder) ::fsync(folder.get());
  return {};
}

Status create_private_folder(const std::filesystem::path& path) {
  std::error_code ec;
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
  if (ec) return path_error(ec.value(), path.parent_path());
  if (::mkdir(path.c_str(), 0700) == 0) return {};
  int error = errno;
  if (error == EEXIST && std::filesystem::is_directory(path, ec)) return {};
  return path_error(error, path);
}

}  // namespace orlesk::platform
