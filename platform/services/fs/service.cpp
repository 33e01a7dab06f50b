/*
 * Builds the fs service: six commands that run on the task pool and read through the scoped_files
 * functions, plus the page's API object. The five path commands share path_command, which takes
 * the path argument and the file scope and turns a Result into the answer. Reading line by line
 * goes through one OpenLines object shared by the two line commands and by the service's last
 * callback. read_text_file_lines opens the file and answers a number, then each
 * read_text_file_lines_next with that number gives the next line, or null once the file is done.
 */
#include "services/fs/service.h"

#include <map>
#include <memory>
#include <mutex>

#include "services/fs/scoped_files.h"
#include "shell/page_script_calls.h"
#include "yarelo/package/commands.h"
#include "yarelo/package/config.h"

namespace yarelo::services::fs {
namespace {

using package::commands::operator""_command;
using shell::Answer;
using shell::CommandCall;
using shell::Json;
using shell::Respond;

constexpr std::string_view kName = "fs";

constexpr std::string_view kApiObject = R"js({
  exists: (path) => invoke('fs|exists', { path }),
  readDir: (path) => invoke('fs|read_dir', { path }),
  readFile: async (path) => Uint8Array.fromBase64(await invoke('fs|read_file', { path })),
  readTextFile: (path) => invoke('fs|read_text_file', { path }),
  readTextFileLines: async (path) => {
    const rid = await invoke('fs|read_text_file_lines', { path });
    return {
      [Symbol.asyncIterator]() {
        return this;
      },
      async next() {
        const line = await invoke('fs|read_text_file_lines_next', { rid });
        return line === null ? { done: true, value: undefined } : { done: false, value: line };
      },
    };
  },
})js";
static_assert(shell::calls_only_commands_of(kName, kApiObject));

// The files that the page reads line by line, by the number it was given; one is dropped after
// its last line, and all are dropped when the window begins a new page. Two reads of the same
// file may come from two pool threads: each holds its lock.
class OpenLines {
 public:
  // Enough for any page; each holds a file descriptor of the program.
  static constexpr std::size_t kMaxOpen = 32;

  // The cap is checked under the same lock as the insertion, so two calls on pool threads cannot
  // both take the 32nd slot.
  Result<std::uint64_t> add(std::unique_ptr<TextFileLines> lines) {
    std::lock_guard lock(mutex_);
    if (open_.size() >= kMaxOpen)
      return Error{std::to_string(kMaxOpen) +
                   " files are already open line by line: read one to its end first"};
    // Numbers start at 1 and never repeat, so a number left over after drop_all finds nothing and
    // never reaches a newer file.
    const std::uint64_t id = ++last_id_;
    open_.emplace(id, std::make_shared<Reader>(std::move(lines)));
    return id;
  }
  Result<std::optional<std::string>> next_line(std::uint64_t id) {
    std::shared_ptr<Reader> reader;
    {
      std::lock_guard lock(mutex_);
      const auto found = open_.find(id);
      if (found == open_.end()) return Error{"no file is open under the number " + std::to_string(id)};
      // The Reader is copied out under the map's lock, so the read below runs without holding it
      // and a drop_all in the meantime cannot free the file mid-read.
      reader = found->second;
    }
    // Two calls with the same number read in turn, so each gets its own line.
    std::lock_guard lock(reader->mutex);
    Result<std::optional<std::string>> line = reader->lines->next_line();
    // Both the last line and a failed read give the number up; later calls with it get the "no
    // file is open" error.
    if (!line || !line.value()) {
      std::lock_guard open_lock(mutex_);
      open_.erase(id);
    }
    return line;
  }
  void drop_all() {
    // Declared before the lock, so the swapped-out readers are destroyed after the lock is
    // released and their files are closed outside it.
    std::map<std::uint64_t, std::shared_ptr<Reader>> dropped;
    std::lock_guard lock(mutex_);
    dropped.swap(open_);
  }

 private:
  struct Reader {
    explicit Reader(std::unique_ptr<TextFileLines> l) : lines(std::move(l)) {}
    std::mutex mutex;
    std::unique_ptr<TextFileLines> lines;
  };
  std::mutex mutex_;
  std::uint64_t last_id_ = 0;
  std::map<std::uint64_t, std::shared_ptr<Reader>> open_;
};

