// The whole animation over a long run of ticks, watched from the model:
// every part that should move does, within the ticks its speed allows.
// The table names each moving node of the scene (and each scrolling
// material) with how far it must get and how soon; the flyers and the flash
// are followed through their cycles, and the counters tick by tick.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "app/simulation.h"
#include "motion/motion.h"
#include "scene/scene.h"
#include "settings/memory_key_store.h"
#include "settings/settings.h"

namespace {

// The settings the animation is watched under: the default, the fastest and
// slowest swings, and the fastest and slowest turns.
struct Settings {
  int rot, speed;
};
constexpr Settings kRuns[] = {{0, 3}, {0, 1}, {0, 5}, {1, 1}, {1, 5}};

// Flyers: a home flyer leaves with chance 1/200 per tick, so it stays home
// longer than 3000 ticks with chance (199/200)^3000 < 1e-6; an out flyer
// starts back with chance 1/20, so it stays out longer than 300 ticks with
// chance (19/20)^300 < 1e-6.  A trip takes 140 or 141 ticks at 0.05 per tick.
constexpr int kHomeWaitAtMost = 3000;
constexpr int kOutWaitAtMost = 300;
constexpr int kTripAtLeast = 136, kTripAtMost = 145;
constexpr int kCycleAtMost = kHomeWaitAtMost + kTripAtMost + kOutWaitAtMost + kTripAtMost;
// Two whole cycles' worth: every flyer must come home at least twice.
constexpr int kTicks = 2 * kCycleAtMost;

// The master angle sweeps its whole range once per half swing, at most
// 5 x 180 + 1 ticks (slowest Balance); Rotate at its slowest turns a quarter
// in 90 ticks.  Within such a stretch everything it drives moves at least a
// quarter turn away from where the stretch began.
constexpr int kSwing = 5 * 180 + 1;

enum class Watch {
  Turn,    // orientation against the frame node (world when none), degrees
  Travel,  // world position, scene units
  Scroll,  // TextureOffset.X of the library material of that name
};

struct Part {
  const char* name;
  Watch watch;
  const char* frame;  // Turn: orientation measured inside this node's frame
  double least;       // must get at least this far from where a stretch began...
  int within;         // ...within this many ticks, in every stretch of the run
};

// clang-format off
const Part kParts[] = {
    // The ring assembly swings or turns with the master angle.
    {"DummyCube1", Watch::Turn, nullptr,      90, kSwing},
    {"Annulus1",   Watch::Turn, nullptr,      90, kSwing},  // hidden, posed all the same
    {"Annulus4",   Watch::Turn, nullptr,      90, kSwing},
    // The markers' frame turns along Annulus4, carrying f1 ... f6.
    {"DummyCube8", Watch::Turn, "Annulus4",   90, kSwing},
    // Annulus2 rolls in its own plane inside the assembly; Annulus3 pitches
    // in its own plane inside Annulus2's frame.
    {"Annulus2",   Watch::Turn, "DummyCube1", 90, kSwing},
    {"Annulus3",   Watch::Turn, "DummyCube4", 90, kSwing},
    // The small ring turns 1 degree per tick: a quarter in 90.
    {"Annulus5",   Watch::Turn, nullptr,      90, 120},
    // The flash anchors, 0.38 from its centre, turn and roll with it.
    {"bl1",        Watch::Travel, nullptr,    0.25, 120},
    {"bl2",        Watch::Travel, nullptr,    0.25, 120},
    // The star field turns once in 3600 ticks: 30 degrees in 300.
    {"StarPole",   Watch::Turn, nullptr,      30, 400},
    {"Sphere20",   Watch::Turn, nullptr,      90, kSwing},
    // Background slabs: 1, -1 and -0.5 degrees per tick.
    {"Cube1",      Watch::Turn, nullptr,      45, 120},
    {"Cube2",      Watch::Turn, nullptr,      45, 120},
    {"Cube3",      Watch::Turn, nullptr,      45, 120},
    // The flyers' centre rolls 2 degrees per tick.
    {"CentrLetalok", Watch::Turn, nullptr,    90, 60},
    // Every follower rides its marker, 1.2 to 1.9 from the centre, round a
    // quarter turn or more of its frame.
    {"Cube8",  Watch::Travel, nullptr, 0.5, kSwing}, {"Cube9",  Watch::Travel, nullptr, 0.5, kSwing},
    {"Cube10", Watch::Travel, nullptr, 0.5, kSwing}, {"Cube11", Watch::Travel, nullptr, 0.5, kSwing},
    {"Cube12", Watch::Travel, nullptr, 0.5, kSwing},
    {"cs1", Watch::Travel, nullptr, 0.5, kSwing}, {"cs2", Watch::Travel, nullptr, 0.5, kSwing},
    {"cs3", Watch::Travel, nullptr, 0.5, kSwing}, {"cs4", Watch::Travel, nullptr, 0.5, kSwing},
    {"cs5", Watch::Travel, nullptr, 0.5, kSwing}, {"cs6", Watch::Travel, nullptr, 0.5, kSwing},
    {"cs7", Watch::Travel, nullptr, 0.5, kSwing},
    {"fs1", Watch::Travel, nullptr, 0.5, kSwing}, {"fs2", Watch::Travel, nullptr, 0.5, kSwing},
    {"fs3", Watch::Travel, nullptr, 0.5, kSwing}, {"fs4", Watch::Travel, nullptr, 0.5, kSwing},
    {"fs5", Watch::Travel, nullptr, 0.5, kSwing}, {"fs6", Watch::Travel, nullptr, 0.5, kSwing},
    // The rings' texture scrolls with the master angle (0 ... 1.8 swinging,
    // 0 ... 3.6 turning), sweeping its range once per stretch, so it gets
    // half the swinging range away from where it was; material "2" with the
    // star pole, 0.001 per tick.
    {"1", Watch::Scroll, nullptr, 0.8, kSwing},
    {"2", Watch::Scroll, nullptr, 0.3, 400},
};
// clang-format on

using Sample = std::array<double, 9>;

// The node's axes in world coordinates, scale removed, one row per axis.
Sample axes(const scene::Node& n) {
  const scene::Mat4 w = n.worldMatrix();
  Sample r{};
  for (int i = 0; i < 3; ++i) {
    const double len = std::sqrt(double(w.m[i][0]) * w.m[i][0] + double(w.m[i][1]) * w.m[i][1] +
                                 double(w.m[i][2]) * w.m[i][2]);
    for (int j = 0; j < 3; ++j) r[3 * i + j] = w.m[i][j] / len;
  }
  return r;
}

// a times b transposed: b's frame seen from a's (both rotations).
Sample timesTransposed(const Sample& a, const Sample& b) {
  Sample r{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) r[3 * i + j] += a[3 * i + k] * b[3 * j + k];
  return r;
}

Sample sample(const scene::Scene& s, const Part& p) {
  switch (p.watch) {
    case Watch::Turn: {
      const Sample own = axes(s.at(p.name));
      return p.frame ? timesTransposed(own, axes(s.at(p.frame))) : own;
    }
    case Watch::Travel: {
      const scene::Vec4 w = s.at(p.name).WorldPosition();
      return {w.x, w.y, w.z};
    }
    case Watch::Scroll:
      return {s.library.find(p.name)->TextureOffset.x};
  }
  return {};
}

double distance(const Part& p, const Sample& a, const Sample& b) {
  switch (p.watch) {
    case Watch::Turn: {
      const Sample r = timesTransposed(a, b);
      const double c = std::clamp((r[0] + r[4] + r[8] - 1) / 2, -1.0, 1.0);
      return std::acos(c) * 180 / 3.14159265358979323846;
    }
    case Watch::Travel:
      return std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
    case Watch::Scroll:
      return std::abs(a[0] - b[0]);
  }
  return 0;
}

// Splits the run into stretches of the part's budget and keeps, per
// stretch, how far the part got from where the stretch began.
class PartWatch {
 public:
  explicit PartWatch(const Part& p, const scene::Scene& s) : part_(p), start_(sample(s, p)) {}

