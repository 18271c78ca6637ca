#include "app/command_line.h"

#include <cctype>
#include <charconv>

namespace app {

WindowHandle parseHandle(const std::string& text) {
  // Signed, as a host may print a handle; the bits identify the window.
  const char* first = text.data();
  const char* last = first + text.size();
  if (first != last && *first == '+') ++first;
  long long value = 0;
  const auto [end, ec] = std::from_chars(first, last, value);
  if (first == last || ec != std::errc() || end != last) return 0;
  return WindowHandle(value);
}

CommandLine parseCommandLine(const std::vector<std::string>& args) {
  if (args.empty()) return {Mode::Configure, 0};
  const std::string& first = args[0];
  const char key = first.size() >= 2 ? char(std::toupper(static_cast<unsigned char>(first[1]))) : '\0';
  if (key == 'C') {
    const std::size_t colon = first.find(':', 2);
    if (colon != std::string::npos) return {Mode::Configure, parseHandle(first.substr(colon + 1))};
    return {Mode::Configure, args.size() > 1 ? parseHandle(args[1]) : 0};
  }
  if (args.size() == 1) return {Mode::Run, 0};
  if (key == 'A') return {Mode::ChangePassword, parseHandle(args[1])};
  if (key == 'P') return {Mode::Preview, parseHandle(args[1])};
  return {Mode::Run, 0};
}

const char* modeName(Mode m) {
  switch (m) {
    case Mode::Run: return "run";
    case Mode::Configure: return "configure";
    case Mode::Preview: return "preview";
    case Mode::ChangePassword: return "change-password";
  }
  return "?";
}

}  // namespace app
