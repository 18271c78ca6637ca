// A settings daemon's XSETTINGS property, any bytes: the parser reads only
// inside them, and what it returns is what a second reading returns; the
// density chosen from it is always one the dialog can be laid out at.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "dialog/desktop_density.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  const auto settings = dialog::parseXSettings(bytes);
  if (settings) {
    // The smallest property: byte order, serial and count.
    FUZZ_REQUIRE(size >= 12);
    for (const auto& [name, value] : *settings) FUZZ_REQUIRE(!name.empty());
    FUZZ_REQUIRE(dialog::parseXSettings(bytes) == settings);
  }

  // The same bytes as a resource database's text, and both as the sources.
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (const auto dpi = dialog::xftDpiResource(text)) FUZZ_REQUIRE(*dpi >= 0);
  dialog::DensitySources sources;
  sources.xsettings = bytes;
  sources.resources = text;
  const unsigned dpi = dialog::desktopDpi(sources);
  FUZZ_REQUIRE(dpi >= dialog::kLowestDpi && dpi <= dialog::kHighestDpi);
  return 0;
}