  void tick(std::int64_t t, const scene::Scene& s) {
    const Sample now = sample(s, part_);
    best_ = std::max(best_, distance(part_, start_, now));
    if (t - stretchStart_ < part_.within) return;
    if (best_ < part_.least) {
      std::ostringstream o;
      o << "ticks " << stretchStart_ << " ... " << t << ": got only " << best_;
      stuck_.push_back(o.str());
    }
    start_ = now;
    stretchStart_ = t;
    best_ = 0;
  }
  const std::vector<std::string>& stuck() const { return stuck_; }

 private:
  const Part& part_;
  Sample start_;
  std::int64_t stretchStart_ = 0;
  double best_ = 0;
  std::vector<std::string> stuck_;
};

// One flyer followed through home -> out -> far end -> back -> home along
// its own axis, with the scale it shows on the way.
struct FlyerPath {
  const char* name;
  int axis;  // 0 = X, 1 = Y
};
constexpr FlyerPath kFlyers[] = {{"l1", 0}, {"l2", 0}, {"l3", 1}, {"l4", 1}};

class FlyerWatch {
 public:
  FlyerWatch(const FlyerPath& f, const scene::Scene& s) : path_(f), home_(s.at(f.name).Position()) {}

  void tick(std::int64_t t, const scene::Scene& s) {
    const scene::Node& n = s.at(path_.name);
    const double p = std::abs(n.Position()[path_.axis]);
    const double k = n.Scale().x;
    const int other = path_.axis == 0 ? 1 : 0;
    if (n.Position()[other] != home_[other] || n.Position().z != home_.z) fault(t, "left its axis");
    switch (phase_) {
      case Phase::Home:
        if (p > last_) {
          wait(t - since_, kHomeWaitAtMost, t, "waited at home");
          phase_ = Phase::Outbound;
          since_ = t;
        }
        break;
      case Phase::Outbound:
        if (!(p > last_)) fault(t, "stalled on the way out");
        if (p >= kFar) {
          trip(t - since_ + 1, t, "way out");
          if (!(k < 0.001)) fault(t, "did not shrink to nothing at the far end");
          phase_ = Phase::Out;
          since_ = t;
        }
        break;
      case Phase::Out:
        if (p < last_) {
          wait(t - since_, kOutWaitAtMost, t, "lingered out");
          phase_ = Phase::Returning;
          since_ = t;
        } else if (p != last_) {
          fault(t, "moved while out");
        }
        break;
      case Phase::Returning:
        if (!(p < last_)) fault(t, "stalled on the way back");
        if (p <= kNear) {
          trip(t - since_ + 1, t, "way back");
          if (!(k >= 0.7)) fault(t, "did not grow back to its home size: " + std::to_string(k) + " at " + std::to_string(p));
          phase_ = Phase::Home;
          since_ = t;
          ++cycles_;
        }
        break;
    }
    last_ = p;
  }

