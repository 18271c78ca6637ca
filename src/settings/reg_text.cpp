/*
 * Reads registry export text into a Document and builds new lines in the same syntax. The parse
 * function first splits the text into lines, then walks them, using lineKind to sort them and
 * appending sections and values that refer back to the lines by 0-based index. The first malformed
 * line ends the parse with a ParseError, so a Document comes only from a wholly accepted text.
 * Lookups compare names without case under HKEY_CURRENT_USER, and report translates a parsed value
 * into what a KeyStore reader gets.
 */
#include "settings/reg_text.h"

#include <cctype>
#include <cstdio>
#include <optional>

namespace settings::regtext {

namespace {

constexpr std::string_view kRoot = "HKEY_CURRENT_USER\\";

std::string_view trimLeft(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  return s;
}

std::string_view trimRight(std::string_view s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Returns -1 for a character that is not a hex digit, which callers must test before adding the
// result to a number.
int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A quoted string at the start of s, with the export's two escapes \\ and \";
// s is advanced past the closing quote.
std::optional<std::string> takeQuoted(std::string_view& s) {
  if (s.empty() || s.front() != '"') return std::nullopt;
  std::string out;
  for (std::size_t i = 1; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '"') {
      // Here i is the index of the closing quote, so i + 1 drops both quotes and the text between
      // them.
      s.remove_prefix(i + 1);
      return out;
    }
    if (c == '\\') {
      // The bounds test comes first, so a backslash at the very end is refused without reading
      // past s. Other escapes such as \n are refused too, not kept literally.
      if (i + 1 >= s.size() || (s[i + 1] != '\\' && s[i + 1] != '"')) return std::nullopt;
      out += s[++i];
    } else {
      out += c;
    }
  }
  return std::nullopt;
}

// Comma-separated bytes of one or two hex digits; an empty list is allowed.
std::optional<std::vector<std::uint8_t>> parseHexBytes(std::string_view s) {
  std::vector<std::uint8_t> bytes;
  s = trimRight(trimLeft(s));
  if (s.empty()) return bytes;
  while (true) {
    const auto comma = s.find(',');
    const std::string_view token = trimRight(trimLeft(s.substr(0, comma)));
    // An empty token fails, so a comma must have a byte on both sides: "01,,02" is refused, and so
    // is "01,", whose second round finds nothing left.
    if (token.empty() || token.size() > 2) return std::nullopt;
    int v = 0;
    for (char c : token) {
      const int d = hexDigit(c);
      if (d < 0) return std::nullopt;
      v = v * 16 + d;
    }
    bytes.push_back(std::uint8_t(v));
    if (comma == std::string_view::npos) return bytes;
    s.remove_prefix(comma + 1);
  }
}

// The inverse of takeQuoted: a"b becomes "a\"b", which reads back as a"b.
std::string quote(std::string_view s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out + "\"";
}

}  // namespace

bool equalsNoCase(std::string_view a, std::string_view b) {
  // With equal sizes established, the loop can index b by a's length.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// Looks only at how the line starts, except for version lines, which must match whole and in exact
// case. A Value or KeyHeader line may therefore still be malformed; parse checks the rest.
LineKind lineKind(std::string_view line) {
  const std::string_view t = trimRight(trimLeft(line));
  if (t.empty()) return LineKind::Blank;
  if (t.front() == ';') return LineKind::Comment;
  if (t == kVersionLine5 || t == kVersionLine4) return LineKind::Version;
  if (t.front() == '[') return LineKind::KeyHeader;
  if (t.front() == '"' || t.front() == '@') return LineKind::Value;
  return LineKind::Other;
}

namespace {
bool isKey(const Section& s, std::string_view keyPath) {
  const std::string_view key = s.key;
  // The size test must stay first: it guarantees that key is at least as long as the root, without
  // which the second substr could throw.
  return key.size() == kRoot.size() + keyPath.size() && equalsNoCase(key.substr(0, kRoot.size()), kRoot) &&
         equalsNoCase(key.substr(kRoot.size()), keyPath);
}
}  // namespace

// Returns the first matching section, whereas findValue searches all of them. The pointer goes
// into the sections vector, so adding a section can invalidate it.
Section* Document::findSection(std::string_view keyPath) {
  for (auto& s : sections)
    if (isKey(s, keyPath)) return &s;
  return nullptr;
}

const Value* Document::findValue(std::string_view keyPath, std::string_view name) const {
  const Value* found = nullptr;
  for (const auto& s : sections)
    if (isKey(s, keyPath))
      for (const auto& v : s.values)
        if (equalsNoCase(v.name, name)) found = &v;
  return found;
}

// Built from lines alone: a change made only to sections or their values does not show up here.
// Each line, the last included, is followed by newline.
std::string Document::text() const {
  std::string out = bom;
  for (const auto& line : lines) out += line + newline;
  return out;
}

std::variant<Document, ParseError> parse(std::string_view text) {
  Document doc;
  if (text.size() >= 2 && ((text[0] == '\xFF' && text[1] == '\xFE') || (text[0] == '\xFE' && text[1] == '\xFF')))
    return ParseError{1, "the file is UTF-16 text; save it as UTF-8"};
  if (text.substr(0, 3) == "\xEF\xBB\xBF") {
    doc.bom = text.substr(0, 3);
    // The mark must go before the lines are split, or it would stick to the first line and hide a
    // version line or key header there.
    text.remove_prefix(3);
  }
  bool sawCrLf = false;
  while (!text.empty()) {
    const auto nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    // Without a newline nl is npos, and npos + 1 would wrap to 0, removing nothing and looping
    // forever.
    text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
    if (!line.empty() && line.back() == '\r') {
      line.remove_suffix(1);
      sawCrLf = true;
    }
    doc.lines.emplace_back(line);
  }
  if (sawCrLf) doc.newline = "\r\n";

  bool sawVersion = false;
  for (std::size_t i = 0; i < doc.lines.size(); ++i) {
    // Taken before the hex branch moves i, so an error in continued data is reported at the line
    // where the value starts.
    const std::size_t lineNo = i + 1;
    const std::string_view t = trimRight(trimLeft(doc.lines[i]));
    const LineKind kind = lineKind(t);
    if (kind == LineKind::Blank || kind == LineKind::Comment) continue;

    if (kind == LineKind::Version) {
      if (sawVersion || !doc.sections.empty())
        return ParseError{lineNo, "the version line may only open the file"};
      sawVersion = true;
      doc.unicode = t != kVersionLine4;
      continue;
    }

    if (kind == LineKind::KeyHeader) {
      // The size test refuses "[]", a key with no name.
      if (t.back() != ']' || t.size() < 3) return ParseError{lineNo, "a key name must be closed by ']'"};
      if (t[1] == '-') return ParseError{lineNo, "a key deletion cannot be part of the settings"};
      doc.sections.push_back(Section{std::string(t.substr(1, t.size() - 2)), i, i, {}});
      continue;
    }

    if (kind != LineKind::Value)
      return ParseError{lineNo, "expected a [key], a \"name\"=value line or a ; comment"};
    if (doc.sections.empty()) return ParseError{lineNo, "a value comes before any [key] line"};

    std::string_view rest = t;
    Value value;
    if (rest.front() == '@') {
      rest.remove_prefix(1);
    } else {
      auto name = takeQuoted(rest);
      if (!name) return ParseError{lineNo, "the value name is not a properly quoted string"};
      value.name = std::move(*name);
    }
    rest = trimLeft(rest);
    if (rest.empty() || rest.front() != '=') return ParseError{lineNo, "expected '=' after the value name"};
    rest = trimLeft(rest.substr(1));
    // Both start at this line; only hex data that continues moves lastLine further down.
    value.firstLine = value.lastLine = i;

    if (!rest.empty() && rest.front() == '"') {
      auto s = takeQuoted(rest);
      if (!s || !trimLeft(rest).empty()) return ParseError{lineNo, "the string value is not properly quoted"};
      value.type = kRegSz;
      value.data.assign(s->begin(), s->end());
      // The terminating zero counts as data, so "abc" gives 4 bytes.
      value.data.push_back(0);
    } else if (rest.substr(0, 6) == "dword:") {
      const std::string_view digits = rest.substr(6);
      // Eight digits fill exactly 32 bits, so the loop below cannot overflow v.
      if (digits.empty() || digits.size() > 8) return ParseError{lineNo, "dword: needs 1 to 8 hex digits"};
      std::uint32_t v = 0;
      for (char c : digits) {
        const int d = hexDigit(c);
        if (d < 0) return ParseError{lineNo, "dword: needs 1 to 8 hex digits"};
        v = v * 16 + std::uint32_t(d);
      }
      value.type = kRegDword;
      // Lowest byte first, the order report reads: dword:0000000a is stored as 0a 00 00 00.
      value.data = {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24)};
    } else if (rest.substr(0, 3) == "hex") {
      rest.remove_prefix(3);
      value.type = kRegBinary;
      value.hexForm = true;
      if (!rest.empty() && rest.front() == '(') {
        const auto close = rest.find(')');
        // The '(' is at index 0, so close - 1 is the number of digits: 1 means "()", and more than
        // 9 means over 8 digits.
        if (close == std::string_view::npos || close == 1 || close > 9)
          return ParseError{lineNo, "hex(type) needs a type of 1 to 8 hex digits"};
        std::uint32_t type = 0;
        for (char c : rest.substr(1, close - 1)) {
          const int d = hexDigit(c);
          if (d < 0) return ParseError{lineNo, "hex(type) needs a type of 1 to 8 hex digits"};
          type = type * 16 + std::uint32_t(d);
        }
        value.type = type;
        rest.remove_prefix(close + 1);
      }
      if (rest.empty() || rest.front() != ':') return ParseError{lineNo, "expected ':' after hex"};
      rest.remove_prefix(1);
      // Long data continues on the next lines after a trailing backslash.
      std::string joined;
      std::string_view part = trimRight(rest);
      // Each continuation line is consumed by advancing the outer loop's i, so it never reaches
      // lineKind. The comma before the backslash stays: "01,02,\" followed by "  03" joins to
      // "01,02,03".
      while (!part.empty() && part.back() == '\\') {
        joined += part.substr(0, part.size() - 1);
        if (++i >= doc.lines.size()) return ParseError{lineNo, "the hex data ends with '\\' on the last line"};
        part = trimRight(trimLeft(doc.lines[i]));
      }
      joined += part;
      auto bytes = parseHexBytes(joined);
      if (!bytes) return ParseError{lineNo, "hex data must be bytes of two hex digits separated by commas"};
      value.data = std::move(*bytes);
      value.lastLine = i;
    } else if (rest == "-") {
      return ParseError{lineNo, "a value deletion cannot be part of the settings"};
    } else {
      return ParseError{lineNo, "the value data is neither \"text\", dword: nor hex:"};
    }
    auto& section = doc.sections.back();
    // Comments and blank lines after the last value stay outside this range.
    section.lastContentLine = value.lastLine;
    section.values.push_back(std::move(value));
  }
  return doc;
}

StoredValue report(const Value& value, bool unicode) {
  StoredValue out;
  const auto& d = value.data;
  // Fewer than 4 bytes can come from hex(4): data; more than 4 falls through to Other with their
  // size.
  if (value.type == kRegDword && d.size() <= 4) {
    // A short REG_DWORD reads as an integer of the bytes there are.
    std::uint32_t v = 0;
    // The first byte is the lowest: hex(4):01,02 gives 0x0201, which is 513.
    for (std::size_t i = 0; i < d.size(); ++i) v |= std::uint32_t(d[i]) << (8 * i);
    out.type = StoredValue::Type::Int32;
    out.value = std::int32_t(v);
    return out;
  }
  out.type = StoredValue::Type::Other;
  out.size = d.size();
  // The ANSI call converts UTF-16 strings to one byte a character.
  const bool stringType = value.type == kRegSz || value.type == kRegExpandSz || value.type == kRegMultiSz;
  // Two stored bytes make one character, so hex(2):61,00,00,00 reports 2 bytes; an odd count
  // rounds up. Quoted strings are already held as one byte per char and keep their size.
  if (stringType && value.hexForm && unicode) out.size = (d.size() + 1) / 2;
  return out;
}

std::string sectionHeader(std::string_view keyPath) {
  return "[" + std::string(kRoot) + std::string(keyPath) + "]";
}

std::string dwordLine(std::string_view name, std::uint32_t value) {
  // Eight digits and the terminating zero.
  char digits[9];
  std::snprintf(digits, sizeof digits, "%08x", value);
  // An empty name becomes @, matching how parse reads the default value.
  return (name.empty() ? std::string("@") : quote(name)) + "=dword:" + digits;
}

}  // namespace settings::regtext
