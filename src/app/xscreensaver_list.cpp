#include "app/xscreensaver_list.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace app::xscreensaver {

namespace {

constexpr std::string_view kProgramName = "quenvold";
// XScreenSaver's settings program puts the command at column 32 and the
// entry's "\n\" at column 76, and pads with tabs as far as they go.
constexpr int kCommandColumn = 32;
constexpr int kEndColumn = 76;
constexpr int kHeaderEndColumn = 78;

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
  return s;
}

// Tabs to the tab stops (every 8 columns) up to `to`, then spaces.
void padTo(std::string& out, int& column, int to) {
  while (column < to) {
    const int next = (column / 8 + 1) * 8;
    if (next <= to) {
      out += '\t';
      column = next;
    } else {
      out += ' ';
      ++column;
    }
  }
}

// The entry without its "\n": "  GL: \t\t\t\tquenvold --root".
std::string entryText(const Hack& hack) {
  std::string out;
  if (!hack.enabled) out += '-';
  if (!hack.visual.empty()) {
    if (hack.enabled) out += ' ';
    out += ' ' + hack.visual + ": ";
  }
  if (!hack.name.empty()) out += '"' + hack.name + "\" ";
  int column = int(out.size());
  padTo(out, column, kCommandColumn);
  return out + hack.command;
}

// The entry padded and followed by "\n" (without the line's continuation).
std::string paddedEntry(const Hack& hack) {
  std::string out = entryText(hack);
  int column = 0;
  for (const char c : out) column = c == '\t' ? (column / 8 + 1) * 8 : column + 1;
  if (column >= kEndColumn) {
    out += ' ';
  } else {
    padTo(out, column, kEndColumn);
  }
  return out + "\\n";
}

std::string programsHeader() {
  std::string out = "programs:";
  int column = int(out.size());
  padTo(out, column, kHeaderEndColumn);
  return out + "\\\n";
}

Hack parseHack(std::string_view s) {
  Hack hack;
  if (!s.empty() && s.front() == '-') {
    hack.enabled = false;
    s = trim(s.substr(1));
  }
  // A visual is a word followed by a colon: "GL:", "default:".
  std::size_t word = 0;
  while (word < s.size() && (std::isalnum(static_cast<unsigned char>(s[word])) || s[word] == '_')) ++word;
  std::size_t colon = word;
  while (colon < s.size() && isBlank(s[colon])) ++colon;
  if (word > 0 && colon < s.size() && s[colon] == ':') {
    hack.visual = std::string(s.substr(0, word));
    s = trim(s.substr(colon + 1));
  }
  if (!s.empty() && s.front() == '"') {
    const std::size_t close = s.find('"', 1);
    if (close != std::string_view::npos) {
      hack.name = std::string(s.substr(1, close - 1));
      s = trim(s.substr(close + 1));
    }
  }
  hack.command = std::string(s);
  return hack;
}

// One line as XScreenSaver reads it: physical lines joined where a
// backslash ends one.
struct LogicalLine {
  std::string text;             // without the joins and the final newline
  std::vector<std::size_t> at;  // at[i] is the file offset of text[i]
  std::size_t number = 0;       // its first physical line, from 1
};

