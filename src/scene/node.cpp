/*
 * Keeps the scene tree: each node owns its children and points back to its parent without owning
 * it. World transforms are computed on demand by walking those parent links, so a pose change
 * needs no cache update. Materials are shared through reference counts and split on first mutable
 * access. Copying a template takes over its pose and material, then replaces the children with
 * recursively cloned ones.
 */
#include "scene/node.h"

#include <cmath>
#include <new>
#include <type_traits>
#include <variant>

#include "scene/node_pool.h"

namespace scene {

float normalizeAngle(float v) {
  if (v >= -180 && v <= 180) return v;
  if (v > 180 && v <= 540) return v - 360;
  if (v >= -540 && v < -180) return v + 360;
  // Far outside: remove whole turns, the nearest count (ties to even), so the
  // result lies in -180 ... 180.
  const double n = std::nearbyint(double(v) / 360.0);
  // Under the default rounding mode, 900 is 2.5 turns, which rounds to 2 and leaves 180; 1260 is
  // 3.5 turns, which rounds to 4 and leaves -180.
  return float(double(v) - 360.0 * n);
}

namespace {
const std::shared_ptr<Material>& defaultMaterial() {
  static const std::shared_ptr<Material> m = std::make_shared<Material>();
  return m;
}
}  // namespace

namespace {
// Never destroyed: nodes held by other static objects may go after it.
SlotPool& nodePool() {
  static SlotPool* pool = new SlotPool(sizeof(Node));
  return *pool;
}
}  // namespace

void* Node::operator new(std::size_t size) {
  // The pool's slots hold exactly one Node, so a request of another size cannot be served.
  if (size != sizeof(Node)) throw std::bad_alloc();
  return nodePool().take();
}

void Node::operator delete(void* p) { nodePool().give(p); }

Node::Node(Kind kind, std::string name)
    : material_(defaultMaterial()), data_(defaultKindData(kind)), name_(std::move(name)) {}

Material& Node::material() {
  // Copy on write. The static default holds a reference of its own, so a new node gets a private
  // copy here before its first change and the default stays untouched.
  if (material_.use_count() != 1) material_ = std::make_shared<Material>(*material_);
  return *material_;
}

bool Node::drawsGeometry() const {
  const Kind k = kind();
  return k == Kind::TAnnulus || k == Kind::TSphere || k == Kind::TCube || k == Kind::TSprite;
}

void Node::setPosition(const Vec4& p) { position_ = {p.x, p.y, p.z, 1}; }
void Node::setPositionComponent(int index, float value) {
  if (index >= 0 && index < 3) position_[index] = value;
}
void Node::setScaleComponent(int index, float value) {
  if (index >= 0 && index < 3) scale_[index] = value;
}
void Node::setScale(float k) { scale_ = {k, k, k, 0}; }
void Node::setScale(const Vec4& s) { scale_ = {s.x, s.y, s.z, 0}; }
void Node::setDirection(const Vec4& d) { direction_ = {d.x, d.y, d.z, 0}; }
void Node::setUp(const Vec4& u) { up_ = {u.x, u.y, u.z, 0}; }

// The axis may alias up_ or direction_. Turning a vector about itself leaves it in place up to
// rounding, so both rotations use the same axis. Going from a stored 170 to 190 turns by 20 and
// stores -170.
void Node::turnAbout(const Vec4& axis, float& stored, float v) {
  if (v == stored) return;
  const float diff = v - stored;
  direction_ = normalized(rotatedAbout(direction_, axis, diff));
  up_ = normalized(rotatedAbout(up_, axis, diff));
  stored = normalizeAngle(v);
}

void Node::setTurnAngle(float v) { turnAbout(up_, turn_, v); }
void Node::setRollAngle(float v) { turnAbout(direction_, roll_, v); }
// The axis is a temporary that outlives the call, so it stays fixed while both vectors turn.
void Node::setPitchAngle(float v) { turnAbout(cross(direction_, up_), pitch_, v); }

Mat4 Node::localMatrix() const {
  const Vec4 left = leftVector();
  auto scaled = [](const Vec4& v, float k) { return Vec4{v.x * k, v.y * k, v.z * k, 0}; };
  return Mat4::fromRows(scaled(left, scale_.x), scaled(up_, scale_.y), scaled(direction_, scale_.z),
                        Vec4{position_.x, position_.y, position_.z, 1});
}

Mat4 Node::worldMatrix() const {
  Mat4 m = localMatrix();
  // Row vectors put the nearest parent's matrix first on the right, then its parent's, up to the
  // root.
  for (const Node* p = parent_; p; p = p->parent_) m = m * p->localMatrix();
  return m;
}

Vec4 Node::WorldPosition() const {
  Vec4 p{position_.x, position_.y, position_.z, 1};
  // Carries only the origin upwards, which avoids a full matrix product per ancestor.
  for (const Node* a = parent_; a; a = a->parent_) p = p * a->localMatrix();
  p.w = 1;
  return p;
}

Node& Node::adopt(std::unique_ptr<Node> child) {
  child->parent_ = this;
  children_.push_back(std::move(child));
  // The reference survives later growth of the vector, since only the owning pointers move.
  return *children_.back();
}

Node& Node::AddChildOfKind(Kind kind, std::string name) {
  return adopt(std::make_unique<Node>(kind, std::move(name)));
}

namespace {

// Copies of a template's children carry no name: names stay unique.
std::unique_ptr<Node> cloneUnnamed(const Node& src) {
  auto copy = std::make_unique<Node>(src.kind());
  copy->CopyFrom(src);
  // CopyFrom takes over only part of a sprite's data and none for some kinds, so the whole kind
  // data is assigned here.
  std::visit([&](const auto& data) { copy->as<std::decay_t<decltype(data)>>() = data; }, src.data());
  return copy;
}

}  // namespace

void Node::CopyFrom(const Node& tmpl) {
  const Kind k = kind();
  if (k == tmpl.kind()) {
    // A sprite takes just its size and rotation from the template; its other data stays its own.
    if (k == Kind::TSprite) {
      auto& mine = as<TSprite>();
      const auto& theirs = tmpl.as<TSprite>();
      mine.Width = theirs.Width;
      mine.Height = theirs.Height;
      mine.Rotation = theirs.Rotation;
    } else if (k == Kind::TAnnulus || k == Kind::TSphere || k == Kind::TCube || k == Kind::TDummyCube) {
      data_ = tmpl.data_;
    }
  }
  material_ = tmpl.material_;
  position_ = tmpl.position_;
  direction_ = tmpl.direction_;
  up_ = tmpl.up_;
  scale_ = tmpl.scale_;
  visible_ = tmpl.visible_;
  pitch_ = tmpl.pitch_;
  turn_ = tmpl.turn_;
  roll_ = tmpl.roll_;
  // On a self-copy, clearing the children would destroy the ones about to be cloned.
  if (&tmpl == this) return;
  children_.clear();
  for (const auto& c : tmpl.children_) adopt(cloneUnnamed(*c));
}

Node* Node::find(const std::string& name) {
  return const_cast<Node*>(static_cast<const Node*>(this)->find(name));
}

// Depth first, parents before children, so the earliest match in tree order wins; an empty name
// matches nothing.
const Node* Node::find(const std::string& name) const {
  if (!name.empty() && name_ == name) return this;
  for (const auto& c : children_)
    if (const Node* hit = c->find(name)) return hit;
  return nullptr;
}

}  // namespace scene
