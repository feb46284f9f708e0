#pragma once
// Low-poly primitive shapes for model parts: box, ellipsoid, cylinder, cone and capsule.
// Each is centred on its origin with the given extents; round ones have a long axis.
#include <string_view>

#include "engine/core/Math.h"
#include "engine/model/Mesh.h"

namespace eng {

enum class Shape { None, Box, Ellipsoid, Cylinder, Cone, Capsule };
// The long axis of cylinders, cones and capsules, the pole axis of an ellipsoid, and the
// end a taper narrows (a cone's tip points this way).
enum class Axis { X, Y, Z, NegX, NegY, NegZ };

struct ShapeParams {
  Shape shape = Shape::Box;
  vec3 size{1, 1, 1};  // full extents along x, y, z, whatever the axis
  int segments = 8;    // sides around the axis of round shapes
  Axis axis = Axis::Y;
  float taper = 1;     // box, cylinder, cone: the far end's width relative to the near end (0: a point)
  Color colour;
};

inline constexpr int kMinSegments = 3;
inline constexpr int kMaxSegments = 32;

const char* shapeName(Shape s);
bool shapeFromName(std::string_view name, Shape& out);
const char* axisName(Axis a);
bool axisFromName(std::string_view name, Axis& out);
// Whether `segments` means anything for the shape (boxes have four sides, always).
bool shapeIsRound(Shape s);
// Cones are cylinders that taper to a point unless told otherwise (files default to this).
float defaultTaper(Shape s);

// Shapes are made along +Y in their own frame; this turns +Y onto `a`.
glm::mat3 axisRotation(Axis a);
// The shape's extents in its own frame (its axis along +Y).
vec3 ownSize(const ShapeParams& s);

// Triangles the shape will have, without building it.
int shapeTriangleCount(const ShapeParams& s);

// Appends the shape through `transform`, a rotation and translation (no scale, no mirror).
void appendShape(MeshBuilder& builder, const ShapeParams& s, const glm::mat4& transform = glm::mat4(1));

Mesh makeShape(const ShapeParams& s);
Mesh makeBox(vec3 size, Color colour, float taper = 1, Axis axis = Axis::Y);
Mesh makeEllipsoid(vec3 size, Color colour, int segments = 8, Axis axis = Axis::Y);
Mesh makeCylinder(vec3 size, Color colour, int segments = 8, Axis axis = Axis::Y);
Mesh makeCone(vec3 size, Color colour, int segments = 8, Axis axis = Axis::Y);
Mesh makeCapsule(vec3 size, Color colour, int segments = 8, Axis axis = Axis::Y);

}  // namespace eng
