#pragma once
// Real key stores for tests, each in a place of its own that is removed
// afterwards: the file store in a fresh configuration folder on every host,
// and on Windows also the registry store under a fresh key of HKCU.  Values
// are put and checked around the store (a .reg file written and read by the
// test itself, or the registry API), so that the store under test never
// judges its own work.

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "settings/file_key_store.h"
#include "settings/key_store.h"
#include "settings/settings.h"

#ifdef _WIN32
#include <process.h>

#include "platform/win32/registry_key_store.h"
#else
#include <unistd.h>
#endif

namespace testkeys {

inline int processId() {
#ifdef _WIN32
  return _getpid();
#else
  return int(getpid());
#endif
}

inline std::string uniqueName(const char* what) {
  static std::atomic<int> counter{0};
  return std::string("saver-") + what + "-" + std::to_string(processId()) + "-" + std::to_string(counter++);
}

class TestKey {
 public:
  virtual ~TestKey() = default;
  virtual settings::KeyStore& store() = 0;
  virtual bool keyExists() = 0;
  virtual std::vector<std::string> valueNames() = 0;  // of the settings key, sorted
  virtual std::optional<std::int32_t> dword(const std::string& name) = 0;
  virtual void putDword(const std::string& name, std::uint32_t value) = 0;
  virtual void putString(const std::string& name, const std::string& text) = 0;
  virtual void putBinary(const std::string& name, const std::vector<std::uint8_t>& bytes) = 0;
  // Makes the settings key impossible to create.
  virtual void makeUncreatable() = 0;
};

// The file store in a fresh folder; the settings key's file is written here
// line by line, in the order the values were first put.
class FileTestKey : public TestKey {
 public:
  FileTestKey()
      : root_(std::filesystem::temp_directory_path() / uniqueName("config")),
        file_(root_ / "Software" / "Quenvold" / "ScreenSaver1.reg"),
        store_(root_) {}
  ~FileTestKey() override {
    store_.close();
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }

  const std::filesystem::path& root() const { return root_; }
  const std::filesystem::path& file() const { return file_; }

  settings::KeyStore& store() override { return store_; }

  std::string text() const {
    std::ifstream in(file_, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  void writeText(const std::string& text) {
    std::filesystem::create_directories(file_.parent_path());
    std::ofstream(file_, std::ios::binary) << text;
  }

  bool keyExists() override {
    return std::filesystem::exists(file_) &&
           text().find("[HKEY_CURRENT_USER\\Software\\Quenvold\\ScreenSaver1]") != std::string::npos;
  }
  std::vector<std::string> valueNames() override {
    std::vector<std::string> names;
    const std::string t = text();
    const std::regex line("^\"([^\"]*)\"=", std::regex::multiline);
    for (auto it = std::sregex_iterator(t.begin(), t.end(), line); it != std::sregex_iterator(); ++it)
      names.push_back((*it)[1]);
    std::sort(names.begin(), names.end());
    return names;
  }
  std::optional<std::int32_t> dword(const std::string& name) override {
    const std::string t = text();
    const std::regex line("^\"" + name + "\"=dword:([0-9a-f]{8})\r?$", std::regex::multiline);
    std::smatch m;
    if (!std::regex_search(t, m, line)) return std::nullopt;
    return std::int32_t(std::uint32_t(std::stoul(m[1], nullptr, 16)));
  }
  void putDword(const std::string& name, std::uint32_t value) override {
    char digits[9];
    std::snprintf(digits, sizeof digits, "%08x", value);
    put(name, std::string("dword:") + digits);
  }
  void putString(const std::string& name, const std::string& text) override { put(name, "\"" + text + "\""); }
  void putBinary(const std::string& name, const std::vector<std::uint8_t>& bytes) override {
    std::string data = "hex:";
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      char b[4];
      std::snprintf(b, sizeof b, i ? ",%02x" : "%02x", bytes[i]);
      data += b;
    }
    put(name, data);
  }
  void makeUncreatable() override {
    // A plain file where the key's first folder must go.
    std::filesystem::create_directories(root_);
    std::ofstream(root_ / "Software") << "not a folder";
  }

 private:
  void put(const std::string& name, const std::string& data) {
    for (auto& v : values_)
      if (v.first == name) {
        v.second = data;
        return rewrite();
      }
    values_.emplace_back(name, data);
    rewrite();
  }
  void rewrite() {
    std::string t = "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\Quenvold\\ScreenSaver1]\n";
    for (const auto& [name, data] : values_) t += "\"" + name + "\"=" + data + "\n";
    writeText(t);
  }

  std::filesystem::path root_;
  std::filesystem::path file_;
  settings::FileKeyStore store_;
  std::vector<std::pair<std::string, std::string>> values_;
};

#ifdef _WIN32

// The registry store over a fresh key HKCU\Software\SaverTests\<unique>,
// deleted afterwards.
class RegistryTestKey : public TestKey {
 public:
  RegistryTestKey() : path_("Software\\SaverTests\\" + uniqueName("key")) { root_ = create(HKEY_CURRENT_USER, path_, 0); }
  ~RegistryTestKey() override {
    store_.reset();
    if (root_) RegCloseKey(root_);
    RegDeleteTreeA(HKEY_CURRENT_USER, path_.c_str());
    RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\SaverTests");  // only once it is empty
  }

