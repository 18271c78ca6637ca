#include "settings/file_key_store.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <system_error>
#include <utility>

#include "settings/settings.h"

#ifndef _WIN32
#include <pwd.h>
#include <unistd.h>
#endif

namespace settings {

namespace {

// The key's file, or empty when a part of the key path cannot be a folder
// name (so that no key reaches outside the root).
std::filesystem::path mirror(const std::filesystem::path& root, const std::string& keyPath) {
  std::filesystem::path out = root;
  std::string_view rest = keyPath;
  while (true) {
    const auto sep = rest.find('\\');
    const std::string_view part = rest.substr(0, sep);
    if (part.empty() || part == "." || part == ".." || part.find('/') != std::string_view::npos) return {};
    if (sep == std::string_view::npos) return out / (std::string(part) + ".reg");
    out /= std::string(part);
    rest.remove_prefix(sep + 1);
  }
}

regtext::Document parseOwn(const std::string& text) {
  // Only ever called on text this store made from a parsed file.
  return std::get<regtext::Document>(regtext::parse(text));
}

}  // namespace

FileKeyStore::FileKeyStore(std::filesystem::path root) : root_(std::move(root)) {}

FileKeyStore::~FileKeyStore() { close(); }

std::filesystem::path FileKeyStore::fileFor(const std::filesystem::path& root, const std::string& keyPath) {
  return mirror(root, keyPath);
}

std::optional<std::filesystem::path> FileKeyStore::userConfigRoot() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg && *xdg && std::filesystem::path(xdg).is_absolute()) return std::filesystem::path(xdg);
  const char* home = std::getenv("HOME");
#ifndef _WIN32
  if (!home || !*home) {
    if (const passwd* pw = getpwuid(getuid())) home = pw->pw_dir;
  }
#endif
  if (home && *home) return std::filesystem::path(home) / ".config";
  return std::nullopt;
}

bool FileKeyStore::openOrCreate(const std::string& keyPath) {
  close();
  if (root_.empty()) return false;
  const std::filesystem::path file = mirror(root_, keyPath);
  if (file.empty()) return false;
  const auto refuse = [&file](const std::string& what) {
    throw SettingsUnavailable("The settings file '" + file.string() + "' " + what);
  };
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  if (ec) refuse("cannot be made: its folder cannot be created (" + ec.message() + ")");

  std::filesystem::path lockFile = file;
  lockFile += ".lock";
  fileops::ExclusiveLock::Outcome outcome;
  std::string reason;
  auto lock = fileops::ExclusiveLock::acquire(lockFile, kLockWait, outcome, reason);
  if (outcome == fileops::ExclusiveLock::Outcome::Busy) refuse("is in use by another program.");
  // Without a lock (a folder that cannot be written) the file can still be
  // read whole, since every write replaces it at once; it cannot be written.
  if (!lock) writeRefusal_ = "cannot be written (" + reason + ")";

  std::string text;
  switch (fileops::readWholeFile(file, text, reason)) {
    case fileops::ReadResult::Failed: refuse("cannot be read (" + reason + ")"); break;
    case fileops::ReadResult::Missing: break;
    case fileops::ReadResult::Read: break;
  }
  auto parsed = regtext::parse(text);
  if (auto* error = std::get_if<regtext::ParseError>(&parsed))
    refuse("is malformed at line " + std::to_string(error->line) + ": " + error->reason);
  regtext::Document doc = std::move(std::get<regtext::Document>(parsed));

  file_ = file;
  keyPath_ = keyPath;
  lock_ = std::move(lock);
  if (!doc.findSection(keyPath)) {
    // Creating the key: its section, after a blank line.  Only now is the
    // file written; a load that finds its key writes nothing.
    if (!doc.lines.empty() && !doc.lines.back().empty()) doc.lines.emplace_back();
    doc.lines.push_back(regtext::sectionHeader(keyPath));
    try {
      doc = store(std::move(doc));
    } catch (...) {
      close();
      throw;
    }
  }
  doc_ = std::move(doc);
  return true;
}

regtext::Document FileKeyStore::store(regtext::Document doc) {
  if (!writeRefusal_.empty())
    throw SettingsUnavailable("The settings file '" + file_.string() + "' " + writeRefusal_);
  // Never a file without its version line: an empty file or one written by
  // hand without it gets it on the first write.
  const bool versioned = std::any_of(doc.lines.begin(), doc.lines.end(), [](const std::string& line) {
    return line.rfind("Windows Registry Editor Version 5.00", 0) == 0 || line.rfind("REGEDIT4", 0) == 0;
  });
  if (!versioned) {
    while (!doc.lines.empty() && doc.lines.front().empty()) doc.lines.erase(doc.lines.begin());
    doc.lines.insert(doc.lines.begin(), {"Windows Registry Editor Version 5.00", ""});
  }
  const std::string text = doc.text();
  std::string reason;
  if (!fileops::replaceAtomically(file_, text, reason))
    throw SettingsUnavailable("The settings file '" + file_.string() + "' cannot be written (" + reason + ")");
  return parseOwn(text);
}

StoredValue FileKeyStore::read(const std::string& name) {
  if (file_.empty()) return {};
  const regtext::Section* section = doc_.findSection(keyPath_);
  if (!section) return {};
  // A name given twice counts as its last line, as an import would leave it.
  for (auto it = section->values.rbegin(); it != section->values.rend(); ++it)
    if (regtext::equalsNoCase(it->name, name)) return regtext::report(*it, doc_.unicode);
  return {};
}

bool FileKeyStore::writeInt32(const std::string& name, std::int32_t value) {
  if (file_.empty()) return false;
  const regtext::Section* section = doc_.findSection(keyPath_);
  if (!section) return false;
  const regtext::Value* old = nullptr;
  for (const auto& v : section->values)
    if (regtext::equalsNoCase(v.name, name)) old = &v;

  std::vector<std::string> lines = doc_.lines;
  const std::string line = regtext::dwordLine(name, std::uint32_t(value));
  if (old) {
    lines.erase(lines.begin() + std::ptrdiff_t(old->firstLine), lines.begin() + std::ptrdiff_t(old->lastLine) + 1);
    lines.insert(lines.begin() + std::ptrdiff_t(old->firstLine), line);
  } else {
    lines.insert(lines.begin() + std::ptrdiff_t(section->lastContentLine) + 1, line);
  }
  regtext::Document next = doc_;
  next.lines = std::move(lines);
  doc_ = store(std::move(next));
  return true;
}

void FileKeyStore::close() {
  lock_.reset();
  writeRefusal_.clear();
  doc_ = {};
  file_.clear();
  keyPath_.clear();
}

std::unique_ptr<FileKeyStore> FileKeyStore::forCurrentUser() {
  return std::make_unique<FileKeyStore>(userConfigRoot().value_or(std::filesystem::path()));
}

}  // namespace settings
