// The dialog's density on a Linux desktop: the settings daemon's XSETTINGS
// property (outside input, so every malformed shape is refused whole and
// the next source taken), the Xft.dpi resource, GDK's variables on top, and
// the rounding every scaled size goes through.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "dialog/desktop_density.h"
#include "dialog/layout.h"

using dialog::DensitySources;
using dialog::desktopDpi;
using dialog::parseXSettings;
using dialog::xftDpiResource;
using Bytes = std::vector<std::uint8_t>;
using Integers = std::map<std::string, std::int32_t>;

namespace {

// Writes an XSETTINGS property the way a settings daemon does; each part can
// be given wrong on purpose.
class Blob {
 public:
  // Starts the twelve-byte header: a byte-order byte, three unused bytes, a serial and the number
  // of settings. The count is written as the caller gives it and never compared with what is
  // appended later, so a case can promise more settings than it delivers.
  explicit Blob(bool bigEndian = false, std::uint32_t count = 0) : big_(bigEndian) {
    bytes_ = {std::uint8_t(big_ ? 1 : 0), 0, 0, 0};
    card32(7);  // serial
    card32(count);
  }
  // A negative value goes out as its two's complement, so -1 becomes the four bytes ff ff ff ff in
  // either byte order.
  Blob& integer(const std::string& name, std::int32_t value) {
    head(0, name);
    card32(std::uint32_t(value));
    return *this;
  }
  // The length field holds the unpadded size, while text() adds the padding after it: "Adwaita" is
  // announced as 7 but takes 8 bytes.
  Blob& string(const std::string& name, const std::string& value) {
    head(1, name);
    card32(std::uint32_t(value.size()));
    text(value);
    return *this;
  }
  // Four 16-bit channels make eight bytes, so a colour needs no padding.
  Blob& colour(const std::string& name) {
    head(2, name);
    for (int i = 0; i < 4; ++i) card16(0x8000);
    return *this;
  }
  // Appends a bare byte with no alignment, which lets a case spell out a setting by hand and stop
  // at any point.
  Blob& card8(std::uint8_t v) {
    bytes_.push_back(v);
    return *this;
  }
  Blob& card16(std::uint16_t v) { return number(v, 2); }
  Blob& card32(std::uint32_t v) { return number(v, 4); }
  // Padding is worked out from the size of the whole blob, not of the string. That gives the right
  // result only when the text starts on a multiple of four, as it does after the header and after
  // the four bytes that open a setting. An empty string adds nothing.
  Blob& text(const std::string& s) {
    bytes_.insert(bytes_.end(), s.begin(), s.end());
    while (bytes_.size() % 4) bytes_.push_back(0);
    return *this;
  }
  // Drops the last n bytes. n must not exceed the current size, since the unsigned subtraction
  // would wrap round to a huge one.
  Blob& cut(std::size_t n) {
    bytes_.resize(bytes_.size() - n);
    return *this;
  }
  // Implicit on purpose of use: a chain of calls on a temporary Blob can initialise a Bytes
  // directly, and the bytes are copied out before the temporary ends.
  operator Bytes() const { return bytes_; }

 private:
  // The part common to all three types: type, an unused byte, the 16-bit name length, the padded
  // name and the setting's last-change serial. The cases that build a setting by hand repeat this
  // layout with card8, card16 and text.
  void head(std::uint8_t type, const std::string& name) {
    card8(type).card8(0).card16(std::uint16_t(name.size())).text(name).card32(3);
  }
  Blob& number(std::uint32_t v, int width) {
    for (int i = 0; i < width; ++i) {
      // Picks which byte goes out next. For 200 in two bytes the shifts are 0 then 8 (c8 00) with
      // the least significant byte first, and 8 then 0 (00 c8) the other way round.
      const int shift = 8 * (big_ ? width - 1 - i : i);
      bytes_.push_back(std::uint8_t(v >> shift));
    }
    return *this;
  }
  bool big_;
  Bytes bytes_;
};

// Xft/DPI carries dots per inch times 1024, so 192 is stored as 196608.
constexpr std::int32_t k192 = 192 * 1024;

}  // namespace

