/*
 * Turns the argument list into a mode and a window handle. parseCommandLine picks the mode from
 * one letter and passes the handle text through withHandle to parseHandle, which tells text that
 * is no number (0) from a number out of range (nullopt). Only the latter fills usageError, so a
 * caller must look at that string, as the handle is 0 in both cases.
 */
#include "app/command_line.h"

#include <cctype>
#include <charconv>
#include <cstdint>

namespace app {

std::optional<WindowHandle> parseHandle(const std::string& text) {
  const char* first = text.data();
  const char* last = first + text.size();
  // from_chars accepts no leading plus, so it is skipped here.
  if (first != last && *first == '+') ++first;
  if (first == last || !(*first == '-' || (*first >= '0' && *first <= '9'))) return WindowHandle(0);
  if (*first == '-') {
    std::intmax_t value = 0;
    const auto [end, ec] = std::from_chars(first, last, value);
    // Comes before the range test: an overlong number followed by other characters gives 0, not
    // nullopt.
    if (end != last) return WindowHandle(0);
    if (ec == std::errc::result_out_of_range || (ec == std::errc() && value < INTPTR_MIN)) return std::nullopt;
    return ec == std::errc() ? WindowHandle(std::intptr_t(value)) : WindowHandle(0);
  }
  std::uintmax_t value = 0;
  const auto [end, ec] = std::from_chars(first, last, value);
  if (end != last) return WindowHandle(0);
  // With 32-bit pointers 4294967295 passes and 4294967296 gives nullopt.
  if (ec == std::errc::result_out_of_range || (ec == std::errc() && value > UINTPTR_MAX)) return std::nullopt;
  return ec == std::errc() ? WindowHandle(value) : WindowHandle(0);
}

namespace {

CommandLine withHandle(Mode mode, const std::string& text, std::string* usageError) {
  if (const auto handle = parseHandle(text)) return {mode, *handle};
  if (usageError) *usageError = "\"" + text + "\" is not a window handle: it is beyond the range of one";
  return {mode, 0};
}

}  // namespace

CommandLine parseCommandLine(const std::vector<std::string>& args, std::string* usageError) {
  if (usageError) usageError->clear();
  if (args.empty()) return {Mode::Configure, 0};
  const std::string& first = args[0];
  const char key = first.size() >= 2 ? char(std::toupper(static_cast<unsigned char>(first[1]))) : '\0';
  if (key == 'C') {
    // "/c:123" yields "123"; with a colon present the second argument is not consulted, even when
    // nothing follows the colon.
    const std::size_t colon = first.find(':', 2);
    if (colon != std::string::npos) return withHandle(Mode::Configure, first.substr(colon + 1), usageError);
    return args.size() > 1 ? withHandle(Mode::Configure, args[1], usageError) : CommandLine{Mode::Configure, 0};
  }
  // A mode letter alone is not enough here: "/p" or "/a" without a second argument gives Run.
  if (args.size() == 1) return {Mode::Run, 0};
  if (key == 'A') return withHandle(Mode::ChangePassword, args[1], usageError);
  if (key == 'P') return withHandle(Mode::Preview, args[1], usageError);
  return {Mode::Run, 0};
}

std::string windowsUsageText() {
  return "Usage: saver.scr [/s | /c[:HWND] | /p HWND | /a HWND]\n"
         "  /s         full screen until a key press or a click\n"
         "  /c[:HWND]  the Properties dialog, owned by window HWND\n"
         "  /p HWND    a picture inside window HWND\n"
         "  /a HWND    change the screen-saver password\n"
         "HWND is a decimal window handle.\n";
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
