/*
 * Turns a simulation's current state into one JSON object without advancing it. Scalar counters
 * and angles are copied from the motion driver and pose, while the node tree is flattened by a
 * recursive walk into an object keyed by node name. Stars are sampled from the tail of one node's
 * children rather than listed in full. The ordered JSON type keeps keys in insertion order, so the
 * order of the statements and initialisers here is the order of the output.
 */
#include "sim_json.h"

#include "motion/random_below.h"

namespace saver_sim {

namespace {

using Json = nlohmann::ordered_json;

Json xyz(const scene::Vec4& v) { return Json::array({double(v.x), double(v.y), double(v.z)}); }

// Visits the parent before its children. A nameless node gets no entry, but its children are still
// visited; if two nodes share a name, the one visited later overwrites the earlier.
void addNodes(const scene::Node& n, Json& out) {
  if (!n.name().empty()) {
    out[n.name()] = Json{{"position", xyz(n.Position())},
                         {"direction", xyz(n.Direction())},
                         {"up", xyz(n.Up())},
                         {"scale", xyz(n.Scale())},
                         {"visible", n.Visible()},
                         {"pitch", double(n.PitchAngle())},
                         {"turn", double(n.TurnAngle())},
                         {"roll", double(n.RollAngle())},
                         {"world_position", xyz(n.WorldPosition())}};
  }
  for (const auto& c : n.children()) addNodes(*c, out);
}

Json star(const scene::Node& n) {
  return Json{{"x", double(n.Position().x)},
              {"y", double(n.Position().y)},
              {"z", double(n.Position().z)},
              {"scale_x", double(n.Scale().x)}};
}

}  // namespace

Json stateJson(const app::Simulation& sim) {
  const app::MainWindow& w = sim.window();
  const scene::Scene& s = w.scene();
  const motion::DriverState& d = w.motion().driver();
  const motion::ScenePose& pose = w.motion().pose();

  // Starting from an explicit object prints {} when there are no flyers; a default Json would
  // print null.
  Json flyers = Json::object();
  for (const motion::Flyer& f : pose.flyers()) flyers[f.node->name()] = f.state;

  Json nodes = Json::object();
  addNodes(s.root(), nodes);

  // The stars are the last children of StarPole, appended by FormCreate.
  const auto& poleChildren = s.at("StarPole").children();
  const std::size_t count = std::size_t(w.starCount());
  // With 12 children and 10 stars, first is 2. The subtraction is unsigned, so it relies on the
  // pole having at least count children.
  const std::size_t first = poleChildren.size() - count;
  Json stars = Json::array();
  // Keeps the first and last three: for 10 stars, indices 0, 1, 2, 7, 8 and 9. Writing i + 3 >=
  // count instead of i >= count - 3 avoids unsigned wrap below three stars, and with six or fewer
  // each star appears once.
  for (std::size_t i = 0; i < count; ++i)
    if (i < 3 || i + 3 >= count) stars.push_back(star(*poleChildren[first + i]));

  return Json{{"ticks", sim.ticks()},
              {"master_angle", d.masterAngle},
              {"balance_counter", d.balanceCounter},
              {"balance_direction", d.balanceDirection},
              {"flash_counter", pose.flashCounter()},
              {"slab_counter", pose.slabCounter()},
              {"star_pole_angle", pose.starPoleAngle()},
              {"random_state", w.motion().random().state()},
              {"flyer_states", flyers},
              {"texture_offset_x",
               Json::array({double(s.library.items[0].TextureOffset.x), double(s.library.items[1].TextureOffset.x)})},
              {"star_count", w.starCount()},
              {"nodes", nodes},
              {"stars", stars}};
}

}  // namespace saver_sim
