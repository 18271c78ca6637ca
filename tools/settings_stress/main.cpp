// Two processes saving the settings into the same file at once.
//
//   settings_stress <folder> [saves]          runs two writers, checks, times
//   settings_stress --writer <folder> A|B <saves>
//
// Each writer saves its own record into <folder>'s key file again and again.
// After every save it reads the file without the lock (the atomic replace
// must leave it whole and parseable, each value one of the two writers') and
// loads it through the store (the lock must make each save one step: the
// record is exactly one of the two).  Exits non-zero at the first fault.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <variant>

#include "settings/file_key_store.h"
#include "settings/file_ops.h"
#include "settings/reg_text.h"
#include "settings/settings.h"

#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace {

using settings::Settings;

constexpr Settings kRecords[2] = {{1, 0, 1, 0}, {5, 1, 0, 1}};
constexpr const char* kNames[4] = {"Resolutions", "Clock", "Rot", "Star"};
constexpr std::int32_t Settings::*kFields[4] = {&Settings::speed, &Settings::clock, &Settings::rot, &Settings::star};

bool isEither(const Settings& s) { return s == kRecords[0] || s == kRecords[1]; }

// The file as another program would see it, without taking the lock.
bool checkRawFile(const std::filesystem::path& file, std::string& fault) {
  std::string text;
  // A failed open is tried again for a while; whatever is read must parse.
  bool read = false;
  std::string reason;
  for (int attempt = 0; attempt < 200 && !read; ++attempt) {
    read = settings::fileops::readWholeFile(file, text, reason) == settings::fileops::ReadResult::Read;
    if (!read) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (!read) {
    fault = "cannot read the file";
    return false;
  }
  auto parsed = settings::regtext::parse(text);
  if (auto* e = std::get_if<settings::regtext::ParseError>(&parsed)) {
    fault = "unparseable at line " + std::to_string(e->line) + ": " + e->reason;
    return false;
  }
  auto& doc = std::get<settings::regtext::Document>(parsed);
  const auto* section = doc.findSection(settings::kSettingsKey);
  if (!section || section->values.size() != 4) {
    fault = "the key does not hold exactly four values";
    return false;
  }
  for (int i = 0; i < 4; ++i) {
    const auto v = settings::regtext::report(section->values[std::size_t(i)], doc.unicode);
    if (section->values[std::size_t(i)].name != kNames[i] || v.type != settings::StoredValue::Type::Int32 ||
        (v.value != kRecords[0].*kFields[i] && v.value != kRecords[1].*kFields[i])) {
      fault = std::string("unexpected value line for ") + kNames[i];
      return false;
    }
  }
  return true;
}

int writer(const std::filesystem::path& root, int which, int saves) {
  settings::FileKeyStore store(root);
  const auto file = settings::FileKeyStore::fileFor(root, settings::kSettingsKey);
  for (int i = 0; i < saves; ++i) {
    std::string fault;
    try {
      settings::SaveSettings(store, kRecords[which]);
      if (!checkRawFile(file, fault)) throw settings::SettingsError(fault);
      Settings loaded;
      settings::LoadSettings(store, loaded);
      if (!isEither(loaded)) throw settings::SettingsError("the key holds a mix of the two records");
    } catch (const std::exception& e) {
      std::fprintf(stderr, "writer %c, save %d: %s\n", "AB"[which], i + 1, e.what());
      return 1;
    }
  }
  return 0;
}

struct Child {
  pid_t pid = 0;
};

bool start(const std::string& self, const std::string& args, Child& child) {
  // args: "--writer <folder> <A|B> <saves>", split on the spaces we put there.
  std::vector<std::string> parts;
  std::size_t from = 0;
  parts.push_back(self);
  for (std::size_t at; (at = args.find('\x1f', from)) != std::string::npos; from = at + 1)
    parts.push_back(args.substr(from, at - from));
  parts.push_back(args.substr(from));
  std::vector<char*> argv;
  for (auto& p : parts) argv.push_back(p.data());
  argv.push_back(nullptr);
  return posix_spawn(&child.pid, self.c_str(), nullptr, nullptr, argv.data(), environ) == 0;
}

int finish(Child& child) {
  int status = 0;
  if (waitpid(child.pid, &status, 0) < 0) return 1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

std::string selfPath(const char* argv0) {
  std::error_code ec;
  const auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string(argv0) : p.string();
}

std::string writerArgs(const std::filesystem::path& root, char which, int saves) {
  const char sep = '\x1f';
  return std::string("--writer") + sep + root.string() + sep + which + sep + std::to_string(saves);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::string(argv[1]) == "--writer")
    return writer(argv[2], argv[3][0] == 'B' ? 1 : 0, std::atoi(argv[4]));
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: %s <folder> [saves]\n", argv[0]);
    return 2;
  }
  const std::filesystem::path root = std::filesystem::absolute(argv[1]);
  const int saves = argc == 3 ? std::atoi(argv[2]) : 1000;
  std::error_code ec;
  std::filesystem::remove_all(root, ec);
  std::filesystem::create_directories(root);

  const std::string self = selfPath(argv[0]);
  const auto begin = std::chrono::steady_clock::now();
  Child a, b;
  if (!start(self, writerArgs(root, 'A', saves), a) || !start(self, writerArgs(root, 'B', saves), b)) {
    std::fprintf(stderr, "cannot start the writers\n");
    return 1;
  }
  const int codeA = finish(a);
  const int codeB = finish(b);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  if (codeA != 0 || codeB != 0) {
    std::fprintf(stderr, "a writer failed (A %d, B %d)\n", codeA, codeB);
    return 1;
  }
  settings::FileKeyStore store(root);
  Settings last;
  settings::LoadSettings(store, last);
  if (!isEither(last)) {
    std::fprintf(stderr, "the key holds neither record at the end\n");
    return 1;
  }
  std::printf("2 processes x %d saves, each followed by two checks: %.2f s, %.0f us a save and its checks\n",
              saves, seconds, seconds * 1e6 / (2.0 * saves));
  std::filesystem::remove_all(root, ec);
  return 0;
}
