// The star field built by FormCreate from a fresh generator.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <utility>
#include <vector>

#include "motion/motion.h"
#include "motion/random_below.h"
#include "motion/star_field.h"
#include "scene/loader.h"

namespace {

class StarField : public ::testing::Test {
 protected:
  void SetUp() override {
    scene_ = scene::loadBuiltInScene();
    pole_ = &scene_->at("StarPole");
    before_ = pole_->children().size();
    added_ = motion::buildStarField(*scene_, random_);
    for (std::size_t i = before_; i < pole_->children().size(); ++i) {
      const scene::Node* n = pole_->children()[i].get();
      const std::string& image = n->material().Texture.Image;
      if (image == scene_->at("SpriteB").material().Texture.Image) ring_[0].push_back(n);
      else if (image == scene_->at("SpriteS").material().Texture.Image) ring_[1].push_back(n);
      else if (image == scene_->at("SpriteSt").material().Texture.Image) ring_[2].push_back(n);
    }
  }

  static void expectStar(const scene::Node* n, float x, float y, float z, float s, float tol) {
    EXPECT_NEAR(n->Position().x, x, tol);
    EXPECT_EQ(n->Position().y, y);
    EXPECT_NEAR(n->Position().z, z, tol);
    EXPECT_NEAR(n->Scale().x, s, 1e-6);
    EXPECT_EQ(n->Scale().y, n->Scale().x);
    EXPECT_EQ(n->Scale().z, n->Scale().x);
  }

  std::unique_ptr<scene::Scene> scene_;
  scene::Node* pole_ = nullptr;
  std::size_t before_ = 0;
  motion::Random random_;  // fresh, as a new motion has it
  int added_ = 0;
  std::vector<const scene::Node*> ring_[3];
};

// Worked out by hand from the generator's definition, drawing in the
// field's order from state 0: the degrees ring 2 selects, and where the
// generator stands after the whole field (1578 draws) and after the
// FormActivate run that follows it (five more).
const std::vector<int> kRing2Degrees = {
    5, 9, 16, 17, 18, 22, 24, 29, 32, 37, 48, 51, 53, 55, 59, 65, 67, 70, 71, 73, 74, 75, 76, 79, 83,
    85, 87, 88, 90, 96, 101, 102, 104, 106, 111, 112, 113, 117, 123, 124, 126, 127, 129, 132, 133, 136,
    138, 141, 144, 145, 149, 150, 151, 153, 160, 167, 170, 172, 173, 175, 178, 179, 181, 184, 185, 186,
    190, 191, 193, 198, 200, 202, 210, 211, 213, 214, 215, 218, 219, 220, 222, 224, 228, 233, 234, 237,
    238, 239, 241, 242, 249, 251, 253, 258, 260, 265, 266, 268, 269, 275, 276, 277, 279, 283, 284, 286,
    290, 294, 295, 298, 302, 303, 304, 309, 312, 317, 321, 323, 324, 330, 331, 335, 336, 337, 339, 340,
    357};
constexpr std::uint32_t kAfterField = 2433588126u;
constexpr std::uint32_t kAfterFieldAndActivate = 3905200835u;

}  // namespace

TEST_F(StarField, ThreeRingsOf122And127And360InThatOrder) {
  EXPECT_EQ(added_, 609);
  EXPECT_EQ(pole_->children().size() - before_, 609u);
  ASSERT_EQ(ring_[0].size(), 122u);
  ASSERT_EQ(ring_[1].size(), 127u);
  ASSERT_EQ(ring_[2].size(), 360u);
  // Appended ring after ring.
  EXPECT_EQ(pole_->children()[before_].get(), ring_[0].front());
  EXPECT_EQ(pole_->children()[before_ + 122].get(), ring_[1].front());
  EXPECT_EQ(pole_->children()[before_ + 249].get(), ring_[2].front());
}

TEST_F(StarField, SelectedDegreesFollowTheDrawOrder) {
  const std::vector<int>& ring2 = kRing2Degrees;
  ASSERT_EQ(ring_[1].size(), ring2.size());
  // Ring 2 keeps its fractions, so each sprite's degree can be read back.
  for (std::size_t k = 0; k < ring2.size(); ++k) {
    const auto& p = ring_[1][k]->Position();
    const double deg = std::atan2(p.z, p.x) * 180 / 3.14159265358979323846;
    EXPECT_NEAR(deg < 0.5 ? deg + 360 : deg, ring2[k], 1e-3) << "sprite " << k;
    EXPECT_NEAR(std::hypot(p.x, p.z), 14.9, 1e-5);
  }
  // Ring 3 adds one Y draw per degree: the field as a whole took exactly
  // the draws worked out by hand.
  EXPECT_EQ(random_.state(), kAfterField);
}

