#include "render/sprite_batcher.h"

#include <algorithm>
#include <cmath>

namespace render {

void SpriteBatcher::beginFrame(const scene::Mat4& projection, int width, int height) {
  projection_ = projection;
  width_ = width, height_ = height;
  const int cols = (width + kCell - 1) / kCell, rows = (height + kCell - 1) / kCell;
  if (cols != cellCols_ || rows != cellRows_) {
    cellCols_ = cols, cellRows_ = rows;
    cells_.assign(std::size_t(cols) * rows, 0);
  }
}

// The same library item, or for a node's own material the same settings
// (the image name first, as it tells most looks apart).
bool SpriteBatcher::sameLook(const SpriteLook& a, const SpriteLook& b) const {
  return a.lib == b.lib && a.alpha == b.alpha &&
         (a.material == b.material ||
          (!b.lib && a.material->Texture.Image == b.material->Texture.Image && *a.material == *b.material));
}

std::size_t SpriteBatcher::newBatch(const SpriteLook& look) {
  if (runBatches_ == batches_.size()) batches_.emplace_back();
  batches_[runBatches_].look = look;
  return runBatches_++;
}

std::size_t SpriteBatcher::add(const SpriteLook& look, const SpriteQuad& quad) {
  std::size_t j;
  if (!merging_) {
    j = runBatches_ && sameLook(batches_[runBatches_ - 1].look, look) ? runBatches_ - 1 : newBatch(look);
  } else {
    const CellRange range = cellsTouched(quad);
    j = chooseBatch(look, orderFloor(range));
    claim(range, runFirstId_ + std::uint32_t(j));
  }
  // x, y, z, s, t for each corner, one after the other.
  std::vector<float>& vertices = batches_[j].vertices;
  const std::size_t at = vertices.size();
  vertices.resize(at + 20);
  float* v = vertices.data() + at;
  for (int i = 0; i < 4; ++i, v += 5)
    v[0] = quad.eye[i].x, v[1] = quad.eye[i].y, v[2] = quad.eye[i].z, v[3] = quad.s[i], v[4] = quad.t[i];
  return j;
}

// The cells the sprite may touch: its projected corners, widened by a pixel.
SpriteBatcher::CellRange SpriteBatcher::cellsTouched(const SpriteQuad& quad) const {
  const scene::Mat4& p = projection_;
  float x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  int behind = 0;  // corners at or behind the eye
  for (int i = 0; i < 4; ++i) {
    const float ex = quad.eye[i].x, ey = quad.eye[i].y, ez = quad.eye[i].z;
    const float cw = ex * p.m[0][3] + ey * p.m[1][3] + ez * p.m[2][3] + p.m[3][3];
    if (!(cw > 1e-6f)) {
      ++behind;
      continue;
    }
    const float cx = ex * p.m[0][0] + ey * p.m[1][0] + ez * p.m[2][0] + p.m[3][0];
    const float cy = ex * p.m[0][1] + ey * p.m[1][1] + ez * p.m[2][1] + p.m[3][1];
    const float wx = (cx / cw + 1) * 0.5f * float(width_), wy = (cy / cw + 1) * 0.5f * float(height_);
    if (i == behind) x0 = x1 = wx, y0 = y1 = wy;
    x0 = std::min(x0, wx), x1 = std::max(x1, wx), y0 = std::min(y0, wy), y1 = std::max(y1, wy);
  }
  // All corners behind: clipped away, it draws nothing.  Some: it may reach
  // anywhere.
  CellRange range;
  range.whole = behind > 0 && behind < 4;
  if (behind != 0) return range;
  if (!(std::isfinite(x0) && std::isfinite(x1) && std::isfinite(y0) && std::isfinite(y1))) {
    range.whole = true;
  } else if (x1 >= -1 && y1 >= -1 && x0 <= float(width_) && y0 <= float(height_)) {
    auto cell = [](float v, float limit) { return int(std::clamp(v, 0.0f, limit)) / kCell; };
    range.c0 = cell(x0 - 1, float(width_ - 1)), range.c1 = cell(x1 + 1, float(width_ - 1));
    range.r0 = cell(y0 - 1, float(height_ - 1)), range.r1 = cell(y1 + 1, float(height_ - 1));
    range.whole = (range.c1 - range.c0 + 1) * (range.r1 - range.r0 + 1) > kMaxMarkedCells;
  }
  return range;
}

// The lowest batch id the sprite may join: after every earlier sprite of
// the run that it may share a pixel with.
std::uint32_t SpriteBatcher::orderFloor(const CellRange& range) const {
  std::uint32_t need = runFloor_;
  if (range.whole) {
    if (runBatches_) need = runFirstId_ + std::uint32_t(runBatches_ - 1);
    return need;
  }
  for (int r = range.r0; r <= range.r1; ++r)
    for (int c = range.c0; c <= range.c1; ++c) need = std::max(need, cells_[std::size_t(r) * cellCols_ + c]);
  return need;
}

std::size_t SpriteBatcher::chooseBatch(const SpriteLook& look, std::uint32_t need) {
  BatchKey* key = nullptr;
  for (BatchKey& k : keys_)
    if (sameLook(k.look, look)) {
      key = &k;
      break;
    }
  if (key && runFirstId_ + key->latest >= need) return key->latest;
  const std::size_t j = newBatch(look);
  if (key)
    key->latest = j;
  else if (keys_.size() < kMaxKeys)
    keys_.push_back({look, j});
  return j;
}

void SpriteBatcher::claim(const CellRange& range, std::uint32_t id) {
  if (range.whole) {
    runFloor_ = id;
    return;
  }
  for (int r = range.r0; r <= range.r1; ++r)
    for (int c = range.c0; c <= range.c1; ++c) cells_[std::size_t(r) * cellCols_ + c] = id;
}

void SpriteBatcher::endRun() {
  for (std::size_t i = 0; i < runBatches_; ++i) batches_[i].vertices.clear();
  runFirstId_ += std::uint32_t(runBatches_);
  runBatches_ = 0;
  keys_.clear();
  if (runFirstId_ > 0xF0000000u) {  // ids about to run out: start again from a clear screen
    std::fill(cells_.begin(), cells_.end(), 0);
    runFirstId_ = 1;
  }
  runFloor_ = runFirstId_;
}

}  // namespace render
