#pragma once
// Sorts the sprites of a run (sprites that follow each other in the draw
// order) into batches, one draw each, drawn in order.  A sprite joins an
// earlier batch of its look only where it moves past no sprite that may
// share a pixel with it, so the picture is the same as drawing the sprites
// one by one.  Pure arithmetic: no GL, no context.
//
// Per frame: beginFrame(projection, width, height); then per run: add() each
// sprite, draw run() in order, endRun().

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "scene/material.h"
#include "scene/math.h"

namespace render {

// How a sprite draws: a node's own material (lib null) or a library item's,
// with the sprite's alpha.
struct SpriteLook {
  const scene::Material* material = nullptr;
  const scene::LibMaterial* lib = nullptr;
  float alpha = 1;
};

// A sprite's four corners in eye space with their texture coordinates.
struct SpriteQuad {
  scene::Vec4 eye[4];
  float s[4], t[4];
};

struct SpriteBatch {
  SpriteLook look;
  std::vector<float> vertices;  // per corner x, y, z (eye space), s, t
};

class SpriteBatcher {
 public:
  // Off: a new batch wherever the look changes (for comparison).
  void setMerging(bool on) { merging_ = on; }

  // The projection (eye -> clip, row-vector form) and the viewport in pixels.
  void beginFrame(const scene::Mat4& projection, int width, int height);
  // Appends the sprite to a batch of the current run; returns that batch's
  // index in run().
  std::size_t add(const SpriteLook& look, const SpriteQuad& quad);
  // The batches of the current run, in drawing order.
  std::span<const SpriteBatch> run() const { return {batches_.data(), runBatches_}; }
  // After the run is drawn: the next sprite starts a new run.
  void endRun();

  // The screen is kept in square cells of this many pixels.
  static constexpr int kCell = 16;
  // A sprite covering more cells than this is ordered after everything
  // before it in the run: cheaper than marking its cells.
  static constexpr int kMaxMarkedCells = 1024;
  // Looks remembered per run: a run of sprites that all look different then
  // costs a few comparisons each, not one per look seen so far.
  static constexpr std::size_t kMaxKeys = 16;

 private:
  struct CellRange {
    int c0 = 0, c1 = -1, r0 = 0, r1 = -1;  // empty: off the screen or clipped away
    bool whole = false;                     // may reach anywhere on the screen
  };
  struct BatchKey {
    SpriteLook look;
    std::size_t latest;  // the run's last batch with this look
  };

  bool sameLook(const SpriteLook& a, const SpriteLook& b) const;
  std::size_t newBatch(const SpriteLook& look);
  CellRange cellsTouched(const SpriteQuad& quad) const;
  std::uint32_t orderFloor(const CellRange& range) const;
  std::size_t chooseBatch(const SpriteLook& look, std::uint32_t need);
  void claim(const CellRange& range, std::uint32_t id);

  bool merging_ = true;
  scene::Mat4 projection_;
  int width_ = 1, height_ = 1;
  std::vector<SpriteBatch> batches_;  // the first runBatches_ are in use; the rest keep their memory
  std::size_t runBatches_ = 0;
  std::vector<BatchKey> keys_;
  // The screen in cells, each holding the id of the latest batch that draws
  // into it.  Ids grow through the life of the batcher, so a new run needs
  // no clearing: older ids fall below the run's first.
  std::vector<std::uint32_t> cells_;
  int cellCols_ = 0, cellRows_ = 0;
  std::uint32_t runFirstId_ = 1;  // id of the run's batch 0
  std::uint32_t runFloor_ = 1;    // no sprite of the run may go below this id
};

}  // namespace render
