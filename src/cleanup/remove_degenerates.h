// Removal of triangles degenerate by index, area, edge length or angle, with
// compaction of the vertices that remain in use.
#pragma once

#include <cstdint>

#include "foundation/vec3.h"
#include "host_records/host_records.h"

// Whether triangle (v0, v1, v2) is degenerate, checks in order: a repeated
// index or an index at or above V (positions not read); sqrt|e1 x e2| below
// areaThreshold; an edge shorter than edgeThreshold; an interior angle (in
// radians) below angleThreshold. All comparisons are strict.
bool IsDegenerateTriangle(uint32_t V, const Vec3* positions, const uint32_t* tri, double areaThreshold,
                          double edgeThreshold, double angleThreshold);

// Drops the degenerate triangles, walking backward and moving the last kept
// triangle into each hole (map->sources swapped along), then compacts the
// vertices so that every remaining one is used, keeping their relative order.
// outVertexCount, outTriangleCount and map may be null; a map whose sources is
// null is ignored. map->removed is set to sources[K] only when a triangle was
// removed. False when the heap refuses: nothing has changed then.
bool RemoveDegenerates(uint32_t V, Vec3* positions, uint32_t T, uint32_t* indices, double areaThreshold,
                       double edgeThreshold, double angleThreshold, uint32_t* outVertexCount,
                       uint32_t* outTriangleCount, SourceMap* map);
