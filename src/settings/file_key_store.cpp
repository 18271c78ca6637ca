#include "settings/file_key_store.h"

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
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  if (ec) return false;
  std::filesystem::path lockFile = file;
  lockFile += ".lock";
  auto lock = fileops::ExclusiveLock::acquire(lockFile);
  if (!lock) return false;

  std::string text;
  switch (fileops::readWholeFile(file, text)) {
    case fileops::ReadResult::Failed: return false;
    case fileops::ReadResult::Missing: text = "Windows Registry Editor Version 5.00\n"; break;
    case fileops::ReadResult::Read: break;
  }
  auto parsed = regtext::parse(text);
  if (auto* error = std::get_if<regtext::ParseError>(&parsed))
    throw SettingsError("The settings file '" + file.string() + "' is malformed at line " +
                        std::to_string(error->line) + ": " + error->reason);
  regtext::Document doc = std::move(std::get<regtext::Document>(parsed));

  if (!doc.findSection(keyPath)) {
    // Creating the key: its section, after a blank line.
    if (!doc.lines.empty() && !doc.lines.back().empty()) doc.lines.emplace_back();
    doc.lines.push_back(regtext::sectionHeader(keyPath));
    const std::string created = doc.text();
    if (!fileops::replaceAtomically(file, created)) return false;
    doc = parseOwn(created);
  }
  file_ = file;
  keyPath_ = keyPath;
  doc_ = std::move(doc);
  lock_ = std::move(lock);
  return true;
}

StoredValue FileKeyStore::read(const std::string& name) {
  if (!lock_) return {};
  const regtext::Section* section = doc_.findSection(keyPath_);
  if (!section) return {};
  // A name given twice counts as its last line, as an import would leave it.
  for (auto it = section->values.rbegin(); it != section->values.rend(); ++it)
    if (regtext::equalsNoCase(it->name, name)) return regtext::report(*it, doc_.unicode);
  return {};
}

bool FileKeyStore::writeInt32(const std::string& name, std::int32_t value) {
  if (!lock_) return false;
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
  const std::string text = next.text();
  if (!fileops::replaceAtomically(file_, text)) return false;
  doc_ = parseOwn(text);
  return true;
}

void FileKeyStore::close() {
  lock_.reset();
  doc_ = {};
  file_.clear();
  keyPath_.clear();
}

std::unique_ptr<FileKeyStore> FileKeyStore::forCurrentUser() {
  return std::make_unique<FileKeyStore>(userConfigRoot().value_or(std::filesystem::path()));
}

}  // namespace settings