  // At the end of the run: a flyer still waiting has waited too long if the
  // wait already exceeds its budget.
  void end(std::int64_t t) {
    if (phase_ == Phase::Home) wait(t - since_, kHomeWaitAtMost, t, "still at home");
    if (phase_ == Phase::Out) wait(t - since_, kOutWaitAtMost, t, "still out");
  }

  int cycles() const { return cycles_; }
  const std::vector<std::string>& faults() const { return faults_; }

 private:
  // Home is the scene's 3, or the 2.95 a return stops at; the far end the
  // first value at or beyond 10.
  static constexpr double kNear = 3, kFar = 10;
  enum class Phase { Home, Outbound, Out, Returning };

  void fault(std::int64_t t, const std::string& what) {
    if (faults_.size() < 5) faults_.push_back("tick " + std::to_string(t) + ": " + what);
  }
  void wait(std::int64_t ticks, int most, std::int64_t t, const char* what) {
    if (ticks > most) fault(t, std::string(what) + " " + std::to_string(ticks) + " ticks");
  }
  void trip(std::int64_t ticks, std::int64_t t, const char* what) {
    if (ticks < kTripAtLeast || ticks > kTripAtMost) fault(t, std::string(what) + " took " + std::to_string(ticks) + " ticks");
  }

  const FlyerPath& path_;
  scene::Vec4 home_;
  Phase phase_ = Phase::Home;
  std::int64_t since_ = 0;
  double last_ = 3;
  int cycles_ = 0;
  std::vector<std::string> faults_;
};

// The flash sprite: each showing is a stretch of visible ticks.
struct Showing {
  std::int64_t first = 0, last = 0;
  double firstScale = 0, lastScale = 0;
  bool shrinking = true;
  scene::Vec4 where;
};

// The counters step once per tick, wrapping where they should.
struct Counter {
  const char* name;
  std::function<double(const motion::Motion&)> value;
  std::function<double(double, const Settings&)> next;
};
const Counter kCounters[] = {
    {"flash counter", [](const motion::Motion& m) { return double(m.pose().flashCounter()); },
     [](double c, const Settings&) { return c + 1 == 360 ? 0 : c + 1; }},
    {"slab counter", [](const motion::Motion& m) { return double(m.pose().slabCounter()); },
     [](double d, const Settings&) { return d + 1 > 720 ? 0 : d + 1; }},
    {"star pole angle", [](const motion::Motion& m) { return m.pose().starPoleAngle(); },
     [](double b, const Settings&) { return b + 0.1 > 360 ? 0 : b + 0.1; }},
    {"balance counter", [](const motion::Motion& m) { return double(m.driver().balanceCounter); },
     [](double n, const Settings& r) { return r.rot ? n : n + 1 > r.speed * 180 ? 0 : n + 1; }},
};

std::string describe(const Settings& r) {
  return std::string(r.rot ? "Rotate" : "Balance") + " speed " + std::to_string(r.speed);
}

}  // namespace

