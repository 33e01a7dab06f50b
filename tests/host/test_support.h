/*
 * Shared helpers for the host tests. TempDir is a temporary folder that can write files into
 * itself and removes itself with its contents. read_file and as_text turn a file or a byte vector
 * into a string. RecordingLogger keeps every record in order so tests can check it afterwards.
 */
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "support/logger.h"

namespace yarelo::testing {

// A fresh folder below the system's temporary folder, removed with its contents.
class TempDir {
 public:
  // Two random numbers go into the name, so tests running at the same time are unlikely to get the
  // same folder.
  TempDir() {
    std::random_device rd;
    path_ = std::filesystem::temp_directory_path() /
            ("yarelo-host-test-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(path_);
  }
  // Removal errors go into ec, so the destructor never throws.
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  // Copying is deleted so that only one object removes the folder.
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }

  // Creates the parent folders of relative first, so nested names such as a/b work, writes the
  // bytes as given, and returns the full path.
  std::filesystem::path write(const std::string& relative, std::string_view content) const {
    const auto file = path_ / relative;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    return file;
  }

 private:
  std::filesystem::path path_;
};

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  // Reads every byte; a file that cannot be opened gives an empty string.
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline std::string as_text(const std::vector<uint8_t>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

struct LogRecord {
  LogLevel level;
  std::string target;
  std::string message;
};

class RecordingLogger : public Logger {
 public:
  // Copies the target and message, since the views need not outlive the call.
  void log(LogLevel level, std::string_view target, std::string_view message) override {
    records.push_back({level, std::string(target), std::string(message)});
  }
  std::vector<std::string> messages() const {
    std::vector<std::string> out;
    for (const auto& r : records) out.push_back(r.message);
    return out;
  }
  std::vector<LogRecord> records;
};

}  // namespace yarelo::testing
