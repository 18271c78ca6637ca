#pragma once
// A node of the scene tree: a name, a pose in its parent's frame, a
// visibility, ordered children and the data of its kind.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "scene/kinds.h"
#include "scene/material.h"
#include "scene/math.h"

namespace scene {

class Node final {
 public:
  explicit Node(Kind kind, std::string name = {});
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  // Nodes live in a pool of their own (see node_pool.h).
  static void* operator new(std::size_t size);
  static void operator delete(void* p);

  const std::string& name() const { return name_; }
  Kind kind() const { return Kind(data_.index()); }
  Node* parent() const { return parent_; }
  const std::vector<std::unique_ptr<Node>>& children() const { return children_; }

  // True for the kinds that draw geometry with a material.
  bool drawsGeometry() const;

  // --- pose ---------------------------------------------------------------
  const Vec4& Position() const { return position_; }
  const Vec4& Direction() const { return direction_; }
  const Vec4& Up() const { return up_; }
  const Vec4& Scale() const { return scale_; }
  bool Visible() const { return visible_; }

  // Copies x, y, z; w becomes 1 whatever was passed.
  void setPosition(const Vec4& p);
  // Index 0 = X, 1 = Y, 2 = Z.
  void setPositionComponent(int index, float value);
  void setScaleComponent(int index, float value);
  // Scale := (k, k, k, 0).
  void setScale(float k);
  void setScale(const Vec4& s);
  void setVisible(bool v) { visible_ = v; }
  // Taken as they stand, without re-orthogonalising (the loader uses these).
  void setDirection(const Vec4& d);
  void setUp(const Vec4& u);

  // Angle setters turn the node about its current axes by the difference
  // from the stored angle, renormalise Direction and Up, and store the new
  // angle normalised to -180 ... 180.  Setting the stored value is a no-op.
  float TurnAngle() const { return turn_; }
  float RollAngle() const { return roll_; }
  float PitchAngle() const { return pitch_; }
  void setTurnAngle(float v);
  void setRollAngle(float v);
  void setPitchAngle(float v);

  // Local X axis: Up x Direction.
  Vec4 leftVector() const { return cross(up_, direction_); }
  // Rows (Up x Direction)*Scale.X, Up*Scale.Y, Direction*Scale.Z, Position.
  Mat4 localMatrix() const;
  // Local transform followed by every ancestor's; the root's is the identity.
  Mat4 worldMatrix() const;
  // The node's origin in world coordinates (w = 1).
  Vec4 WorldPosition() const;

  // --- kind data ----------------------------------------------------------
  // The kind is fixed at construction: data can be changed only through
  // as<T>(), which throws std::bad_variant_access unless T is the node's
  // own kind's data.
  const KindData& data() const { return data_; }
  template <class T>
  T& as() { return std::get<T>(data_); }
  template <class T>
  const T& as() const { return std::get<T>(data_); }
  template <class T>
  bool is() const { return std::holds_alternative<T>(data_); }

  // A copy made by CopyFrom shares its template's material until either
  // side asks for it to change: thousands of copies then cost one material
  // and compare equal at a glance.  The reference the non-const form
  // returns is good until another node copies from this one.
  Material& material();
  const Material& material() const { return *material_; }

  // --- tree ---------------------------------------------------------------
  // A new node of that kind with its defaults, appended as the last child.
  Node& AddChildOfKind(Kind kind, std::string name = {});
  // Takes ownership of child and appends it as the last child.
  Node& adopt(std::unique_ptr<Node> child);
  // Copies the template's settings onto this node; name and parent stay.
  void CopyFrom(const Node& tmpl);
  // This node or a descendant of that name; nullptr when none.
  Node* find(const std::string& name);
  const Node* find(const std::string& name) const;

 private:
  void turnAbout(const Vec4& axis, float& stored, float v);

  // What drawing a node reads comes first, so that it shares cache lines:
  // visibility, material and the kind's data (which holds the kind); then
  // the pose; the tree links and the name last.
  bool visible_ = true;
  std::shared_ptr<Material> material_;
  KindData data_;
  Vec4 position_{0, 0, 0, 1};
  Vec4 direction_{0, 0, 1, 0};
  Vec4 up_{0, 1, 0, 0};
  Vec4 scale_{1, 1, 1, 0};
  float pitch_ = 0, turn_ = 0, roll_ = 0;
  Node* parent_ = nullptr;
  std::vector<std::unique_ptr<Node>> children_;
  std::string name_;
};

// v normalised into -180 ... 180 as the angle setters store it.
float normalizeAngle(float v);

}  // namespace scene
