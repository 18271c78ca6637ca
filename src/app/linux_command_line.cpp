/*
 * Turns the program's arguments into one LinuxCommandLine, or into a UsageError with a message. A
 * Parser walks the list once, left to right: each argument is tried as a mode switch first and as
 * a named option second, and either may take the following argument as its value. Conflicts that
 * do not depend on order are checked after the walk, using the remembered arguments that caused
 * them. Errors inside the parser are thrown as Problem and become a result in
 * parseLinuxCommandLine, so callers look at the action instead of catching.
 */
#include "app/linux_command_line.h"

#include <cctype>
#include <charconv>

namespace app {

namespace {

// Not derived from std::exception, so a handler for that type would miss it: it has to be caught
// in this file.
struct Problem {
  std::string message;
};

// The cast matters: std::tolower is undefined for a negative char, which a non-ASCII byte can be.
char lower(char c) { return char(std::tolower(static_cast<unsigned char>(c))); }

// "/s", "-C", "/c:1234": a Windows mode switch; the letter, or 0.
char modeLetter(const std::string& arg, std::string& attached) {
  if (arg.size() < 2 || (arg[0] != '/' && arg[0] != '-')) return 0;
  const char letter = lower(arg[1]);
  if (letter != 's' && letter != 'c' && letter != 'p' && letter != 'a') return 0;
  // Only a colon may follow the letter, so "-speed", "-clock" and "-add-to-xscreensaver" are left
  // for option() although they begin with mode letters.
  if (arg.size() > 2 && arg[2] != ':') return 0;
  // "/p:1234" attaches "1234"; "/c:" attaches nothing and so acts like "/c".
  attached = arg.size() > 3 ? arg.substr(3) : "";
  return letter;
}

// "-fps" and "--fps" alike, as XScreenSaver's hacks take them.
std::string optionName(const std::string& arg) {
  // A bare "--" fails the length test and becomes the name "-", which matches no option. A word
  // starting with '/' gets an empty name, so "/fps" is an unknown switch.
  if (arg.size() > 2 && arg[0] == '-' && arg[1] == '-') return arg.substr(2);
  if (arg.size() > 1 && arg[0] == '-') return arg.substr(1);
  return "";
}

class Parser {
 public:
  explicit Parser(const std::vector<std::string>& args) : args_(args) {}

  LinuxCommandLine parse() {
    LinuxCommandLine out;
    if (args_.empty()) return out;  // no arguments: the Properties dialog
    while (i_ < args_.size()) {
      // The index moves on before the argument is handled, so the helpers below find the next
      // unread argument at i_.
      const std::string& arg = args_[i_++];
      std::string attached;
      if (const char letter = modeLetter(arg, attached)) {
        modeSwitch(out, arg, letter, attached);
        continue;
      }
      const std::string name = optionName(arg);
      // Help ends the walk at once: later arguments are not looked at and the checks after the
      // loop are skipped, but a mistake before it has already thrown.
      if (name == "h" || name == "help") {
        out.action = LinuxCommandLine::Action::Help;
        return out;
      }
      if (!option(out, arg, name)) {
        throw Problem{arg.empty()                                ? "an empty argument"
                      : arg[0] == '-' || arg[0] == '/' ? "unknown switch \"" + arg + "\""
                                                       : "unexpected argument \"" + arg + "\""};
      }
    }
    if (!listFrom_.empty()) {
      // This also rejects adding and removing together, so listChange comes from a single switch
      // whenever the action is set.
      if (args_.size() > 1) throw Problem{"\"" + listFrom_ + "\" takes no other argument"};
      out.action = LinuxCommandLine::Action::XScreenSaverList;
      return out;
    }
    // Arguments were given but none chose a mode: "-speed 3" alone runs full screen.
    if (modeFrom_.empty()) out.cmd = {Mode::Run, 0};
    // Checked after the walk so that "/c -speed 3" and "-speed 3 /c" fail alike.
    if (pictureOptionFrom_.size() && (out.cmd.mode == Mode::Configure || out.cmd.mode == Mode::ChangePassword))
      throw Problem{pictureOptionFrom_ + " changes the picture; " + modeFrom_ + " shows none"};
    return out;
  }

 private:
  // Several switches may choose the mode as long as they agree: "/s -root" passes because both ask
  // for run mode with handle 0.
  void setMode(LinuxCommandLine& out, const std::string& arg, CommandLine cmd) {
    if (!modeFrom_.empty() && !(out.cmd == cmd))
      throw Problem{"\"" + modeFrom_ + "\" and \"" + arg + "\" ask for different modes"};
    modeFrom_ = arg;
    out.cmd = cmd;
  }

