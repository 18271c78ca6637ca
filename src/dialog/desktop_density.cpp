#include "dialog/desktop_density.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "dialog/layout.h"

namespace dialog {
namespace {

// Reads the property front to back; every read is checked against what is
// left, so a length from the property never reaches past its end.
class Reader {
 public:
  Reader(std::span<const std::uint8_t> bytes, bool bigEndian) : bytes_(bytes), bigEndian_(bigEndian) {}

  bool skip(std::size_t n) {
    if (n > bytes_.size() - at_) return false;
    at_ += n;
    return true;
  }
  bool card8(std::uint8_t& v) {
    if (bytes_.size() - at_ < 1) return false;
    v = bytes_[at_++];
    return true;
  }
  bool card16(std::uint16_t& v) {
    std::uint32_t w = 0;
    if (!number(2, w)) return false;
    v = std::uint16_t(w);
    return true;
  }
  bool card32(std::uint32_t& v) { return number(4, v); }
  bool text(std::size_t n, std::string& out) {
    if (n > bytes_.size() - at_) return false;
    out.assign(reinterpret_cast<const char*>(bytes_.data() + at_), n);
    at_ += n;
    return true;
  }
  // Strings are padded to a multiple of four bytes.
  bool pad(std::size_t n) { return skip((4 - n % 4) % 4); }

 private:
  bool number(std::size_t width, std::uint32_t& v) {
    if (bytes_.size() - at_ < width) return false;
    v = 0;
    for (std::size_t i = 0; i < width; ++i) {
      const std::uint32_t byte = bytes_[at_ + (bigEndian_ ? i : width - 1 - i)];
      v = (v << 8) | byte;
    }
    at_ += width;
    return true;
  }

  std::span<const std::uint8_t> bytes_;
  bool bigEndian_;
  std::size_t at_ = 0;
};

enum SettingType : std::uint8_t { kInteger = 0, kString = 1, kColour = 2 };

// A density setting (pixels per inch times 1024) that can be used.
std::optional<double> usableDensity(const std::map<std::string, std::int32_t>& settings, const char* name) {
  const auto it = settings.find(name);
  if (it == settings.end()) return std::nullopt;
  const double dpi = it->second / 1024.0;
  if (!(dpi >= kLowestDpi && dpi <= kHighestDpi)) return std::nullopt;
  return dpi;
}

std::optional<double> usableDensity(std::optional<double> dpi) {
  if (dpi && *dpi >= kLowestDpi && *dpi <= kHighestDpi) return dpi;
  return std::nullopt;
}

std::string_view trim(std::string_view s) {
  const auto first = s.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const auto last = s.find_last_not_of(" \t\r");
  return s.substr(first, last - first + 1);
}

// A whole decimal number (digits, an optional fraction), nothing else.
std::optional<double> decimal(std::string_view s) {
  s = trim(s);
  if (s.empty() || !((s[0] >= '0' && s[0] <= '9') || s[0] == '.')) return std::nullopt;
  double v = 0;
  const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::fixed);
  if (error != std::errc() || end != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

}  // namespace

std::optional<std::map<std::string, std::int32_t>> parseXSettings(std::span<const std::uint8_t> bytes) {
  // The byte order is the X protocol's: 0 least significant byte first,
  // 1 most significant first.
  if (bytes.empty() || bytes[0] > 1) return std::nullopt;
  Reader in(bytes, bytes[0] == 1);
  std::uint32_t serial = 0, count = 0;
  if (!in.skip(4) || !in.card32(serial) || !in.card32(count)) return std::nullopt;

  std::map<std::string, std::int32_t> integers;
  std::map<std::string, bool> seen;
  // Each setting takes at least 12 bytes, so a count beyond the bytes there
  // are ends at the first read past the end.
  for (std::uint32_t i = 0; i < count; ++i) {
    std::uint8_t type = 0;
    std::uint16_t nameLength = 0;
    std::string name;
    std::uint32_t lastChange = 0;
    if (!in.card8(type) || !in.skip(1) || !in.card16(nameLength) || !in.text(nameLength, name) ||
        !in.pad(nameLength) || !in.card32(lastChange))
      return std::nullopt;
    if (name.empty() || !seen.emplace(name, true).second) return std::nullopt;
    switch (type) {
      case kInteger: {
        std::uint32_t v = 0;
        if (!in.card32(v)) return std::nullopt;
        integers[name] = static_cast<std::int32_t>(v);
        break;
      }
      case kString: {
        std::uint32_t length = 0;
        if (!in.card32(length) || !in.skip(length) || !in.pad(length)) return std::nullopt;
        break;
      }
      case kColour:
        if (!in.skip(8)) return std::nullopt;  // red, blue, green, alpha
        break;
      default:
        return std::nullopt;
    }
  }
  return integers;
}

std::optional<double> xftDpiResource(std::string_view resources) {
  std::optional<double> found;
  while (!resources.empty()) {
    const auto end = resources.find('\n');
    const std::string_view line = resources.substr(0, end);
    resources = end == std::string_view::npos ? std::string_view() : resources.substr(end + 1);
    const auto colon = line.find(':');
    if (colon == std::string_view::npos || trim(line.substr(0, colon)) != "Xft.dpi") continue;
    // As in the resource manager, the last entry for a name wins.
    found = decimal(line.substr(colon + 1));
  }
  return found;
}

unsigned desktopDpi(const DensitySources& sources) {
  std::optional<double> dpi;
  if (sources.xsettings) {
    if (const auto settings = parseXSettings(*sources.xsettings)) {
      // A daemon that scales windows gives the density without that scale
      // too; GTK takes it unless GDK_SCALE fixes the window scale instead.
      if (!sources.gdkScale) dpi = usableDensity(*settings, "Gdk/UnscaledDPI");
      if (!dpi) dpi = usableDensity(*settings, "Xft/DPI");
    }
  }
  if (!dpi && sources.resources) dpi = usableDensity(xftDpiResource(*sources.resources));
  double result = dpi.value_or(double(kDesignDpi));
  if (sources.gdkDpiScale) {
    const auto factor = decimal(*sources.gdkDpiScale);
    if (factor && *factor > 0) result = std::clamp(result * *factor, kLowestDpi, kHighestDpi);
  }
  return static_cast<unsigned>(std::lround(result));
}

}  // namespace dialog