TEST(MovingParts, EveryPartMovesAsFarAsItsSpeedAllowsInEveryStretchOfTheRun) {
  for (const Settings& r : kRuns) {
    SCOPED_TRACE(describe(r));
    settings::MemoryKeyStore store;
    store.setInt(settings::kSettingsKey, "Rot", r.rot);
    store.setInt(settings::kSettingsKey, "Resolutions", r.speed);
    app::Simulation sim(store);
    const scene::Scene& s = sim.window().scene();
    const motion::Motion& m = sim.window().motion();
    ASSERT_EQ(m.driver().speed, r.speed);

    std::vector<PartWatch> parts;
    for (const Part& p : kParts) parts.emplace_back(p, s);
    std::vector<FlyerWatch> flyers;
    for (const FlyerPath& f : kFlyers) flyers.emplace_back(f, s);
    std::vector<double> counters;
    for (const Counter& c : kCounters) counters.push_back(c.value(m));
    std::vector<std::string> counterFaults;
    std::vector<Showing> showings;
    const scene::Node& flash = s.at("Sprite7");
    bool shown = false;

    for (std::int64_t t = 1; t <= kTicks; ++t) {
      sim.runTicks(1);
      for (PartWatch& w : parts) w.tick(t, s);
      for (FlyerWatch& f : flyers) f.tick(t, s);
      for (std::size_t i = 0; i < std::size(kCounters); ++i) {
        const double expected = kCounters[i].next(counters[i], r);
        counters[i] = kCounters[i].value(m);
        if (std::abs(counters[i] - expected) > 1e-9 && counterFaults.size() < 5) {
          std::ostringstream o;
          o << kCounters[i].name << " at tick " << t << " is " << counters[i] << ", not " << expected;
          counterFaults.push_back(o.str());
        }
      }
      const double k = flash.Scale().x;
      if (flash.Visible() && !shown) showings.push_back({t, t, k, k, true, flash.Position()});
      if (flash.Visible() && shown) {
        Showing& now = showings.back();
        now.shrinking = now.shrinking && k < now.lastScale && flash.Scale().y == k;
        now.last = t;
        now.lastScale = k;
      }
      shown = flash.Visible();
    }

    for (std::size_t i = 0; i < std::size(kParts); ++i)
      for (const std::string& stuck : parts[i].stuck()) {
        const Part& p = kParts[i];
        std::ostringstream o;
        o << (p.watch == Watch::Scroll ? "material \"" : "") << p.name << (p.watch == Watch::Scroll ? "\"" : "")
          << (p.watch == Watch::Turn ? " did not turn " : p.watch == Watch::Travel ? " did not travel " : " did not scroll ")
          << p.least << (p.watch == Watch::Turn ? " degrees" : "") << " within " << p.within << " ticks, " << stuck;
        ADD_FAILURE() << o.str();
      }

    for (std::size_t i = 0; i < std::size(kFlyers); ++i) {
      flyers[i].end(kTicks);
      EXPECT_GE(flyers[i].cycles(), 2) << kFlyers[i].name << " did not go out and come home twice";
      for (const std::string& f : flyers[i].faults()) ADD_FAILURE() << kFlyers[i].name << " " << f;
    }

    for (const std::string& f : counterFaults) ADD_FAILURE() << f;

    // The flash shows twice per 360 ticks for 29 ticks, shrinking from 0.49
    // to 0.21, alternately at its two anchors.
    ASSERT_GE(showings.size(), std::size_t(2)) << "the flash never showed twice";
    EXPECT_LE(showings.front().first, 360 + 20) << "the flash showed late";
    for (std::size_t i = 0; i < showings.size(); ++i) {
      const Showing& sh = showings[i];
      SCOPED_TRACE("flash showing from tick " + std::to_string(sh.first));
      if (i + 1 < showings.size()) {
        EXPECT_LE(showings[i + 1].first - sh.first, 180 + 20) << "the next showing came late";
      }
      if (sh.last == kTicks) continue;  // cut off by the end of the run
      EXPECT_GE(sh.last - sh.first + 1, 25);
      EXPECT_LE(sh.last - sh.first + 1, 33);
      EXPECT_TRUE(sh.shrinking) << "the flash did not shrink at every tick";
      EXPECT_GE(sh.firstScale, 0.45);
      EXPECT_LE(sh.lastScale, 0.25);
      if (i > 0) {
        const scene::Vec4& a = showings[i - 1].where;
        EXPECT_GT(std::hypot(sh.where.x - a.x, sh.where.y - a.y), 0.1) << "the flash showed at the same place twice";
      }
    }
  }
}