std::vector<LogicalLine> logicalLines(std::string_view file) {
  std::vector<LogicalLine> lines;
  std::size_t i = 0;
  std::size_t number = 1;
  while (i < file.size()) {
    LogicalLine line;
    line.number = number;
    while (i < file.size()) {
      if (file[i] == '\n') {
        ++i;
        ++number;
        break;
      }
      if (file[i] == '\\' && i + 1 < file.size() && file[i + 1] == '\n') {
        i += 2;
        ++number;
        continue;
      }
      line.text += file[i];
      line.at.push_back(i);
      ++i;
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

// An entry of the list: its text (blanks trimmed) in the logical line.
struct EntrySpan {
  std::size_t begin = 0, end = 0;
  std::optional<std::size_t> separator;  // the "\n" after it
  std::optional<std::size_t> preceding;  // the "\n" before it
  Hack hack;
};

struct ParsedFile {
  std::vector<LogicalLine> lines;
  std::optional<std::size_t> programs;  // the line of the list
  std::size_t valueStart = 0;           // in that line, just past the colon
  std::vector<EntrySpan> entries;
  std::optional<std::size_t> lastSeparator;  // the value's last "\n"

  std::vector<Hack> hacks() const {
    std::vector<Hack> out;
    for (const EntrySpan& e : entries) out.push_back(e.hack);
    return out;
  }
};

bool isProgramsKey(std::string_view key) {
  if (!key.empty() && key.front() == '*') key.remove_prefix(1);
  for (const std::string_view prefix : {"xscreensaver.", "XScreenSaver."}) {
    if (key.substr(0, prefix.size()) == prefix) key.remove_prefix(prefix.size());
  }
  return key == "programs";
}

// The entries of a value: "\n" separates them; other escapes ("\\", "\ ")
// stay part of the entry.
void readEntries(const std::string& text, std::size_t from, ParsedFile& parsed) {
  std::optional<std::size_t> preceding;
  std::size_t start = from;
  auto finish = [&](std::size_t end, std::optional<std::size_t> separator) {
    std::size_t b = start, e = end;
    while (b < e && isBlank(text[b])) ++b;
    while (e > b && isBlank(text[e - 1])) --e;
    if (b < e) parsed.entries.push_back({b, e, separator, preceding, parseHack(std::string_view(text).substr(b, e - b))});
    if (separator) {
      preceding = separator;
      parsed.lastSeparator = separator;
    }
  };
  std::size_t i = from;
  while (i < text.size()) {
    if (text[i] == '\\' && i + 1 < text.size()) {
      if (text[i + 1] == 'n') {
        finish(i, i);
        start = i + 2;
      }
      i += 2;
    } else {
      ++i;
    }
  }
  finish(text.size(), std::nullopt);
}

std::optional<ParsedFile> parse(std::string_view file, std::string& problem) {
  if (file.find('\0') != std::string_view::npos) {
    problem = "holds a NUL byte: it is no text file";
    return std::nullopt;
  }
  if (file.find('\r') != std::string_view::npos) {
    problem = "has carriage returns in it (DOS line ends), which XScreenSaver does not read";
    return std::nullopt;
  }
  ParsedFile parsed;
  parsed.lines = logicalLines(file);
  for (std::size_t n = 0; n < parsed.lines.size(); ++n) {
    const std::string& text = parsed.lines[n].text;
    std::size_t first = 0;
    while (first < text.size() && isBlank(text[first])) ++first;
    if (first == text.size() || text[first] == '#' || text[first] == '!') continue;
    const std::size_t colon = text.find(':', first);
    if (colon == std::string::npos) {
      problem = "has a line that is neither a comment nor \"name: value\" (line " +
                std::to_string(parsed.lines[n].number) + ")";
      return std::nullopt;
    }
    if (!isProgramsKey(trim(std::string_view(text).substr(first, colon - first)))) continue;
    if (parsed.programs) {
      problem = "names the programs list twice (lines " + std::to_string(parsed.lines[*parsed.programs].number) +
                " and " + std::to_string(parsed.lines[n].number) + ")";
      return std::nullopt;
    }
    parsed.programs = n;
    parsed.valueStart = colon + 1;
  }
  if (parsed.programs) readEntries(parsed.lines[*parsed.programs].text, parsed.valueStart, parsed);
  return parsed;
}

// Whether `after` is `before` with only the list changed, to `expected`.
bool onlyListChanged(const ParsedFile& before, std::string_view afterText, const std::vector<Hack>& expected) {
  std::string problem;
  const std::optional<ParsedFile> after = parse(afterText, problem);
  if (!after || !after->programs || after->hacks() != expected) return false;
  auto others = [](const ParsedFile& p) {
    std::vector<std::string> out;
    for (std::size_t n = 0; n < p.lines.size(); ++n) {
      if (!(p.programs && n == *p.programs) && !trim(p.lines[n].text).empty()) out.push_back(p.lines[n].text);
    }
    return out;
  };
  auto key = [](const ParsedFile& p) { return p.lines[*p.programs].text.substr(0, p.valueStart); };
  return others(before) == others(*after) && (!before.programs || key(before) == key(*after));
}

std::size_t lineEnd(std::string_view file, std::size_t offset) {
  const std::size_t n = file.find('\n', offset);
  return n == std::string_view::npos ? file.size() : n;
}

std::size_t lineStart(std::string_view file, std::size_t offset) {
  const std::size_t n = offset == 0 ? std::string_view::npos : file.rfind('\n', offset - 1);
  return n == std::string_view::npos ? 0 : n + 1;
}

bool allBlank(std::string_view s) {
  return std::all_of(s.begin(), s.end(), isBlank);
}

// Whether the physical line goes on after `offset` with blanks and a
// joining backslash only.
bool continuesAfter(std::string_view file, std::size_t offset) {
  const std::size_t end = lineEnd(file, offset);
  return end < file.size() && end > offset && file[end - 1] == '\\' &&
         allBlank(file.substr(offset, end - 1 - offset));
}

ListEdit notUnderstood(std::string problem) {
  ListEdit edit;
  edit.outcome = ListEdit::Outcome::NotUnderstood;
  edit.problem = std::move(problem);
  return edit;
}

}  // namespace

Hack ourHack() { return Hack{true, "GL", "", std::string(kProgramName) + " --root"}; }

bool isOurs(const Hack& hack) {
  const std::string_view command = hack.command;
  const std::string_view program = command.substr(0, command.find_first_of(" \t"));
  const std::size_t slash = program.rfind('/');
  return (slash == std::string_view::npos ? program : program.substr(slash + 1)) == kProgramName;
}

std::string formatHackLine(const Hack& hack) { return paddedEntry(hack) + "\\\n"; }

std::optional<ProgramsList> readProgramsList(std::string_view text, std::string& problem) {
  const std::optional<ParsedFile> parsed = parse(text, problem);
  if (!parsed) return std::nullopt;
  return ProgramsList{parsed->programs.has_value(), parsed->hacks()};
}

std::string newUserFile(const std::vector<Hack>& defaults) {
  std::string out =
      "# XScreenSaver Preferences File\n"
      "# Written by quenvold --add-to-xscreensaver: XScreenSaver's own list of\n"
      "# hacks with Quenvold added.  What is not named here keeps XScreenSaver's\n"
      "# defaults; xscreensaver-settings writes the rest when you change them.\n"
      "\n" +
      programsHeader();
  for (const Hack& hack : defaults) out += formatHackLine(hack);
  return out + formatHackLine(ourHack()) + "\n";
}

ListEdit addToList(std::string_view userFile, const std::vector<Hack>* defaults) {
  std::string problem;
  const std::optional<ParsedFile> parsed = parse(userFile, problem);
  if (!parsed) return notUnderstood(problem);
  std::vector<Hack> expected = parsed->hacks();
  ListEdit edit;

  std::string text(userFile);
  if (!parsed->programs) {
    // XScreenSaver then takes its own list: the file gets that list, with
    // the entry, at its end.
    if (!defaults) return notUnderstood("has no programs list, and XScreenSaver's own list could not be read");
    if (!text.empty() && text.back() != '\n') text += '\n';
    text += "\n" + programsHeader();
    for (const Hack& hack : *defaults) text += formatHackLine(hack);
    text += formatHackLine(ourHack()) + "\n";
    expected = *defaults;
  } else {
    const auto ours = std::find_if(parsed->entries.begin(), parsed->entries.end(),
                                   [](const EntrySpan& e) { return isOurs(e.hack); });
    if (ours != parsed->entries.end()) {
      edit.outcome = ListEdit::Outcome::Unchanged;
      edit.listedButOff = std::none_of(parsed->entries.begin(), parsed->entries.end(),
                                       [](const EntrySpan& e) { return isOurs(e.hack) && e.hack.enabled; });
      edit.count = expected.size();
      return edit;
    }
    const LogicalLine& line = parsed->lines[*parsed->programs];
    const bool trailingSeparator =
        parsed->lastSeparator && (parsed->entries.empty() || *parsed->lastSeparator > parsed->entries.back().end);
    if (trailingSeparator || parsed->entries.empty()) {
      // After the list's last "\n" (or its colon): on a line of its own
      // when that line goes on to the next, else joined to it.
      const std::size_t after =
          trailingSeparator ? line.at[*parsed->lastSeparator + 1] + 1 : line.at[parsed->valueStart - 1] + 1;
      if (continuesAfter(userFile, after))
        text.insert(lineEnd(userFile, after) + 1, formatHackLine(ourHack()));
      else
        text.insert(after, "\\\n" + paddedEntry(ourHack()));
    } else {
      // The last entry has no "\n": it gets one, and the entry follows.
      text.insert(line.at[parsed->entries.back().end - 1] + 1, " \\n\\\n" + entryText(ourHack()));
    }
  }
  expected.push_back(ourHack());
  if (!onlyListChanged(*parsed, text, expected))
    return notUnderstood("has a programs list laid out in a way this program cannot extend safely");
  edit.outcome = ListEdit::Outcome::Changed;
  edit.text = std::move(text);
  edit.position = expected.size();
  edit.count = expected.size();
  return edit;
}

ListEdit removeFromList(std::string_view userFile) {
  std::string problem;
  const std::optional<ParsedFile> parsed = parse(userFile, problem);
  if (!parsed) return notUnderstood(problem);
  ListEdit edit;
  std::vector<Hack> expected;
  std::vector<std::pair<std::size_t, std::size_t>> cuts;
  for (const EntrySpan& entry : parsed->entries) {
    if (!isOurs(entry.hack)) {
      expected.push_back(entry.hack);
      continue;
    }
    const LogicalLine& line = parsed->lines[*parsed->programs];
    const std::size_t first = line.at[entry.begin];
    const std::size_t last = line.at[entry.end - 1] + 1;
    if (entry.separator) {
      const std::size_t after = line.at[*entry.separator + 1] + 1;
      const std::size_t start = lineStart(userFile, first);
      const bool ownLines = allBlank(userFile.substr(start, first - start));
      const std::size_t end = lineEnd(userFile, after);
      // An entry on lines of its own goes with its lines; when it ends the
      // list, the line before it no longer joins the next.
      if (ownLines && continuesAfter(userFile, after))
        cuts.emplace_back(start, end + 1);
      else if (ownLines && allBlank(userFile.substr(after, end - after)) && start >= 2 &&
               userFile.substr(start - 2, 2) == "\\\n")
        cuts.emplace_back(start - 2, end);
      else
        cuts.emplace_back(first, after);
    } else {
      // The last entry, without "\n": the one before it loses its "\n".
      cuts.emplace_back(entry.preceding ? line.at[*entry.preceding] : first, last);
    }
  }
  edit.count = expected.size();
  if (cuts.empty()) {
    edit.outcome = ListEdit::Outcome::Unchanged;
    return edit;
  }
  std::string text(userFile);
  std::sort(cuts.begin(), cuts.end());
  for (std::size_t k = cuts.size(); k-- > 0;) {
    // Overlapping cuts (two entries of ours in a row) merge.
    std::size_t begin = cuts[k].first, end = cuts[k].second;
    while (k > 0 && cuts[k - 1].second >= begin) {
      --k;
      begin = cuts[k].first;
      end = std::max(end, cuts[k].second);
    }
    text.erase(begin, end - begin);
  }
  if (!onlyListChanged(*parsed, text, expected))
    return notUnderstood("has a programs list laid out in a way this program cannot change safely");
  edit.outcome = ListEdit::Outcome::Changed;
  edit.text = std::move(text);
  return edit;
}

}  // namespace app::xscreensaver
