// The settings file's text: whatever parses must be written back (its lines
// as kept) to a text that parses to the same document, and the version
// line that the writer looks for must be the one the reader took.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <variant>

#include "fuzz_check.h"
#include "settings/reg_text.h"

using namespace settings::regtext;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto parsed = parse(text);
  const Document* doc = std::get_if<Document>(&parsed);
  if (!doc) {
    FUZZ_REQUIRE(std::get<ParseError>(parsed).line >= 1 && !std::get<ParseError>(parsed).reason.empty());
    return 0;
  }
  int versions = 0;
  for (const auto& line : doc->lines)
    if (lineKind(line) == LineKind::Version) ++versions;
  FUZZ_REQUIRE(versions <= 1);

  const auto again = parse(doc->text());
  const Document* redo = std::get_if<Document>(&again);
  FUZZ_REQUIRE(redo != nullptr);
  FUZZ_REQUIRE(redo->lines == doc->lines && redo->bom == doc->bom && redo->unicode == doc->unicode);
  FUZZ_REQUIRE(redo->sections.size() == doc->sections.size());
  for (std::size_t i = 0; i < doc->sections.size(); ++i) {
    const Section& a = doc->sections[i];
    const Section& b = redo->sections[i];
    FUZZ_REQUIRE(a.key == b.key && a.values.size() == b.values.size());
    for (std::size_t k = 0; k < a.values.size(); ++k) {
      FUZZ_REQUIRE(a.values[k].name == b.values[k].name && a.values[k].type == b.values[k].type &&
                   a.values[k].data == b.values[k].data);
      const settings::StoredValue reported = report(a.values[k], doc->unicode);
      FUZZ_REQUIRE(reported.type != settings::StoredValue::Type::Missing);
    }
  }
  return 0;
}
