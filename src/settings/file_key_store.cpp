#include "settings/file_key_store.h"

#include <algorithm>
#include <new>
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

std::string unavailable(const std::filesystem::path& file, const std::string& what) {
  return "The settings file '" + file.string() + "' " + what;
}

// Runs a step of the store; any failure that is not already the store's own
// error becomes one naming the file, so that nothing but a settings error
// ever leaves the store.
template <class F>
auto guardedStep(const std::filesystem::path& file, F&& step) {
  try {
    return step();
  } catch (const SettingsError&) {
    throw;
  } catch (const std::bad_alloc&) {
    throw SettingsUnavailable(unavailable(file, "cannot be handled: there is not enough memory."));
  } catch (...) {
    throw SettingsUnavailable(unavailable(file, "cannot be handled (an internal error); it is left as it was."));
  }
}

}  // namespace

FileKeyStore::FileKeyStore(std::filesystem::path root, Access access) : root_(std::move(root)), access_(access) {}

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
  try {
    return guardedStep(file, [&] { return open(file, keyPath); });
  } catch (...) {
    close();
    throw;
  }
}

bool FileKeyStore::open(const std::filesystem::path& file, const std::string& keyPath) {
  const auto refuse = [&file](const std::string& what) { throw SettingsUnavailable(unavailable(file, what)); };
  const bool readOnly = access_ == Access::ReadOnly;
  std::string reason;
  std::unique_ptr<fileops::ExclusiveLock> lock;
  if (readOnly) {
    writeRefusal_ = "is only read by the running saver";
  } else {
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    if (ec) refuse("cannot be made: its folder cannot be created (" + ec.message() + ")");

    std::filesystem::path lockFile = file;
    lockFile += ".lock";
    fileops::ExclusiveLock::Outcome outcome;
    lock = fileops::ExclusiveLock::acquire(lockFile, kLockWait, outcome, reason);
    if (outcome == fileops::ExclusiveLock::Outcome::Busy) refuse("is in use by another program.");
    // Without a lock (a folder that cannot be written) the file can still be
    // read whole, since every write replaces it at once; it cannot be written.
    if (!lock) writeRefusal_ = "cannot be written (" + reason + ")";
  }

  std::string text;
  switch (fileops::readWholeFile(file, text, reason)) {
    case fileops::ReadResult::Failed: refuse("cannot be read (" + reason + ")"); break;
    case fileops::ReadResult::Missing:
      // Nothing to read is no problem, unless the Properties dialog could
      // not make the file either: then the user would wait for choices that
      // never arrive.
      if (readOnly && !fileops::canCreate(file, reason)) refuse("does not exist, and cannot be made: " + reason);
      break;
    case fileops::ReadResult::Read: break;
  }
  auto parsed = regtext::parse(text);
  if (auto* error = std::get_if<regtext::ParseError>(&parsed))
    throw SettingsUnavailable(
        unavailable(file, "is malformed at line " + std::to_string(error->line) + ": " + error->reason),
        SettingsUnavailable::Cause::Malformed);
  regtext::Document doc = std::move(std::get<regtext::Document>(parsed));

  file_ = file;
  keyPath_ = keyPath;
  lock_ = std::move(lock);
  if (!doc.findSection(keyPath) && !readOnly) {
    // Creating the key: its section, after a blank line.  Only now is the
    // file written; a load that finds its key writes nothing.
    if (!doc.lines.empty() && !doc.lines.back().empty()) doc.lines.emplace_back();
    doc.lines.push_back(regtext::sectionHeader(keyPath));
    doc = store(std::move(doc));
  }
  doc_ = std::move(doc);
  return true;
}