  // The window id that follows a switch (attached after ':' or as the next
  // argument); required ones must be there and valid.  A number that no X
  // window can have is an error wherever it stands.
  std::optional<WindowHandle> windowIdFor(const std::string& arg, const std::string& attached, bool required) {
    const std::string needs = "\"" + arg + "\" needs a window id (decimal or 0x hexadecimal)";
    // An attached id wins and the next argument stays unread: in "/p:12 34" the 34 goes back to
    // the loop, which rejects it.
    if (!attached.empty()) return checked(arg, attached, needs);
    if (i_ < args_.size()) {
      // Looks before taking: in "/a -display :1" the next argument is no number and stays for the
      // loop. A number out of range is taken, so that checked() can report it.
      if (readWindowId(args_[i_]).problem != WindowIdText::NotANumber) return checked(arg, args_[i_++], needs);
    }
    if (required) throw Problem{needs};
    return std::nullopt;
  }

  static WindowHandle checked(const std::string& arg, const std::string& text, const std::string& needs) {
    const WindowIdText id = readWindowId(text);
    if (id.problem == WindowIdText::Valid) return id.id;
    if (id.problem == WindowIdText::OutOfRange)
      throw Problem{"\"" + arg + "\": " + text + " is no X window id (ids are below 0x20000000)"};
    throw Problem{needs};
  }

  void modeSwitch(LinuxCommandLine& out, const std::string& arg, char letter, const std::string& attached) {
    switch (letter) {
      case 's':
        setMode(out, arg, {Mode::Run, 0});
        break;
      case 'c':
        // Called for its side effects: it uses up an id that the loop would otherwise reject as
        // unexpected, and it still throws for "/c:abc".
        windowIdFor(arg, attached, false);  // the parent Windows names; no use here
        setMode(out, arg, {Mode::Configure, 0});
        break;
      case 'a':
        setMode(out, arg, {Mode::ChangePassword, windowIdFor(arg, attached, false).value_or(0)});
        break;
      case 'p':
        // The result always holds an id here, since a required one is either returned or reported
        // by a throw.
        setMode(out, arg, {Mode::Preview, *windowIdFor(arg, attached, true)});
        break;
    }
  }

  // Takes the next argument whatever it looks like, even one starting with a dash. The reference
  // points into args_.
  const std::string& valueOf(const std::string& arg) {
    if (i_ >= args_.size()) throw Problem{"\"" + arg + "\" needs a value"};
    return args_[i_++];
  }

  // Returns false only for an unknown name; a known option with a bad value throws. Names are
  // case-sensitive, unlike the mode letters.
  bool option(LinuxCommandLine& out, const std::string& arg, const std::string& name) {
    if (name == "root") {
      out.root = true;
      setMode(out, arg, {Mode::Run, 0});
    } else if (name == "window-id") {
      // The id is kept apart from the mode's handle, which stays 0, so this agrees with -root and
      // /s.
      out.windowId = windowIdFor(arg, "", true);
      setMode(out, arg, {Mode::Run, 0});
    } else if (name == "display") {
      out.display = valueOf(arg);
    } else if (name == "speed") {
      const std::string& text = valueOf(arg);
      int value = 0;
      const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
      // from_chars stops at the first character it cannot use, so "3x" converts to 3 and only the
      // end test rejects it.
      if (ec != std::errc() || end != text.data() + text.size() || value < 1 || value > 5)
        throw Problem{"-speed takes a whole number from 1 to 5, not \"" + text + "\""};
      picture(out, arg).speed = value;
    } else if (name == "clock" || name == "no-clock") {
      picture(out, arg).clock = name == "clock" ? 1 : 0;
    } else if (name == "rotate" || name == "balance") {
      picture(out, arg).rot = name == "rotate" ? 1 : 0;
    } else if (name == "stars" || name == "no-stars") {
      picture(out, arg).star = name == "stars" ? 1 : 0;
    } else if (name == "add-to-xscreensaver" || name == "remove-from-xscreensaver") {
      if (listFrom_.empty()) listFrom_ = arg;
      out.listChange = name[0] == 'a' ? xscreensaver::ListChange::Add : xscreensaver::ListChange::Remove;
    } else if (name == "fps" || name == "no-fps") {
      // Called only to record the option, which makes -fps with /c or /a an error.
      picture(out, arg);
      out.fps = name == "fps";
    } else {
      return false;
    }
    return true;
  }