// The whole map is compared, so a skipped string or colour must not leave an entry behind.
TEST(XSettings, ReadsTheIntegersOfWellFormedProperties) {
  struct Case {
    const char* what;
    Bytes blob;
    Integers expected;
  };
  const Case cases[] = {
      {"nothing set", Blob(false, 0), {}},
      {"least significant byte first", Blob(false, 1).integer("Xft/DPI", k192), {{"Xft/DPI", k192}}},
      {"most significant byte first", Blob(true, 1).integer("Xft/DPI", k192), {{"Xft/DPI", k192}}},
      // Names and strings of every length modulo four, so each padding is met.
      {"strings and colours skipped",
       Blob(false, 5)
           .string("Net/ThemeName", "Adwaita")
           .colour("Gtk/Color")
           .string("Gtk/FontName", "Cantarell 11")
           .string("Net/IconThemeName", "")
           .integer("Xft/DPI", k192),
       {{"Xft/DPI", k192}}},
      {"negative integers", Blob(false, 2).integer("Xft/DPI", -1).integer("Gdk/WindowScalingFactor", 2),
       {{"Xft/DPI", -1}, {"Gdk/WindowScalingFactor", 2}}},
      {"bytes after the last setting", Blob(false, 1).integer("Xft/DPI", k192).card32(0xdeadbeef),
       {{"Xft/DPI", k192}}},
  };
  for (const Case& c : cases) {
    const auto got = parseXSettings(c.blob);
    // Stops here when nothing was parsed, because the next line dereferences the result.
    ASSERT_TRUE(got) << c.what;
    EXPECT_EQ(*got, c.expected) << c.what;
  }
}

TEST(XSettings, RefusesEveryMalformedProperty) {
  struct Case {
    const char* what;
    Bytes blob;
  };
  // Some cases rest on exact bytes. 0x2f746658 with the least significant byte first spells
  // "Xft/", so with 'D' the five-byte name is complete and only its three padding bytes are
  // absent. A length of 0xfffffffd rounded up to a multiple of four wraps to 0 in 32 bits, so a
  // bounds check made after such rounding would let it through.
  const Case cases[] = {
      {"empty", Bytes{}},
      {"byte order neither 0 nor 1", Bytes{2, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}},
      {"header cut short", Blob(false, 0).cut(1)},
      {"more settings counted than given", Blob(false, 2).integer("Xft/DPI", k192)},
      {"a count near 2^32", Blob(false, 0xffffffffu).integer("Xft/DPI", k192)},
      {"name longer than the property", Blob(false, 1).card8(0).card8(0).card16(200).text("Xft/DPI")},
      {"name's padding missing", Blob(false, 1).card8(0).card8(0).card16(5).card32(0x2f746658).card8('D')},
      {"empty name", Blob(false, 1).card8(0).card8(0).card16(0).card32(0).card32(k192)},
      {"a name given twice", Blob(false, 2).integer("Xft/DPI", k192).integer("Xft/DPI", 96 * 1024)},
      {"unknown type", Blob(false, 1).card8(3).card8(0).card16(4).text("Xft/").card32(0).card32(1)},
      {"integer cut short", Blob(false, 1).integer("Xft/DPI", k192).cut(2)},
      {"string length near 2^32",
       Blob(false, 1).card8(1).card8(0).card16(4).text("Net/").card32(0).card32(0xfffffffdu).text("abc")},
      {"string longer than the property",
       Blob(false, 1).card8(1).card8(0).card16(4).text("Net/").card32(0).card32(9).text("abcd")},
      {"string's padding missing",
       Blob(false, 1).card8(1).card8(0).card16(4).text("Net/").card32(0).card32(5).text("abcd").card8('e')},
      {"colour cut short", Blob(false, 1).colour("Gtk/Color").cut(2)},
      {"a bad setting after a good one", Blob(false, 2).integer("Xft/DPI", k192).card8(9)},
  };
  for (const Case& c : cases) EXPECT_FALSE(parseXSettings(c.blob)) << c.what;

  // A property cut anywhere inside its settings is malformed too.
  const Bytes whole = Blob(true, 3).string("Net/ThemeName", "Adwaita").colour("Gtk/C").integer("Xft/DPI", k192);
  // The uncut property has to parse first; otherwise the loop below would pass even if every cut
  // were refused for some unrelated reason.
  ASSERT_TRUE(parseXSettings(whole));
  for (std::size_t n = 0; n < whole.size(); ++n)
    EXPECT_FALSE(parseXSettings(Bytes(whole.begin(), whole.begin() + long(n)))) << "cut to " << n << " bytes";
}

