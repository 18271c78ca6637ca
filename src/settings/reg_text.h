#pragma once
// The registry's text-export syntax (the ".reg" format), read line by line so
// that a save can replace one value's lines and keep every other line as it
// was.
//
//   Windows Registry Editor Version 5.00
//
//   [HKEY_CURRENT_USER\Software\Quenvold\ScreenSaver1]
//   "Resolutions"=dword:00000003
//   "Clock"="abc"
//   "Rot"=hex:01,02,03,04,05
//   "Star"=hex(2):61,00,00,00

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "settings/key_store.h"

namespace settings::regtext {

// Registry value types that the syntax names.
inline constexpr std::uint32_t kRegSz = 1;
inline constexpr std::uint32_t kRegExpandSz = 2;
inline constexpr std::uint32_t kRegBinary = 3;
inline constexpr std::uint32_t kRegDword = 4;
inline constexpr std::uint32_t kRegMultiSz = 7;

struct Value {
  std::string name;  // "" for the default value, written @
  std::uint32_t type = kRegDword;
  std::vector<std::uint8_t> data;  // the bytes as written: text, or the hex list
  bool hexForm = false;            // written as hex: or hex(type):
  std::size_t firstLine = 0;       // the lines it occupies, continuations included
  std::size_t lastLine = 0;
};

struct Section {
  std::string key;  // the text between the brackets
  std::size_t headerLine = 0;
  std::size_t lastContentLine = 0;  // the header or its last value line
  std::vector<Value> values;
};

struct Document {
  std::string bom;  // a UTF-8 byte-order mark, kept as found
  std::vector<std::string> lines;
  std::string newline = "\n";  // what the file uses, kept on a save
  bool unicode = true;         // "Version 5.00" stores hex strings as UTF-16
  std::vector<Section> sections;

  // The section of a key path under HKEY_CURRENT_USER, matched without case
  // as the registry does; nullptr when there is none.
  Section* findSection(std::string_view keyPath);
  // The line of a value that counts, as an import of the file would leave
  // the registry: the last of that name, without case, in any section of
  // the key (a key's section may be given twice); nullptr when there is none.
  const Value* findValue(std::string_view keyPath, std::string_view name) const;
  std::string text() const;
};

// The two version lines that may open a file.
inline constexpr std::string_view kVersionLine5 = "Windows Registry Editor Version 5.00";
inline constexpr std::string_view kVersionLine4 = "REGEDIT4";

// What a line is, judged without its leading and trailing blanks: the one
// definition that reading and writing a file share.  Value covers a line
// that starts a value ("name"= or @=); the continuation lines of long hex
// data are judged by the value they continue, not here.
enum class LineKind { Blank, Comment, Version, KeyHeader, Value, Other };
LineKind lineKind(std::string_view line);

struct ParseError {
  std::size_t line = 0;  // 1-based
  std::string reason;
};

std::variant<Document, ParseError> parse(std::string_view text);

// How RegQueryValueExA would report the value to a reader that asks for a
// 32-bit integer: Int32 for a REG_DWORD, otherwise Other with the size in
// bytes of its data as the ANSI call returns them.
StoredValue report(const Value& value, bool unicode);

// The section header line of a key path under HKEY_CURRENT_USER.
std::string sectionHeader(std::string_view keyPath);
// One value line, `"Name"=dword:0000000a`.
std::string dwordLine(std::string_view name, std::uint32_t value);

bool equalsNoCase(std::string_view a, std::string_view b);

}  // namespace settings::regtext
