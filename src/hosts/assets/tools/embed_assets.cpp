// Build tool: turns the built front-end folder into a C++ source holding every file,
// brotli-compressed, as the table declared in detail/embedded_assets.hpp. Without the folder
// it embeds a small page that says the front end was not built.
//
// usage: embed_assets <dist folder> <output .cpp>
#include <brotli/encode.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr const char* kFallbackPage =
    "<!doctype html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>Orlesk</title>\n</head>\n"
    "<body>\n<h1>Orlesk</h1>\n<p>The user interface was not built into this program. Run scripts/build, "
    "which builds it (ui/dist) before the core.</p>\n</body>\n</html>\n";

struct File {
  std::string path;  // relative, '/'-separated
  std::string bytes;
};

bool read_all(const fs::path& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream text;
  text << in.rdbuf();
  out = text.str();
  return static_cast<bool>(in) || in.eof();
}

bool compress(const std::string& in, std::string& out) {
  std::size_t size = BrotliEncoderMaxCompressedSize(in.size());
  if (size == 0) size = in.size() + 1024;
  out.resize(size);
  if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, in.size(),
                             reinterpret_cast<const uint8_t*>(in.data()), &size,
                             reinterpret_cast<uint8_t*>(out.data()))) {
    return false;
  }
  out.resize(size);
  return true;
}

// A C string literal with every byte written as a three-digit octal escape, so no escape can
// run into the next character; split into lines of 64 bytes.
void write_literal(std::ostream& out, const std::string& bytes) {
  static constexpr char kOctal[] = "01234567";
  out << "\n    \"";
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i > 0 && i % 64 == 0) out << "\"\n    \"";
    auto b = static_cast<unsigned char>(bytes[i]);
    out << '\\' << kOctal[(b >> 6) & 7] << kOctal[(b >> 3) & 7] << kOctal[b & 7];
  }
  out << "\"";
}

std::string quoted_path(const std::string& path) {
  std::string out = "\"";
  for (char c : path) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// Writes through a temporary file renamed over `path`, so a stopped build never leaves half
// a file behind.
bool write_replacing(const fs::path& path, const std::string& text) {
  fs::path temp = path;
  temp += ".tmp";
  {
    std::ofstream file(temp, std::ios::binary | std::ios::trunc);
    file << text;
    if (!file.flush()) {
      std::cerr << "embed_assets: cannot write " << temp << "\n";
      return false;
    }
  }
  std::error_code ec;
  fs::rename(temp, path, ec);
  if (ec) {
    std::cerr << "embed_assets: cannot write " << path << ": " << ec.message() << "\n";
    return false;
  }
  return true;
}

// Reads every regular file below `dist`, sorted by path. False when the folder changed under
// the walk (a front-end build replacing its files) or a file could not be read.
bool read_tree(const fs::path& dist, std::vector<File>& files, std::string& signature) {
  files.clear();
  signature.clear();
  std::error_code ec;
  if (!fs::is_directory(dist, ec)) return true;
  for (auto it = fs::recursive_directory_iterator(dist, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    std::error_code entry_ec;
    if (!it->is_regular_file(entry_ec)) continue;
    File file;
    file.path = it->path().lexically_relative(dist).generic_string();
    if (!read_all(it->path(), file.bytes)) return false;
    auto stamp = fs::last_write_time(it->path(), entry_ec).time_since_epoch().count();
    signature += file.path + "\t" + std::to_string(file.bytes.size()) + "\t" + std::to_string(stamp) + "\n";
    files.push_back(std::move(file));
  }
  return !ec;
}

}  // namespace

// Runs on every build: it compares the folder's file list (names, sizes, times) with the one
// recorded beside the output and rewrites the output only when the front end changed, so an
// unchanged front end costs one folder walk and no recompilation.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: embed_assets <dist folder> <output .cpp>\n";
    return 2;
  }
  fs::path dist = argv[1];
  fs::path output = argv[2];
  fs::path stamp_path = output;
  stamp_path += ".stamp";

  std::vector<File> files;
  std::string signature;
  bool complete = false;
  for (int attempt = 0; attempt < 5 && !complete; ++attempt) {
    if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(500));
    complete = read_tree(dist, files, signature);
  }
  if (!complete) {
    std::cerr << "embed_assets: cannot read " << dist << " (it keeps changing or a file is unreadable)\n";
    return 1;
  }
  std::error_code ec;
  std::string recorded;
  if (fs::exists(output, ec) && read_all(stamp_path, recorded) && recorded == signature) return 0;

  bool has_index = std::any_of(files.begin(), files.end(), [](const File& f) { return f.path == "index.html"; });
  if (!has_index) files.push_back(File{"index.html", kFallbackPage});
  std::sort(files.begin(), files.end(), [](const File& a, const File& b) { return a.path < b.path; });

  std::ostringstream out;
  out << "// Generated by embed_assets from " << dist.generic_string() << "; do not edit.\n"
      << "#include \"hosts/assets/detail/embedded_assets.hpp\"\n\n"
      << "namespace orlesk::assets::detail {\n\nnamespace {\n\n";
  for (std::size_t i = 0; i < files.size(); ++i) {
    std::string packed;
    if (!compress(files[i].bytes, packed)) {
      std::cerr << "embed_assets: cannot compress " << files[i].path << "\n";
      return 1;
    }
    out << "// " << files[i].path << ": " << files[i].bytes.size() << " bytes, " << packed.size()
        << " compressed\nconstexpr char kData" << i << "[] =";
    write_literal(out, packed);
    out << ";\nconstexpr std::size_t kPacked" << i << " = " << packed.size() << ";\nconstexpr std::size_t kSize" << i
        << " = " << files[i].bytes.size() << ";\n\n";
  }
  out << "const EmbeddedAsset kAssets[] = {\n";
  for (std::size_t i = 0; i < files.size(); ++i) {
    out << "    {" << quoted_path(files[i].path) << ", reinterpret_cast<const unsigned char*>(kData" << i << "), kPacked"
        << i << ", kSize" << i << "},\n";
  }
  out << "};\n\n}  // namespace\n\nstd::span<const EmbeddedAsset> embedded_assets() { return kAssets; }\n\n"
      << "}  // namespace orlesk::assets::detail\n";

  std::string text = out.str();
  std::string old;
  if (!(read_all(output, old) && old == text)) {
    if (!write_replacing(output, text)) return 1;
  }
  return write_replacing(stamp_path, signature) ? 0 : 1;
}