TEST(XftDpiResource, ReadsOnlyANumberForXftDpi) {
  struct Case {
    const char* text;
    std::optional<double> expected;
  };
  // Expected values are compared exactly, which works for 144.5 because a double holds it without
  // rounding.
  const Case cases[] = {
      {"Xft.dpi:\t192\n", 192},
      {"Xft.antialias:\t1\nXft.dpi:\t120\nXft.hinting:\t1\n", 120},
      {"Xft.dpi: 144.5", 144.5},
      {"  Xft.dpi  :  96  \r\n", 96},
      {"Xft.dpi:\t96\nXft.dpi:\t144\n", 144},  // the last one wins
      {"", std::nullopt},
      {"Xcursor.size:\t48\n", std::nullopt},
      {"Xft.dpis:\t120\n", std::nullopt},
      {"*Xft.dpi:\t120\n", std::nullopt},
      {"Xft.dpi:\n", std::nullopt},
      {"Xft.dpi:\tlarge\n", std::nullopt},
      {"Xft.dpi:\t120px\n", std::nullopt},
      {"Xft.dpi:\t-96\n", std::nullopt},
      {"Xft.dpi:\t1e3\n", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(xftDpiResource(c.text), c.expected) << '"' << c.text << '"';
}

TEST(DesktopDpi, TakesTheFirstUsableSource) {
  const Bytes at192 = Blob(false, 1).integer("Xft/DPI", k192);
  // GNOME at 200 %: the daemon doubles the windows and gives both densities.
  const Bytes gnome2x = Blob(false, 3)
                            .integer("Gdk/WindowScalingFactor", 2)
                            .integer("Gdk/UnscaledDPI", 96 * 1024)
                            .integer("Xft/DPI", k192);
  const Bytes unset = Blob(false, 1).integer("Xft/DPI", -1);
  // Fits the 32-bit integer and parses well, so it is the density of 5000 itself that gets turned
  // down.
  const Bytes absurd = Blob(false, 1).integer("Xft/DPI", 5000 * 1024);
  const Bytes otherOnly = Blob(false, 1).integer("Net/CursorBlink", 1);
  // Counts two settings but holds one. Its readable 192 must not be used, which is why the cases
  // below expect 120 or 96.
  const Bytes malformed = Blob(false, 2).integer("Xft/DPI", k192);
  const std::string r120 = "Xft.dpi:\t120\n";
  const std::string r5 = "Xft.dpi:\t5\n";

  // A null pointer means the source is absent, which differs from one that is present but
  // unusable.
  struct Case {
    const char* what;
    const Bytes* xsettings;
    const std::string* resources;
    const char* gdkScale;
    const char* gdkDpiScale;
    unsigned expected;
  };
  // GDK_DPI_SCALE multiplies whichever density was chosen: 192 * 0.5 = 96 and 120 * 1.5 = 180.
  // GDK_SCALE is not a factor here, or that last case would give 360. A multiplier that is 0 or
  // not a number is ignored, leaving 120.
  const Case cases[] = {
      {"nothing given", nullptr, nullptr, nullptr, nullptr, 96},
      {"the daemon's density", &at192, &r120, nullptr, nullptr, 192},
      {"the resource without a daemon", nullptr, &r120, nullptr, nullptr, 120},
      {"a malformed property: the resource", &malformed, &r120, nullptr, nullptr, 120},
      {"a malformed property, no resource", &malformed, nullptr, nullptr, nullptr, 96},
      {"the daemon's -1 (unset): the resource", &unset, &r120, nullptr, nullptr, 120},
      {"an absurd density: the resource", &absurd, &r120, nullptr, nullptr, 120},
      {"no density among the settings: the resource", &otherOnly, &r120, nullptr, nullptr, 120},
      {"an absurd resource", nullptr, &r5, nullptr, nullptr, 96},
      {"a daemon that scales windows itself", &gnome2x, nullptr, nullptr, nullptr, 96},
      {"GDK_SCALE overrides the daemon's window scale", &gnome2x, nullptr, "2", nullptr, 192},
      {"GDK_SCALE alone leaves the density", nullptr, nullptr, "2", nullptr, 96},
      {"GDK_DPI_SCALE on the daemon's", &at192, nullptr, nullptr, "0.5", 96},
      {"GDK_DPI_SCALE on the resource", nullptr, &r120, "2", "1.5", 180},
      {"GDK_DPI_SCALE that is no number", nullptr, &r120, nullptr, "big", 120},
      {"GDK_DPI_SCALE of 0", nullptr, &r120, nullptr, "0", 120},
  };
  for (const Case& c : cases) {
    // Built afresh for each case, so that a source set by one case cannot reach the next.
    DensitySources sources;
    if (c.xsettings) sources.xsettings = *c.xsettings;
    if (c.resources) sources.resources = *c.resources;
    if (c.gdkScale) sources.gdkScale = c.gdkScale;
    if (c.gdkDpiScale) sources.gdkDpiScale = c.gdkDpiScale;
    EXPECT_EQ(desktopDpi(sources), c.expected) << c.what;
  }
}

TEST(ScaleToDpi, RoundsHalvesAwayFromZero) {
  struct Case {
    int value;
    unsigned dpi;
    int expected;
  };
  // The expected size is value * dpi / 96, so 199 at 120 is 248.75 and gives 249. The halves tell
  // the rounding rules apart: adding 0.5 and taking the floor would turn -16.5 into -16, and
  // rounding halves to even would turn 4.5 into 4.
  const Case cases[] = {
      {199, 96, 199}, {199, 120, 249}, {352, 144, 528}, {185, 192, 370},
      {41, 144, 62},     // 61.5
      {11, 120, 14},     // 13.75
      {-11, 144, -17},   // -16.5: a font height grows as sizes do
      {-11, 120, -14},   // -13.75
      {4, 108, 5},       // 4.5
      {0, 192, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(dialog::scaleToDpi(c.value, c.dpi), c.expected) << c.value << " at " << c.dpi;
}
