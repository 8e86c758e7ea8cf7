// POSIX: atomic replace through mkstemp, fsync, rename and fchmod; private folders.
#include "platform/files.hpp"

#include <cerrno>
#include <cstdio>
#include <string>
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

// The process's umask. Linux shows it in /proc; elsewhere it is read by setting it, which
// other threads creating files at that moment would see.
mode_t current_umask() {
  if (std::FILE* status = std::fopen("/proc/self/status", "re")) {
    char line[256];
    unsigned mask = 0;
    bool found = false;
    while (!found && std::fgets(line, sizeof line, status) != nullptr) {
      found = std::sscanf(line, "Umask: %o", &mask) == 1;
    }
    std::fclose(status);
    if (found) return static_cast<mode_t>(mask);
  }
  mode_t mask = ::umask(077);
  ::umask(mask);
  return mask;
}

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

  // mkstemp made the file for its owner only, and so it stays while it holds the text.
  struct stat st {};
  mode_t mode;
  if (access != NewFileAccess::kAlwaysOwnerOnly && ::stat(target.c_str(), &st) == 0) {
    mode = st.st_mode & 07777;
  } else if (access != NewFileAccess::kDefault) {
    mode = 0600;
  } else {
    mode = 0666 & ~current_umask();
  }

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
  if (::rename(temp.path().c_str(), target.c_str()) != 0) return path_error(errno, path);
  temp.commit();
  // The text is in place; now the file may be as open as asked. Where the mode is already right
  // (a file system without modes shows the one it has everywhere) nothing is changed.
  struct stat written {};
  if (::fstat(temp.fd.get(), &written) != 0) return path_error(errno, path);
  if ((written.st_mode & 07777) != mode && ::fchmod(temp.fd.get(), mode) != 0) return path_error(errno, path);
  if (::close(temp.fd.release()) != 0) return path_error(errno, path);
  // Make the rename itself durable.
  if (OsHandle folder(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)); folder) ::fsync(folder.get());
  return {};
}

Status create_private_folder(const std::filesystem::path& path) {
  // Missing parents too are made for the user only (as the XDG base directories are): where
  // others could write to a parent, they could put a folder of their own in our folder's place.
  if (path.has_parent_path() && path.parent_path() != path) {
    std::error_code ec;
    if (!std::filesystem::exists(path.parent_path(), ec)) {
      if (auto made = create_private_folder(path.parent_path()); !made) return made;
    }
  }
  if (::mkdir(path.c_str(), 0700) == 0) {
    // The umask may have taken bits away; the mode is ours to set.
    if (::chmod(path.c_str(), 0700) != 0) return path_error(errno, path);
    return {};
  }
  if (errno != EEXIST) return path_error(errno, path);

  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return path_error(errno, path);
  if (!S_ISDIR(st.st_mode)) return path_error(ENOTDIR, path);
  const bool ours = st.st_uid == ::geteuid();
  const bool open_to_others = (st.st_mode & 022) != 0;
  if (ours && open_to_others) {
    if (::chmod(path.c_str(), 0700) != 0) return path_error(errno, path);
  } else if (!ours) {
    // Whoever owns the folder can replace what we keep in it (the shells' start-up files).
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
    return path_error(path,
                      open_to_others ? std::string("writable by other users (mode ") + mode + ") and not ours"
                                     : std::string("belongs to another user"),
                      EACCES);
  }
  return {};
}

}  // namespace orlesk::platform