TEST_F(StarField, FirstAndLastSpritesHaveTheirPositionsAndScales) {
  expectStar(ring_[0][0], 14, -15, 0, 0.8f, 0);
  expectStar(ring_[0][1], 14, -7, 0, 0.7f, 0);
  expectStar(ring_[0][2], 14, -11, 0, 0.5f, 0);
  expectStar(ring_[0].back(), 14, 6, 0, 0.5f, 0);
  expectStar(ring_[1][0], 14.8433f, -6, 1.2986f, 0.5f, 1e-4f);
  expectStar(ring_[2][0], 14.7977f, 13, 0.2583f, 0.3f, 1e-4f);
}

TEST_F(StarField, RingOneIsTruncatedAndNeverReaches15) {
  std::set<std::pair<float, float>> columns;
  for (const scene::Node* n : ring_[0]) {
    const auto& p = n->Position();
    EXPECT_EQ(p.x, std::trunc(p.x));
    EXPECT_EQ(p.z, std::trunc(p.z));
    EXPECT_LE(std::abs(p.x), 14);
    EXPECT_LE(std::abs(p.z), 14);
    columns.insert({p.x, p.z});
  }
  EXPECT_EQ(columns.size(), 75u);
}

TEST_F(StarField, YAndScalesStayInTheirSets) {
  for (int r = 0; r < 3; ++r)
    for (const scene::Node* n : ring_[r]) {
      const float y = n->Position().y;
      ASSERT_EQ(y, std::trunc(y));
      ASSERT_GE(y, -15);
      ASSERT_LE(y, 14);
      const double steps = (n->Scale().x - 0.3) / 0.1;
      ASSERT_NEAR(steps, std::round(steps), 1e-5);
      ASSERT_GE(std::round(steps), 0);
      ASSERT_LE(std::round(steps), r == 2 ? 0 : 5);
    }
}

TEST_F(StarField, CopiesTakeTheTemplateAndTheTemplatesStay) {
  const scene::Node& tmpl = scene_->at("SpriteSt");
  const scene::Node* copy = ring_[2][0];
  EXPECT_EQ(copy->kind(), scene::Kind::TSprite);
  EXPECT_EQ(copy->material(), tmpl.material());
  EXPECT_EQ(copy->as<scene::TSprite>().Width, tmpl.as<scene::TSprite>().Width);
  EXPECT_EQ(copy->Direction(), tmpl.Direction());
  EXPECT_EQ(copy->Visible(), tmpl.Visible());
  EXPECT_TRUE(copy->name().empty());
  EXPECT_EQ(scene_->find("SpriteB")->parent(), &scene_->root());
}

// Every motion brings its own generator at state 0: a second main window in
// the same process builds the same field, whatever the first one drew.
TEST_F(StarField, EachMotionStartsItsGeneratorAfresh) {
  motion::Motion first(*scene_);
  EXPECT_EQ(first.random().state(), 0u);
  ASSERT_EQ(motion::buildStarField(*scene_, first.random()), added_);
  EXPECT_EQ(first.random().state(), random_.state());
  // FormActivate's pose update draws on from there: four flyers at home and
  // the discarded draw.
  first.activate();
  EXPECT_EQ(first.random().state(), kAfterFieldAndActivate);
  for (int i = 0; i < 100; ++i) first.tick(true);

  auto other = scene::loadBuiltInScene();
  motion::Motion second(*other);
  EXPECT_EQ(second.random().state(), 0u);
  ASSERT_EQ(motion::buildStarField(*other, second.random()), added_);
  const auto& stars = other->at("StarPole").children();
  const auto& reference = pole_->children();
  ASSERT_EQ(stars.size(), before_ + std::size_t(added_));
  for (std::size_t i = before_; i < stars.size(); ++i) {
    ASSERT_EQ(stars[i]->Position(), reference[i]->Position()) << "star " << i - before_;
    ASSERT_EQ(stars[i]->Scale(), reference[i]->Scale()) << "star " << i - before_;
  }
}