  settings::KeyStore& store() override {
    if (!store_) store_ = std::make_unique<win32::RegistryKeyStore>(root_);
    return *store_;
  }
  bool keyExists() override {
    HKEY k = nullptr;
    if (RegOpenKeyExA(root_, settings::kSettingsKey, 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
    RegCloseKey(k);
    return true;
  }
  std::vector<std::string> valueNames() override {
    std::vector<std::string> names;
    HKEY k = nullptr;
    if (RegOpenKeyExA(root_, settings::kSettingsKey, 0, KEY_READ, &k) != ERROR_SUCCESS) return names;
    for (DWORD i = 0;; ++i) {
      char name[256];
      DWORD size = sizeof name;
      if (RegEnumValueA(k, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
      names.emplace_back(name, size);
    }
    RegCloseKey(k);
    std::sort(names.begin(), names.end());
    return names;
  }
  std::optional<std::int32_t> dword(const std::string& name) override {
    DWORD v = 0, size = sizeof v;
    if (RegGetValueA(root_, settings::kSettingsKey, name.c_str(), RRF_RT_REG_DWORD, nullptr, &v, &size) !=
        ERROR_SUCCESS)
      return std::nullopt;
    return std::int32_t(v);
  }
  void putDword(const std::string& name, std::uint32_t value) override {
    put(name, REG_DWORD, &value, sizeof value);
  }
  void putString(const std::string& name, const std::string& text) override {
    put(name, REG_SZ, text.c_str(), text.size() + 1);
  }
  void putBinary(const std::string& name, const std::vector<std::uint8_t>& bytes) override {
    put(name, REG_BINARY, bytes.data(), bytes.size());
  }
  // A string written through the wide call, as the registry keeps it.
  bool putWide(const std::string& name, DWORD type, const std::wstring& text) {
    HKEY k = create(root_, settings::kSettingsKey, 0);
    const std::wstring wname(name.begin(), name.end());
    const LONG r = RegSetValueExW(k, wname.c_str(), 0, type, reinterpret_cast<const BYTE*>(text.c_str()),
                                  DWORD((text.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(k);
    return r == ERROR_SUCCESS;
  }
  void makeUncreatable() override {
    // Under a volatile key no lasting key can be created.
    store_.reset();
    RegCloseKey(root_);
    RegDeleteTreeA(HKEY_CURRENT_USER, path_.c_str());
    root_ = create(HKEY_CURRENT_USER, path_, REG_OPTION_VOLATILE);
  }

 private:
  static HKEY create(HKEY parent, const std::string& path, DWORD options) {
    HKEY k = nullptr;
    RegCreateKeyExA(parent, path.c_str(), 0, nullptr, options, KEY_ALL_ACCESS, nullptr, &k, nullptr);
    return k;
  }
  void put(const std::string& name, DWORD type, const void* data, std::size_t size) {
    HKEY k = create(root_, settings::kSettingsKey, 0);
    RegSetValueExA(k, name.c_str(), 0, type, static_cast<const BYTE*>(data), DWORD(size));
    RegCloseKey(k);
  }

  std::string path_;
  HKEY root_ = nullptr;
  std::unique_ptr<win32::RegistryKeyStore> store_;
};

#endif

// Every real store this host has, by name, for parameterized tests.
struct Backend {
  const char* name;
  std::function<std::unique_ptr<TestKey>()> make;
};

inline void PrintTo(const Backend& b, std::ostream* os) { *os << b.name; }

inline std::vector<Backend> backends() {
  std::vector<Backend> out{{"File", [] { return std::unique_ptr<TestKey>(new FileTestKey); }}};
#ifdef _WIN32
  out.push_back({"Registry", [] { return std::unique_ptr<TestKey>(new RegistryTestKey); }});
#endif
  return out;
}

// Passes every call to a real store and notes the value names written and
// the closes, to show the order of writes and that nothing was written.
class RecordingStore : public settings::KeyStore {
 public:
  explicit RecordingStore(settings::KeyStore& real) : real_(real) {}
  bool openOrCreate(const std::string& keyPath) override { return real_.openOrCreate(keyPath); }
  settings::StoredValue read(const std::string& name) override { return real_.read(name); }
  bool writeInt32(const std::string& name, std::int32_t value) override {
    const bool ok = real_.writeInt32(name, value);
    if (ok) writes.push_back(name);
    return ok;
  }
  void close() override {
    ++closes;
    real_.close();
  }
  std::string location(const std::string& keyPath) const override { return real_.location(keyPath); }
  std::optional<std::string> setAside(const std::string& keyPath) override { return real_.setAside(keyPath); }

  std::vector<std::string> writes;
  int closes = 0;

 private:
  settings::KeyStore& real_;
};

}  // namespace testkeys
