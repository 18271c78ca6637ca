// Files as people and other programs leave them: version lines indented or
// with CRLF endings, the key's section missing or among others, and a
// generated crowd of such files.  Whatever the store accepts it must write
// back so that it reads again, to the values just saved, every other line
// kept.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "settings/file_key_store.h"
#include "settings/reg_text.h"
#include "settings/settings.h"
#include "unit/settings_test_keys.h"

using settings::Settings;
using testkeys::FileTestKey;

namespace {

const std::string kSection = "[HKEY_CURRENT_USER\\Software\\Quenvold\\ScreenSaver1]";

// Lines without their endings, and without the byte-order mark that may open
// the first.
std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = text.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;
  while (start < text.size()) {
    std::size_t nl = text.find('\n', start);
    if (nl == std::string::npos) nl = text.size();
    std::string line = text.substr(start, nl - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = nl + 1;
  }
  return lines;
}

int versionLines(const std::string& text) {
  int n = 0;
  for (const auto& line : splitLines(text))
    if (settings::regtext::lineKind(line) == settings::regtext::LineKind::Version) ++n;
  return n;
}

// Whether every line of `kept` appears in `text` in the same order.
bool keepsInOrder(const std::string& text, const std::vector<std::string>& kept) {
  const auto lines = splitLines(text);
  std::size_t at = 0;
  for (const auto& want : kept) {
    while (at < lines.size() && lines[at] != want) ++at;
    if (at == lines.size()) return false;
    ++at;
  }
  return true;
}

TEST(FileRoundTrip, VersionLinesAsHandEditsLeaveThem) {
  const std::string versions[] = {"\tREGEDIT4", "  Windows Registry Editor Version 5.00", "REGEDIT4 \t",
                                  " \tWindows Registry Editor Version 5.00  "};
  struct Layout {
    const char* what;
    std::string body;  // after the version line
    Settings loaded;
  };
  const Layout layouts[] = {
      {"no section", "\n", {3, 1, 0, 0}},
      {"only the key's section", "\n" + kSection + "\n\"Clock\"=dword:00000000\n", {3, 0, 0, 0}},
      {"another section", "\n[HKEY_CURRENT_USER\\Software\\Other]\n\"Rot\"=dword:00000001\n", {3, 1, 0, 0}},
      {"the key's among others",
       "\n[HKEY_CURRENT_USER\\Software\\Other]\n@=\"x\"\n\n" + kSection + "\n\"Rot\"=dword:00000001\n", {3, 1, 1, 0}},
  };
  for (const bool crlf : {false, true}) {
    for (const auto& version : versions) {
      for (const auto& layout : layouts) {
        std::string text = version + "\n" + layout.body;
        if (crlf) {
          std::string out;
          for (char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
          text = out;
        }
        const std::string row = std::string(layout.what) + ", [" + version + "]" + (crlf ? ", CRLF" : "");
        FileTestKey key;
        key.writeText(text);

        Settings s;
        ASSERT_NO_THROW(settings::LoadSettings(key.store(), s)) << row;
        EXPECT_EQ(s, layout.loaded) << row;
        EXPECT_EQ(versionLines(key.text()), 1) << row << ":\n" << key.text();

        const Settings saved{5, 0, 1, 1};
        ASSERT_NO_THROW(settings::SaveSettings(key.store(), saved)) << row;
        Settings again;
        ASSERT_NO_THROW(settings::LoadSettings(key.store(), again)) << row << ":\n" << key.text();
        EXPECT_EQ(again, saved) << row;
        EXPECT_EQ(versionLines(key.text()), 1) << row;
        EXPECT_TRUE(keepsInOrder(key.text(), splitLines(text.substr(0, text.find(kSection)))))
            << row << ":\n" << key.text();
      }
    }
  }
}

// A generator of files in the export syntax, each a little different:
// blanks around lines, comments, sections of other keys, every value form,
// the key's section in any case or not at all, LF or CRLF, a byte-order
// mark or none.
class FileGenerator {
 public:
  explicit FileGenerator(std::uint32_t seed) : rng_(seed) {}

  std::string file() {
    std::vector<std::string> lines;
    const int version = pick(3);
    if (version > 0)
      lines.push_back(blanks() + (version == 1 ? "REGEDIT4" : "Windows Registry Editor Version 5.00") + blanks());
    const bool withKey = pick(4) != 0;
    const int sections = 1 + pick(3);
    const int keyAt = pick(sections);
    for (int i = 0; i < sections; ++i) {
      if (pick(2)) lines.push_back(blanks());
      if (pick(3) == 0) lines.push_back(blanks() + "; note " + std::to_string(pick(100)));
      const bool isKey = withKey && i == keyAt;
      lines.push_back(blanks() + (isKey ? keyHeader() : "[HKEY_CURRENT_USER\\Software\\Other" + std::to_string(i) + "]") +
                      blanks());
      const int values = pick(5);
      for (int v = 0; v < values; ++v) value(lines, isKey);
    }
    std::string text = pick(4) == 0 ? "\xEF\xBB\xBF" : "";
    const std::string newline = pick(2) ? "\r\n" : "\n";
    for (const auto& line : lines) text += line + newline;
    return text;
  }

  Settings settings() {
    return {std::int32_t(rng_()), std::int32_t(pick(2)), std::int32_t(rng_()), std::int32_t(pick(3)) - 1};
  }

 private:
  int pick(int n) { return int(rng_() % std::uint32_t(n)); }

  std::string blanks() {
    static const char* const kinds[] = {"", "", "", " ", "\t", "  \t"};
    return kinds[pick(6)];
  }

  std::string keyHeader() {
    std::string header = kSection;
    for (char& c : header)
      if (pick(4) == 0) c = char(pick(2) ? std::tolower(static_cast<unsigned char>(c)) : std::toupper(static_cast<unsigned char>(c)));
    return header;
  }

  void value(std::vector<std::string>& lines, bool inKey) {
    static const char* const ownNames[] = {"Resolutions", "Clock", "Rot", "Star", "clock", "Extra"};
    static const char* const otherNames[] = {"Name", "Clock", "x y", "quote\\\"d"};
    const std::string name = inKey ? ownNames[pick(6)] : otherNames[pick(4)];
    const std::string head = blanks() + (pick(8) == 0 ? "@" : "\"" + name + "\"") + "=" ;
    switch (pick(5)) {
      case 0: {
        char digits[9];
        std::snprintf(digits, sizeof digits, "%08x", unsigned(rng_()));
        lines.push_back(head + "dword:" + digits + blanks());
        break;
      }
      case 1: lines.push_back(head + "\"text \\\\ and \\\" " + std::to_string(pick(1000)) + "\""); break;
      case 2: lines.push_back(head + "hex:" + hexBytes(pick(6))); break;
      case 3: lines.push_back(head + "hex(" + std::to_string(1 + pick(7)) + "):" + hexBytes(pick(9))); break;
      default: {
        // Long data on continuation lines.
        lines.push_back(head + "hex(2):" + hexBytes(3) + ",\\");
        lines.push_back("  " + hexBytes(2 + pick(3)));
        break;
      }
    }
  }

  std::string hexBytes(int n) {
    std::string out;
    for (int i = 0; i < n; ++i) {
      char b[4];
      std::snprintf(b, sizeof b, i ? ",%02x" : "%02x", unsigned(pick(256)));
      out += b;
    }
    return out;
  }

  std::mt19937 rng_;
};

TEST(FileRoundTrip, GeneratedFilesReadBackToWhatWasSaved) {
  for (std::uint32_t seed = 1; seed <= 400; ++seed) {
    FileGenerator gen(seed);
    const std::string original = gen.file();
    FileTestKey key;
    key.writeText(original);

    // A generated file may hold values of the wrong type: those are named,
    // but the store itself must take every such file.
    Settings loaded;
    try {
      settings::LoadSettings(key.store(), loaded);
    } catch (const settings::SettingsUnavailable& e) {
      ADD_FAILURE() << "seed " << seed << ": " << e.what() << "\n" << original;
      continue;
    } catch (const settings::SettingsError&) {
    }
    const Settings saved = gen.settings();
    ASSERT_NO_THROW(settings::SaveSettings(key.store(), saved)) << "seed " << seed << "\n" << original;
    Settings again;
    ASSERT_NO_THROW(settings::LoadSettings(key.store(), again)) << "seed " << seed << "\n" << key.text();
    EXPECT_EQ(again, saved) << "seed " << seed;
    EXPECT_EQ(versionLines(key.text()), 1) << "seed " << seed << "\n" << key.text();
    EXPECT_EQ(key.text().rfind("\xEF\xBB\xBF", 0) == 0, original.rfind("\xEF\xBB\xBF", 0) == 0) << "seed " << seed;
    // What lay before the key's section is kept line for line.
    std::string lower = original;
    for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    const std::size_t keyAt = lower.find("[hkey_current_user\\software\\quenvold");
    const std::size_t lineStart = keyAt == std::string::npos ? keyAt : original.rfind('\n', keyAt);
    const std::string head =
        original.substr(0, lineStart == std::string::npos && keyAt != std::string::npos ? 0 : lineStart);
    EXPECT_TRUE(keepsInOrder(key.text(), splitLines(head))) << "seed " << seed << "\n" << key.text();
  }
}

}  // namespace