Result<std::filesystem::path> path_arg(const Json& args) {
  const auto path = args.find("path");
  // An empty string is refused along with a missing or non-string path.
  if (path == args.end() || !path->is_string() || path->get<std::string>().empty())
    return Error{"the path must be a text"};
  return std::filesystem::path(path->get<std::string>());
}

const char* kind_name(EntryKind kind) {
  switch (kind) {
    case EntryKind::File:
      return "file";
    case EntryKind::Directory:
      return "directory";
    case EntryKind::Symlink:
      return "symlink";
    case EntryKind::Other:
      return "other";
  }
  // Reached only for a value outside the four enumerators.
  return "other";
}

// A command over one path: `answer` turns the path into the answer or the reason there is none.
// The scope is taken first, so that a command which the window outlives still has it.
shell::Command path_command(
    std::string_view name,
    std::function<Result<Answer>(const package::FileScope&, const std::filesystem::path&)> answer) {
  return {std::string(name), shell::RunsOn::TaskPool, [answer](CommandCall call, Respond respond) {
            // The shared pointer keeps the scope alive for the whole command, even if the
            // package's permissions change meanwhile.
            const std::shared_ptr<const package::FileScope> scope = call.app.package.permissions.file_scope;
            Result<std::filesystem::path> path = path_arg(call.args);
            if (!path) return respond(path.error());
            respond(answer(*scope, path.value()));
          }};
}

template <typename T>
Result<Answer> as_json(Result<T> result) {
  if (!result) return result.error();
  // The success value is converted with Json's constructor: a bool stays a bool, a string stays a
  // string and a number stays a number.
  return Answer::of(Json(std::move(result.value())));
}

}  // namespace

shell::Service service() {
  // One OpenLines is shared by the two line commands and by the callback given last to Service.
  auto open_lines = std::make_shared<OpenLines>();
  std::vector<shell::Command> commands{
      path_command("fs|exists"_command,
                   [](const auto& scope, const auto& path) { return as_json(exists(scope, path)); }),
      path_command("fs|read_dir"_command,
                   [](const auto& scope, const auto& path) -> Result<Answer> {
                     Result<std::vector<DirEntry>> entries = read_dir(scope, path);
                     if (!entries) return entries.error();
                     Json list = Json::array();
                     for (const DirEntry& entry : entries.value())
                       list.push_back({{"name", entry.name}, {"kind", kind_name(entry.kind)}});
                     return Answer::of(std::move(list));
                   }),
      path_command("fs|read_file"_command,
                   [](const auto& scope, const auto& path) -> Result<Answer> {
                     Result<std::vector<std::uint8_t>> bytes = read_file(scope, path);
                     if (!bytes) return bytes.error();
                     // The bytes go out through Answer::of_bytes, and the page's readFile decodes
                     // the answer with Uint8Array.fromBase64.
                     return Answer::of_bytes(std::move(bytes.value()));
                   }),
      path_command("fs|read_text_file"_command,
                   [](const auto& scope, const auto& path) { return as_json(read_text_file(scope, path)); }),
      path_command("fs|read_text_file_lines"_command,
                   [open_lines](const auto& scope, const auto& path) -> Result<Answer> {
                     auto lines = TextFileLines::open(scope, path);
                     if (!lines) return lines.error();
                     // The page gets only the number from OpenLines, and its async iterator passes
                     // it back as rid with each next.
                     return as_json(open_lines->add(std::move(lines.value())));
                   }),
      {std::string("fs|read_text_file_lines_next"_command), shell::RunsOn::TaskPool,
       [open_lines](CommandCall call, Respond respond) {
         const auto rid = call.args.find("rid");
         // Only an unsigned JSON integer is accepted as rid; -1 or 1.5 is refused.
         if (rid == call.args.end() || !rid->is_number_unsigned())
           return respond(Error{"the file's number must be a whole number"});
         Result<std::optional<std::string>> line = open_lines->next_line(rid->get<std::uint64_t>());
         if (!line) return respond(line.error());
         // null is the page's sign that the file is done: its iterator then reports done.
         respond(Answer::of(line.value() ? Json(*line.value()) : Json(nullptr)));
       }},
  };
  // The last member is the callback that drops every file open line by line.
  return shell::Service{std::string(kName),      {}, std::move(commands),
                        std::string(kApiObject), {}, [open_lines] { open_lines->drop_all(); }};
}

}  // namespace yarelo::services::fs
