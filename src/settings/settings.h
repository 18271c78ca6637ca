#pragma once
// The saver's four settings and their load and save through a KeyStore.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "settings/key_store.h"

namespace settings {

struct Settings {
  std::int32_t speed = 0;  // "Resolutions": 1 ... 5, default 3
  std::int32_t clock = 0;  // "Clock": 1 shown, 0 hidden, default 1
  std::int32_t rot = 0;    // "Rot": 1 Rotate, 0 Balance, default 0
  std::int32_t star = 0;   // "Star": 1 shown, 0 hidden, default 0
  friend bool operator==(const Settings&, const Settings&) = default;
};

inline constexpr const char* kSettingsKey = "Software\\Quenvold\\ScreenSaver1";

// A value that cannot be read or written; the message is the one to show.
class SettingsError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The store itself could not be used (its file malformed, busy, not a
// regular file, too large, unreadable or in a folder that cannot be
// written): nothing was read, and nothing should be written back over it.
class SettingsUnavailable : public SettingsError {
 public:
  // Malformed: the data are there but cannot be understood, so they can be
  // set aside and replaced (KeyStore::setAside); Other: the store cannot be
  // used as it stands (busy, not a file, unreadable, not writable).
  enum class Cause { Malformed, Other };
  explicit SettingsUnavailable(const std::string& what, Cause cause = Cause::Other)
      : SettingsError(what), cause_(cause) {}
  Cause cause() const { return cause_; }

 private:
  Cause cause_;
};

// Values of the wrong type; each took its default.  names(): the value
// names, in load order.
class BadSettingValues : public SettingsError {
 public:
  BadSettingValues(const std::string& what, std::vector<std::string> names)
      : SettingsError(what), names_(std::move(names)) {}
  const std::vector<std::string>& names() const { return names_; }

 private:
  std::vector<std::string> names_;
};

// Reads "Resolutions", "Clock", "Rot", "Star" in that order, a missing one
// taking its default.  Every field of s is set whatever happens: a value
// that is not a 32-bit integer takes its default too, the others still
// load, and BadSettingValues then names each such value ("Invalid data type
// for '<name>'", "Failed to get data for '<name>'" when over 4 bytes), one
// line each.  Leaves the key created; always closes it.  A key that can
// neither be opened nor created gives the defaults silently; a store that
// refuses with a message gives the defaults and SettingsUnavailable.
void LoadSettings(KeyStore& store, Settings& s);

// Writes all four values in order; SettingsError "Failed to set data for
// '<name>'" at the first that cannot be written.  Always closes the key.
void SaveSettings(KeyStore& store, const Settings& s);

// Where a load failed and what the saver does instead, for a place where
// nobody can answer a box (standard error): the problem, where the settings
// are kept (store.location), and which values the saver uses instead.
std::string describeFallback(const SettingsError& problem, const KeyStore& store);

}  // namespace settings
