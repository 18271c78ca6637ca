// A user's ~/.xscreensaver of any content: adding the saver either leaves
// the file alone or gives a file whose list is the old one with the entry at
// its end; adding again changes nothing; removing it gives the old list.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/xscreensaver_list.h"
#include "fuzz_check.h"

namespace xs = app::xscreensaver;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view file(reinterpret_cast<const char*>(data), size);
  const std::vector<xs::Hack> defaults = {{true, "", "", "maze --root"}, {false, "GL", "", "rocks --root"}};
  std::string problem;
  const auto before = xs::readProgramsList(file, problem);
  FUZZ_REQUIRE(before || !problem.empty());

  const xs::ListEdit added = xs::addToList(file, &defaults);
  if (!before) FUZZ_REQUIRE(added.outcome == xs::ListEdit::Outcome::NotUnderstood);
  if (added.outcome == xs::ListEdit::Outcome::Changed) {
    std::vector<xs::Hack> expected = before->present ? before->hacks : defaults;
    const auto after = xs::readProgramsList(added.text, problem);
    FUZZ_REQUIRE(after && after->present);
    expected.push_back(xs::ourHack());
    FUZZ_REQUIRE(after->hacks == expected);
    FUZZ_REQUIRE(added.position == expected.size());
    FUZZ_REQUIRE(xs::addToList(added.text, &defaults).outcome == xs::ListEdit::Outcome::Unchanged);

    const xs::ListEdit removed = xs::removeFromList(added.text);
    FUZZ_REQUIRE(removed.outcome == xs::ListEdit::Outcome::Changed);
    const auto again = xs::readProgramsList(removed.text, problem);
    expected.pop_back();
    FUZZ_REQUIRE(again && again->hacks == expected);
  }
  const xs::ListEdit removed = xs::removeFromList(file);
  if (removed.outcome == xs::ListEdit::Outcome::Changed) {
    const auto after = xs::readProgramsList(removed.text, problem);
    FUZZ_REQUIRE(after && after->present);
    for (const xs::Hack& hack : after->hacks) FUZZ_REQUIRE(!xs::isOurs(hack));
  }
  return 0;
}
