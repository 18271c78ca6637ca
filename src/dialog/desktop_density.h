#pragma once
// How densely a Linux desktop asks text to be drawn, from what its X server
// carries: the settings daemon's XSETTINGS (GNOME, MATE, Xfce, Cinnamon,
// KDE's xsettingsd), else the Xft.dpi resource (KDE, a plain X session),
// else 96 pixels per inch.  Both are outside input, read here without X:
// the shell fetches the bytes and hands them over.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace dialog {

// The integer settings of an XSETTINGS property (_XSETTINGS_SETTINGS on the
// selection owner's window), by name.  Strings and colours are checked and
// skipped.  nullopt when any part of the property is malformed: a bad byte
// order, a length that runs past the end, an unknown type, a name that is
// empty or given twice.
std::optional<std::map<std::string, std::int32_t>> parseXSettings(std::span<const std::uint8_t> bytes);

// The value of Xft.dpi in a resource database's text (the root window's
// RESOURCE_MANAGER, as xrdb loads it); nullopt when absent or not a number.
std::optional<double> xftDpiResource(std::string_view resources);

// What the desktop gives, each part absent where it gave nothing.
struct DensitySources {
  std::optional<std::span<const std::uint8_t>> xsettings;  // the property's bytes, when an owner has one
  std::optional<std::string_view> resources;               // RESOURCE_MANAGER
  std::optional<std::string_view> gdkScale;                // GDK_SCALE
  std::optional<std::string_view> gdkDpiScale;             // GDK_DPI_SCALE
};

// Densities outside this range are taken for a broken setting.
inline constexpr double kLowestDpi = 24;
inline constexpr double kHighestDpi = 960;

// The dialog's density in GTK's logical pixels per inch, rounded.  GTK
// scales windows by GDK_SCALE (or the daemon's Gdk/WindowScalingFactor) on
// top of this, so a daemon that scales windows itself and says what the
// density is without that (Gdk/UnscaledDPI) is taken at its word, unless
// GDK_SCALE overrides its window scale; GDK_DPI_SCALE multiplies, as it does
// GTK's own text.
unsigned desktopDpi(const DensitySources& sources);

}  // namespace dialog
