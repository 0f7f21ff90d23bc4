// Removal of triangles degenerate by index, area, edge length or angle, with
// compaction of the vertices that remain in use.
#pragma once

#include <cstdint>

#include "foundation/vec3.h"
#include "host_records/host_records.h"
#include "host_records/mesh_data.h"

// What makes a triangle degenerate: sqrt|e1 x e2| below area (so |e1 x e2|
// below area squared), an edge shorter than edge, an interior angle (radians)
// below angle.
struct DegenerateLimits {
    double area;
    double edge;
    double angle;
};

// The limits of the cleanup pipeline; the angle is about 0.0573 degrees.
constexpr double kDegenerateAreaLimit = 1e-10;
constexpr double kDegenerateEdgeLimit = 1e-6;
constexpr double kDegenerateAngleLimit = 0.001;
constexpr DegenerateLimits kCleanupDegenerateLimits = {kDegenerateAreaLimit, kDegenerateEdgeLimit,
                                                       kDegenerateAngleLimit};

// Whether triangle (v0, v1, v2) is degenerate, checks in order: a repeated
// index or an index at or above V (positions not read); then the area, edge
// and angle limits. All comparisons are strict.
bool IsDegenerateTriangle(uint32_t V, const Vec3* positions, const uint32_t* tri, const DegenerateLimits& limits);

// Drops the degenerate triangles of mesh, walking backward and moving the
// last kept triangle into each hole (map->sources swapped along), then
// compacts the vertices so that every remaining one is used, keeping their
// relative order; mesh.vertexCount and mesh.triangleCount shrink, the blocks
// stay. map may be null; a map whose sources is null is ignored.
// map->removed is set to sources[K] only when a triangle was removed. Only
// positions, indices and the counts are read. False when the heap refuses:
// nothing has changed then. loneVertices, when given, holds one bit per
// vertex and its bits move with their vertices.
bool RemoveDegenerates(MeshData& mesh, SourceMap* map, const DegenerateLimits& limits,
                       uint64_t* loneVertices = nullptr);

// RemoveDegenerates with every limit at 0: only the triangles degenerate by
// index go, since with zero limits no area, edge or angle test can hold (the
// square roots are never negative, and the library's Acos never exceeds pi,
// NaN included). The positions are not read.
bool RemoveRepeatedIndices(MeshData& mesh, SourceMap* map, uint64_t* loneVertices = nullptr);
