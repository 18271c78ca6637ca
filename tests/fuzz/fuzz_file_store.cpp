// The file store on any file contents: load, save, load.  A file that the
// store refuses is named and left byte for byte as it was; any other file
// takes the save and reads back to what was saved.  Nothing but the store's
// own errors may leave it.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "fuzz_check.h"
#include "settings/file_key_store.h"
#include "settings/settings.h"

namespace {

const std::filesystem::path& root() {
  static const std::filesystem::path dir = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "fuzz-file-store-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    return std::filesystem::path(pattern);
  }();
  return dir;
}

std::string contents(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::filesystem::path file = settings::FileKeyStore::fileFor(root(), settings::kSettingsKey);
  std::filesystem::create_directories(file.parent_path());
  const std::string original(reinterpret_cast<const char*>(data), size);
  std::ofstream(file, std::ios::binary | std::ios::trunc) << original;

  // The running saver only reads: it sees what the dialog sees, tells it
  // in a sentence, and changes nothing.
  settings::FileKeyStore reader(root(), settings::FileKeyStore::Access::ReadOnly);
  settings::Settings seen;
  bool readerRefused = false;
  try {
    settings::LoadSettings(reader, seen);
  } catch (const settings::SettingsUnavailable& e) {
    readerRefused = true;
    FUZZ_REQUIRE(!settings::describeFallback(e, reader).empty());
  } catch (const settings::SettingsError& e) {
    FUZZ_REQUIRE(!settings::describeFallback(e, reader).empty());
  }
  FUZZ_REQUIRE(contents(file) == original);

  settings::FileKeyStore store(root());
  settings::Settings loaded;
  bool refused = false, malformed = false;
  try {
    settings::LoadSettings(store, loaded);
  } catch (const settings::SettingsUnavailable& e) {
    refused = true;
    malformed = e.cause() == settings::SettingsUnavailable::Cause::Malformed;
  } catch (const settings::SettingsError&) {
  }
  FUZZ_REQUIRE(readerRefused == refused && seen == loaded);

  const settings::Settings saved{2, 0, 1, 1};
  if (malformed) {
    // Kept aside whole; the new file then takes the save.
    const std::optional<std::string> aside = store.setAside(settings::kSettingsKey);
    FUZZ_REQUIRE(aside && contents(*aside) == original);
    std::filesystem::remove(*aside);
    settings::SaveSettings(store, saved);
    settings::Settings again;
    settings::LoadSettings(store, again);
    FUZZ_REQUIRE(again == saved);
    return 0;
  }
  if (refused) {
    bool saveRefused = false;
    try {
      settings::SaveSettings(store, saved);
    } catch (const settings::SettingsError&) {
      saveRefused = true;
    }
    FUZZ_REQUIRE(saveRefused);
    FUZZ_REQUIRE(contents(file) == original);
    return 0;
  }
  settings::SaveSettings(store, saved);  // must not throw: the file read cleanly
  settings::Settings again;
  settings::LoadSettings(store, again);  // nor this: every value is now a number
  FUZZ_REQUIRE(again == saved);
  return 0;
}