  // Every option that alters the picture must go through here, or the check at the end of parse()
  // will not see it. The first one is kept for the message.
  SettingOverrides& picture(LinuxCommandLine& out, const std::string& arg) {
    if (pictureOptionFrom_.empty()) pictureOptionFrom_ = arg;
    return out.overrides;
  }

  // A reference, not a copy: the caller's vector must outlive the parser.
  const std::vector<std::string>& args_;
  std::size_t i_ = 0;
  std::string modeFrom_;           // the argument that chose the mode
  std::string pictureOptionFrom_;  // the first option that changes the picture
  std::string listFrom_;           // --add-to-xscreensaver or --remove-from-xscreensaver
};

}  // namespace

WindowIdText readWindowId(const std::string& text) {
  // from_chars does not accept a "0x" prefix, so it is skipped by hand. "0x" with no digits is
  // read as decimal, stops at the x and is NotANumber.
  const bool hex = text.size() > 2 && text[0] == '0' && lower(text[1]) == 'x';
  const char* first = text.data() + (hex ? 2 : 0);
  const char* last = text.data() + text.size();
  std::uint64_t value = 0;
  const auto [end, ec] = std::from_chars(first, last, value, hex ? 16 : 10);
  // On overflow from_chars still moves past all the digits and leaves value at 0. The end test
  // therefore works for huge numbers too, and zero counts as a problem only when the conversion
  // succeeded.
  if (first == last || end != last || (ec != std::errc() && ec != std::errc::result_out_of_range) ||
      (ec == std::errc() && value == 0))
    return {0, WindowIdText::NotANumber};
  if (ec == std::errc::result_out_of_range || value > kLargestXWindowId) return {0, WindowIdText::OutOfRange};
  return {WindowHandle(value), WindowIdText::Valid};
}

std::optional<WindowHandle> parseWindowId(const std::string& text) {
  const WindowIdText id = readWindowId(text);
  return id.problem == WindowIdText::Valid ? std::optional<WindowHandle>(id.id) : std::nullopt;
}

LinuxCommandLine parseLinuxCommandLine(const std::vector<std::string>& args) {
  try {
    return Parser(args).parse();
  } catch (const Problem& p) {
    // A fresh result, so nothing read before the mistake reaches the caller.
    LinuxCommandLine out;
    out.action = LinuxCommandLine::Action::UsageError;
    out.error = p.message;
    return out;
  }
}

// Keep this text in step with option() and modeSwitch(): the names and the speed range are written
// out here by hand.
std::string usageText(const std::string& program) {
  const std::string p = program.empty() ? "quenvold" : program;
  return "Usage: " + p + " [MODE] [OPTION...]\n"
         "\n"
         "Modes:\n"
         "  (none)           the Properties dialog\n"
         "  /c               the Properties dialog: speed, clock, direction, stars\n"
         "  /s               full screen until a key press or a click\n"
         "  /p ID            a picture inside window ID (decimal or 0x hexadecimal)\n"
         "  /a [ID]          change password: this host has none of the saver's own\n"
         "\n"
         "XScreenSaver (these also start the saver when no mode is given):\n"
         "  -root            draw into $XSCREENSAVER_WINDOW, else full screen\n"
         "  -window-id ID    draw into window ID (decimal or 0x hexadecimal)\n"
         "  -display NAME    the X display to use instead of $DISPLAY\n"
         "  -speed N         speed 1 (slow) to 5 (fast)\n"
         "  -clock, -no-clock    show or hide the clock\n"
         "  -rotate, -balance    spin the rings, or swing them to and fro\n"
         "  -stars, -no-stars    show or hide the star sphere (the large sphere of\n"
         "                   points; the field of stars is always there)\n"
         "  -fps             show the frame rate\n"
         "\n"
         "XScreenSaver lists only the hacks its programs list names:\n"
         "  --add-to-xscreensaver       add the saver to your list in ~/.xscreensaver\n"
         "                              (written from XScreenSaver's own list when\n"
         "                              missing; otherwise one line is added), then\n"
         "                              pick \"Quenvold\" in xscreensaver-settings\n"
         "  --remove-from-xscreensaver  take it out of that list again\n"
         "\n"
         "  -h, --help       this text\n"
         "\n"
         "Options hold for that run only; without them the stored settings apply.\n"
         "Settings file: $XDG_CONFIG_HOME/Software/Quenvold/ScreenSaver1.reg\n"
         "(~/.config/... when XDG_CONFIG_HOME is not set), written by /c.\n"
         "Exit status: 0 done, 1 failure (no display, no such window, a list not\n"
         "changed), 2 usage error.\n";
}

}  // namespace app