regtext::Document FileKeyStore::store(regtext::Document doc) {
  if (!writeRefusal_.empty()) throw SettingsUnavailable(unavailable(file_, writeRefusal_));
  // Never a file without its version line: an empty file or one written by
  // hand without it gets it on the first write.
  const bool versioned = std::any_of(doc.lines.begin(), doc.lines.end(), [](const std::string& line) {
    return regtext::lineKind(line) == regtext::LineKind::Version;
  });
  if (!versioned) {
    while (!doc.lines.empty() && doc.lines.front().empty()) doc.lines.erase(doc.lines.begin());
    doc.lines.insert(doc.lines.begin(), {std::string(regtext::kVersionLine5), ""});
  }
  // What is written must read back: checked before the file is touched, so
  // a fault here never leaves a file that the next run refuses.
  const std::string text = doc.text();
  auto reread = regtext::parse(text);
  if (const auto* error = std::get_if<regtext::ParseError>(&reread))
    throw SettingsUnavailable(unavailable(file_, "was not written: the new text would not read back (line " +
                                                     std::to_string(error->line) + ": " + error->reason +
                                                     "); it is left as it was."));
  std::string reason;
  if (!fileops::replaceAtomically(file_, text, reason))
    throw SettingsUnavailable(unavailable(file_, "cannot be written (" + reason + ")"));
  return std::move(std::get<regtext::Document>(reread));
}

StoredValue FileKeyStore::read(const std::string& name) {
  if (file_.empty()) return {};
  const regtext::Value* value = doc_.findValue(keyPath_, name);
  return value ? regtext::report(*value, doc_.unicode) : StoredValue{};
}

bool FileKeyStore::writeInt32(const std::string& name, std::int32_t value) {
  if (file_.empty()) return false;
  return guardedStep(file_, [&] { return write(name, value); });
}

bool FileKeyStore::write(const std::string& name, std::int32_t value) {
  const regtext::Section* section = doc_.findSection(keyPath_);
  if (!section) return false;
  // The line that counts is replaced; a new name joins the key's first section.
  const regtext::Value* old = doc_.findValue(keyPath_, name);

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

std::string FileKeyStore::location(const std::string& keyPath) const {
  return root_.empty() ? std::string() : mirror(root_, keyPath).string();
}

std::optional<std::string> FileKeyStore::setAside(const std::string& keyPath) {
  close();
  if (root_.empty() || access_ == Access::ReadOnly) return std::nullopt;
  const std::filesystem::path file = mirror(root_, keyPath);
  if (file.empty()) return std::nullopt;
  return guardedStep(file, [&]() -> std::optional<std::string> {
    const auto refuse = [&file](const std::string& what) { throw SettingsUnavailable(unavailable(file, what)); };
    std::filesystem::path lockFile = file;
    lockFile += ".lock";
    fileops::ExclusiveLock::Outcome outcome;
    std::string reason;
    const auto lock = fileops::ExclusiveLock::acquire(lockFile, kLockWait, outcome, reason);
    if (outcome == fileops::ExclusiveLock::Outcome::Busy) refuse("is in use by another program.");
    if (!lock) refuse("cannot be replaced (" + reason + ")");
    // Only what is still malformed now, under the lock, goes.
    std::string text;
    if (fileops::readWholeFile(file, text, reason) != fileops::ReadResult::Read) return std::nullopt;
    if (!std::holds_alternative<regtext::ParseError>(regtext::parse(text))) return std::nullopt;
    for (int n = 1; n < 1000; ++n) {
      std::filesystem::path aside = file;
      aside += n == 1 ? ".malformed" : ".malformed." + std::to_string(n);
      std::error_code ec;
      if (std::filesystem::symlink_status(aside, ec).type() != std::filesystem::file_type::not_found) continue;
      if (fileops::renameWithoutReplacing(file, aside, reason)) return aside.string();
      if (std::filesystem::symlink_status(aside, ec).type() == std::filesystem::file_type::not_found)
        refuse("cannot be set aside as '" + aside.string() + "' (" + reason + ")");
    }
    refuse("cannot be set aside: every name for it beside it is taken");
    return std::nullopt;
  });
}

std::unique_ptr<FileKeyStore> FileKeyStore::forCurrentUser(Access access) {
  return std::make_unique<FileKeyStore>(userConfigRoot().value_or(std::filesystem::path()), access);
}

}  // namespace settings
