/*
** Brevane: triangle-mesh cleanup, progressive meshes and levels of detail.
**
** This header is the whole public interface of the library and the
** documentation of every export. It compiles as C99 and as C++.
**
** General rules
**   - Every export is a plain C function with the C calling convention
**     (__cdecl on 32-bit Windows). It runs to completion on the caller's
**     thread and keeps no global state. It throws nothing and returns
**     nothing, a pointer, or (self-checks) a one-byte boolean.
**   - Running out of memory is the one failure an export reports (besides
**     the refused options of Brevane_CreateProgressiveMeshWithOptions and a
**     cancel by its progress callback), and
**     each says below how: creation returns null, the cleanup sets map->sources
**     to null, the level exports write a triangle count of 0 with null
**     arrays, a self-check returns 0. A failed call hands out no block,
**     keeps nothing it took, frees nothing of the host's, and leaves every
**     object it was given valid: the same call, once memory is available,
**     gives what it would have given without the failure. An attribute
**     whose block cannot be had fails the whole call: no result comes back
**     with an attribute silently dropped.
**   - Counts whose arrays no size_t can measure (in the 32-bit DLL, for
**     example, more than 178,956,970 vertices: 3 doubles each in the
**     library's working copy) are refused in the same way, before anything
**     is read from the arrays. The working copy holds positions and
**     attributes in double precision, so a mesh needs several times its own
**     size in memory, and in a 32-bit process (2 to 4 GiB of address
**     space) a mesh far smaller than that can still be refused: the 32-bit
**     DLL under wine cleans, and builds a progressive mesh of, grids of up
**     to about 7 million triangles.
**   - Every block the library writes into a descriptor or hands out comes
**     from the C heap (malloc). The host frees such blocks with
**     Brevane_Deallocate, or all arrays of a descriptor at once with
**     Brevane_DestroyMeshDesc. Brevane_Allocate hands out blocks of the same
**     heap, so blocks cross the boundary in either direction.
**   - Calls on the same ProgressiveMesh must not overlap; distinct objects
**     and descriptors are independent.
**   - Inside the library every position and attribute is held in double
**     precision; results are bit-identical across platforms.
**
** Layout of the sources: every export below is a thin function in src/api,
** one file per family (memory_and_fit.cpp, cleanup.cpp, progressive_mesh.cpp,
** self_checks.cpp), over the library's code in src/foundation, host_records,
** cleanup, trimap and progressive; the self-check procedures live in
** src/selfcheck. Only src/api includes this header. The export list at the
** end names every export once more, for hosts that look them up at run time.
*/
#ifndef BREVANE_H
#define BREVANE_H

#include <stdint.h>

#if defined(_WIN32)
#  define BREVANE_CALL __cdecl
#  if defined(BREVANE_BUILD)
#    define BREVANE_API __declspec(dllexport)
#  else
#    define BREVANE_API
#  endif
#else
#  define BREVANE_CALL
#  if defined(BREVANE_BUILD)
#    define BREVANE_API __attribute__((visibility("default")))
#  else
#    define BREVANE_API
#  endif
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* One-byte boolean of the self-checks: 1 when every check holds, else 0. */
typedef unsigned char BrevaneBool;

/*
** MeshDesc: the mesh record exchanged with the host. Nine 4-byte fields in
** the 32-bit build, no padding.
**
** As input (Brevane_CleanupGeometry, Brevane_CreateProgressiveMesh):
**   positions     3 floats per vertex (x, y, z).
**   indices       3 vertex indices per triangle, each below vertexCount.
**   triangleTags  one tag per triangle, carried through unchanged; may be null.
**   normals       per triangle corner: 9 floats per triangle; null if absent.
**   uv, uv2       per triangle corner: 6 floats per triangle; null if absent.
**   colors        per triangle corner: 12 floats per triangle (RGBA); null if absent.
** The attribute of corner k of triangle t starts at t*9+3k (normals),
** t*6+2k (uv, uv2) or t*12+4k (colors).
**
** As output of Brevane_PMGenerateGeometry the attribute arrays are per
** vertex instead (3, 2, 2 and 4 floats per vertex); see there.
**
** Null positions or null indices with a non-zero count make an empty mesh
** (no vertices, no triangles) for the cleanup and for creation; none of the
** arrays of such a descriptor is read.
*/
typedef struct MeshDesc {
    uint32_t vertexCount;
    float* positions;
    uint32_t triangleCount;
    uint32_t* indices;
    int32_t* triangleTags;
    float* normals;
    float* uv;
    float* uv2;
    float* colors;
} MeshDesc;

/*
** TriangleSourceMap: filled by Brevane_CleanupGeometry.
**   sources  one entry per input triangle (a new block, freed by the host with
**            Brevane_Deallocate). Entry i, for i below the output triangle
**            count T', is the input triangle that output triangle i came from;
**            entries T' and up name the input triangles that were removed.
**   removed  points at sources[T'], the first entry of the removed tail. It is
**            written only when at least one triangle was removed; set it to
**            null beforehand. Never free it on its own.
*/
typedef struct TriangleSourceMap {
    uint32_t* sources;
    uint32_t* removed;
} TriangleSourceMap;

/* A progressive mesh; opaque to the host. */
typedef struct ProgressiveMesh ProgressiveMesh;

/* ---- Memory (src/api/memory_and_fit.cpp) ------------------------------- */

/*
** A block of `bytes` bytes from the C heap (malloc); null when the heap
** refuses. Brevane_Allocate(0) gives a real block of at least one byte (not
** null), to be freed like any other.
*/
BREVANE_API void* BREVANE_CALL Brevane_Allocate(uint32_t bytes);

/* Returns a block to the C heap (free). Null is allowed. */
BREVANE_API void BREVANE_CALL Brevane_Deallocate(void* block);

/*
** Frees positions, indices, triangleTags, normals, uv, uv2 and colors of the
** descriptor, in that order (null arrays are skipped). The record itself stays
** the caller's and is not written: counts and the now-dangling pointers keep
** their values.
*/
BREVANE_API void BREVANE_CALL Brevane_DestroyMeshDesc(MeshDesc* desc);

/* ---- Fit into cube (src/api/memory_and_fit.cpp) ------------------------ */

/*
** Moves and scales `count` positions (3 floats each) in place, in single
** precision: each coordinate becomes (p - centroid + offset) * scale, where
** the centroid is the mean of the vertices and scale makes the largest side of
** the bounding box equal to size/2. Positions are left unchanged when count is
** 0, when the largest side is below 1e-6 or above 1e6. offset points at 3
** floats and is always read; positions may be null when count is 0. Takes no
** memory, so it cannot fail.
*/
BREVANE_API void BREVANE_CALL Brevane_FitIntoCube(uint32_t count, float* positions,
                                                  const float* offset, float size);

/* ---- Cleanup (src/api/cleanup.cpp) ------------------------------------- */

/*
** Cleans the mesh in place: welds corners closer than 1e-6 unless their
** triangles face nearly opposite ways, removes triangles that are degenerate
** by index, area, edge length or angle, and splits non-manifold edges and
** vertices (which makes no triangle degenerate: a second degenerate pass
** would remove nothing, so none is run).
**
** On return desc holds the cleaned mesh in new blocks: vertexCount and
** positions, triangleCount and indices (in the order of map->sources), and for
** each output triangle i the tag and the per-corner attributes of its input
** triangle map->sources[i]. The old positions, indices and attribute blocks
** are freed, so they must come from Brevane_Allocate; the old triangleTags
** block is not freed and stays the host's. A null triangleTags comes back as
** zeros; null attributes stay null. map is filled as described at
** TriangleSourceMap.
**
** Input outside the contract does not crash: a triangle with an index at or
** above vertexCount is removed as degenerate (it lands in the removed tail),
** and null positions or indices with a non-zero count are taken as an empty
** mesh: desc comes back with no vertices and no triangles (the old blocks
** freed, each attribute that was given replaced by a new empty block, the
** absent ones null), and map->sources has one entry per input triangle,
** 0, 1, 2..., all of them removed (map->removed = map->sources when the
** count is not 0).
**
** On success map->sources is never null: with no input triangles it is a
** block of one entry. On failure (out of memory, or counts too large; see the
** general rules) map->sources is null, map->removed is not written, and desc
** is exactly as it was: the same blocks, the same counts, nothing freed.
*/
BREVANE_API void BREVANE_CALL Brevane_CleanupGeometry(MeshDesc* desc, TriangleSourceMap* map);

/* ---- Progressive mesh (src/api/progressive_mesh.cpp) -------------------- */

/*
** Cleans a copy of the host's mesh (as Brevane_CleanupGeometry), merges equal
** corners into wedges (one output vertex each), and simplifies it by half-edge
** collapses, cheapest first, recording every collapse (the collapse rules
** below say which are taken). Returns the object at its coarsest level. The
** descriptor is only read; its arrays may live anywhere. Free the object
** with Brevane_DestroyProgressiveMesh. Returns null
** when memory runs out or the counts are too large (see the general rules);
** everything taken on the way is freed then.
*/
BREVANE_API ProgressiveMesh* BREVANE_CALL Brevane_CreateProgressiveMesh(const MeshDesc* desc);

/*
** ---- The collapse rules ----
** A collapse of the half-edge from U to V removes U and the one or two faces
** on the edge; V stays where it is, with its attributes, and every other
** face of U takes V in U's place. The simplification repeatedly takes the
** vertex whose cheapest admissible collapse costs least (a cost of 1e32 or
** more, or NaN, is never taken) and stops when that vertex has none. Both
** modes apply the same rules (the quality mode then goes on in late phases;
** see its section). A collapse is admissible when all of these
** hold:
**   - Link: every vertex adjacent to both U and V is the third vertex of a
**     face on the edge (else the collapse would give an edge three faces).
**   - Boundary: the edge is not an interior one whose two ends both lie on
**     the boundary (that would pinch the boundary).
**   - Tetrahedron: the edge is not one of a tetrahedron standing alone.
**   - Geometry: every face of U other than the two on the edge, (B, U, A)
**     becoming (B, V, A), passes two comparisons, and both must hold: the
**     dot product of its unit normals before and after is at least 0 (it
**     does not flip; exactly perpendicular passes), and the dot product of
**     the unit directions from V to B and to A is at most 0.999 in absolute
**     value, the needle limit (the angle at V stays between about 2.56 and
**     177.44 degrees). A zero-length normal or side makes the comparisons
**     false and so refuses. The two faces on the edge, which the collapse
**     removes, are not checked.
**   - Copies: no face that takes V in U's place has, at one of its other two
**     corners, an output vertex that V has in the faces on the edge (the
**     ones U's corners take). The cleanup leaves distinct vertices at nearly
**     one position where it splits a vertex or keeps back-to-back sheets
**     apart, and the merge into output vertices (corners within 1e-6 of one
**     another with matching attributes) can give their corners one output
**     vertex; such a face would repeat an index. So no collapse makes a
**     triangle repeat an index; meshes without such vertices get the levels
**     they always had.
**   - Seam faces: neither face on the edge has both its other two edges on
**     seams (so a lone triangle is never collapsed away). A seam edge is a
**     boundary edge, an edge across which uv or uv2 differ by more than
**     1e-10 at either end, or one between faces of different tags.
**   - Seam counts, with cU and cV the numbers of seam edges at U and V: two
**     vertices on seams are not joined across a non-seam edge; a seam edge
**     between two vertices with three or more seam edges each stays; a seam
**     edge takes U into a seam's end point (cV = 1) only when U has exactly
**     two; a seam's end point (cU = 1) never moves along its seam; and a
**     vertex with two or more seam edges moves only along a seam edge.
*/

/*
** ---- Extension: the quality mode ----
** Brevane_CreateProgressiveMesh simplifies as it always has, and its results
** are frozen. Brevane_CreateProgressiveMeshWithOptions creates the same kind
** of object with terms of the cleanup and the collapse cost switched on that
** bring the levels closer to full detail. Every other export works on such an
** object as on any other: its levels, sources, full geometry and lift keep
** their contracts; only which collapses are recorded, in which order (and,
** with BREVANE_KEEP_HOST_CONNECTIVITY or BREVANE_KEEP_THIN_TRIANGLES, the
** cleaned mesh; with BREVANE_HARD_EDGES, the wedges) may differ.
**
** Late phases: with any of the cost's terms on (BREVANE_EXACT_ATTRIBUTES,
** BREVANE_SOFT_SEAMS, or BREVANE_QUADRIC_MEMORY with a positive weight), the
** simplification does not stop when no collapse passes the rules above.
** It costs every remaining vertex again and goes on, first without the needle
** limit, then also without the seam-face and seam-count rules on edges
** neither of whose ends lies on the boundary. Once a phase has no collapse
** left, the next one starts. The flip test
** (a face of zero area still refuses), the link, boundary, tetrahedron and
** copies rules hold in every phase. Every level the first rules reach is
** kept as it was, and the later phases only add coarser levels. Below
** the first phase's coarsest level, creases and uv seams may move: small
** budgets are reached (a gear's flat faces, a sphere's seam) at the cost of
** the attributes there. A mesh of many separate open parts can still stop
** above a small budget, because boundary vertices keep their seam rules.
**
** BrevaneOptions: the record of the options.
**   size          sizeof(BrevaneOptions) as the caller compiled it. A field
**                 is read only when the record covers it whole (its offset
**                 plus its size at most `size`); a field the record does not
**                 cover takes its default. A size below 8, which does not
**                 even cover flags, is refused (null). A larger size (a
**                 record from a later header) is accepted; fields this
**                 library does not know are not read.
**   flags         a combination of the BREVANE_* bits below; 0 is the
**                 faithful simplification. A bit this library does not know
**                 is refused (null), so that a host built against a later
**                 header learns that the library cannot do what it asks.
**   memoryWeight  weight of the quadric memory (read only with
**                 BREVANE_QUADRIC_MEMORY; default 1). 0 keeps no memory, as
**                 if the flag were clear. A negative, infinite or NaN weight
**                 is refused (null).
**   progress      a function the creation calls with progressContext and the
**                 fraction of the creation done, or null (the default) for
**                 none. The fraction starts at 0, never falls and ends at 1
**                 when the object is complete; calls come at the end of each
**                 stage of the creation and every 4096 collapses during the
**                 simplification, never once per collapse, on the caller's
**                 thread and before the export returns. A non-zero return
**                 cancels: the creation stops at once and returns null with
**                 everything it took freed, as when memory runs out; a
**                 creation cancelled at its last call (fraction 1) returns
**                 null too. The callback must leave the descriptor's arrays
**                 as they are. Progress changes no result.
**   progressContext  handed to progress unchanged (default null).
**   stopTriangles  the simplification stops collapsing once the cleaned
**                 mesh has this many triangles or fewer (default 0: it goes
**                 on to the coarsest level it can reach). The collapses down
**                 to the stop are those of the creation without a stop, in
**                 the same order; only the ones past it are left out, so the
**                 object is built sooner and holds less. Every level from
**                 full detail down to the stop has the same triangles, in the
**                 same order, with the same windings, tags and sources (a
**                 triangle may start at another of its corners). A target
**                 below the stop gives the coarsest level built (at most
**                 stopTriangles triangles, or more when no collapse is left
**                 above the stop), as a target below the coarsest level
**                 always does.
**   stopRatio     the same stop as a share of the cleaned mesh's triangle
**                 count (the full-detail count of Brevane_PMGenerateGeometry):
**                 the simplification stops at or below floor(stopRatio times
**                 that count), for a host that chooses its levels as shares
**                 of full detail before it knows how many triangles the
**                 cleanup leaves. Default 0; a value outside [0, 1] or NaN is
**                 refused (null). With both fields set, the creation stops
**                 at the first of the two it reaches (the larger count).
**
** The flags:
**   BREVANE_KEEP_HOST_CONNECTIVITY  The weld keeps every corner of one input
**       vertex together: the first corner of each input vertex welds as
**       usual (to a coincident point whose triangle does not face the
**       opposite way, else a new one) and all its other corners take the same
**       point. The opposite-normal rule then keeps apart only coincident
**       corners of different input vertices (back-to-back sheets). Without
**       it, a closed mesh folded so sharply that faces at one vertex point
**       nearly opposite ways (a knife edge under about 25 degrees) opens
**       cracks there, and the simplification stalls at those borders.
**   BREVANE_QUADRIC_MEMORY  Every vertex remembers the planes of the faces
**       that collapses into it removed: each collapse of U into V adds to V's
**       memory U's memory and the planes of the two removed faces, each
**       weighted by its area, and the cost of a collapse adds memoryWeight
**       times U's memory's squared distance at the new position, less half
**       of its squared distance at U's own position (the error U already
**       holds, which the collapse hands on rather than adds). Without it
**       the cost sees only the faces as they are now, and error builds up
**       uncharged, above all at low triangle counts. With it the cost also
**       adds how far U stands off the surface at V: its squared distance to
**       the plane through V across the area-weighted normal of U's faces (on
**       a border, to the lines of the border edges V takes over, when
**       farther), times twice the mean face area of the level (taken anew
**       each time the face count halves), so that tips and thin parts such
**       as legs, ears and fingers are not cut away for the small area of
**       their faces. Where U's faces close into a narrow cone (their
**       area-weighted normal under 0.8 of their area) it adds, at the same
**       scale, U's squared distance to the faces its own become, and on the
**       rim of two sheets lying back to back (faces within about 14 degrees
**       of opposite at full detail) the rim holds as a border does: a plane
**       through each such edge across its face, weighted by the squared edge
**       length. A memoryWeight of 0 turns all of these off.
**   BREVANE_EXACT_ATTRIBUTES  The attribute terms (uv, uv2, normals,
**       colours) are measured as attribute error: each face's interpolating
**       coefficients are divided by its doubled area, so an attribute linear
**       over a face costs nothing on any triangle size, and seam planes carry
**       no attribute terms (without it they pay the squared attribute values
**       themselves, which makes meshes with uv far coarser than they need).
**   BREVANE_SOFT_SEAMS  Seams hold by planes of 10 (uv and tag borders) or 1
**       (boundaries) per squared unit of edge length instead of 10000, and
**       the face beside a seam edge counts its own plane as well (without
**       it, a face whose edge at the vertex is a seam is left out of the
**       cost).
**   BREVANE_HARD_EDGES  Host normals mark creases: corners at one position
**       share a wedge only when their normals lie within about 1 degree of
**       each other, and each wedge keeps the normal its first corner gives,
**       as given (without it, corners less than 90 degrees apart merge and
**       take their summed normal, which rounds every hard edge at full
**       detail). An edge whose corners differ in normal at either end is a
**       seam, held as uv borders are. A host that gives a separate normal on
**       every corner (flat shading everywhere) makes every edge a seam, and
**       such a mesh then keeps nearly all of its triangles.
**   BREVANE_KEEP_THIN_TRIANGLES  The cleanup removes only triangles that are
**       truly degenerate: a repeated index after the weld, or an area that is
**       zero within rounding (twice the area at most 1e-12 times the square
**       of the longest edge). Without it, it also removes every triangle with
**       an interior angle under 0.001 radians, an edge under 1e-6 or a tiny
**       area, which takes real slivers of modelled meshes away from full
**       detail.
**   BREVANE_QUALITY  All six: the combination that measured best (RMS and
**       Hausdorff distance to full detail, uv and normal error,
**       bench/quality_comparison.cpp) on the shared, generated and textured
**       meshes; creation takes about as long as faithful creation on them
**       (keeping host vertices makes the weld cheaper than the memory
**       costs).
** Each flag works on its own and with any other.
**
** Null options, or flags 0 without a stop, give exactly
** Brevane_CreateProgressiveMesh, bit for bit; flags 0 with a stop give its
** levels down to the stop. Otherwise the call is as Brevane_CreateProgressiveMesh (the
** descriptor only read, null when memory runs out or the counts are too
** large, and null for the refused options above or a cancel). Results are deterministic
** and the same on every platform, as for every export.
*/
#define BREVANE_KEEP_HOST_CONNECTIVITY 0x1u
#define BREVANE_QUADRIC_MEMORY 0x2u
#define BREVANE_EXACT_ATTRIBUTES 0x4u
#define BREVANE_SOFT_SEAMS 0x8u
#define BREVANE_HARD_EDGES 0x10u
#define BREVANE_KEEP_THIN_TRIANGLES 0x20u
#define BREVANE_QUALITY                                                                          \
    (BREVANE_KEEP_HOST_CONNECTIVITY | BREVANE_QUADRIC_MEMORY | BREVANE_EXACT_ATTRIBUTES | \
     BREVANE_SOFT_SEAMS | BREVANE_HARD_EDGES | BREVANE_KEEP_THIN_TRIANGLES)

typedef int(BREVANE_CALL* BrevaneProgress)(void* context, double fraction);

typedef struct BrevaneOptions {
    uint32_t size;
    uint32_t flags;
    float memoryWeight;
    BrevaneProgress progress;
    void* progressContext;
    uint32_t stopTriangles;
    float stopRatio;
} BrevaneOptions;

BREVANE_API ProgressiveMesh* BREVANE_CALL Brevane_CreateProgressiveMeshWithOptions(const MeshDesc* desc,
                                                                                 const BrevaneOptions* options);

/* Frees the object and everything it owns. Null does nothing. */
BREVANE_API void BREVANE_CALL Brevane_DestroyProgressiveMesh(ProgressiveMesh* mesh);

/*
** Moves the mesh to full detail and fills out with new blocks: vertexCount W
** (one vertex per wedge), positions (3 floats per vertex), normals (3), uv (2),
** uv2 (2) and colors (4) per vertex, each null when the mesh has none, and the
** full-detail triangleCount, indices and triangleTags (one tag per triangle;
** zeros when the host's descriptor had no tags).
** What out held before is not freed. When memory runs out, every field of
** out is written 0 or null (vertexCount and triangleCount 0, every array
** null), and the object stays at full detail, valid for any later call.
*/
BREVANE_API void BREVANE_CALL Brevane_PMGenerateGeometry(ProgressiveMesh* mesh, MeshDesc* out);

/*
** Moves the mesh to the coarsest level that still has at least `target`
** triangles (the coarsest level of all if none has that few, full detail if
** target exceeds the full-detail count) and writes that level's
** triangleCount, indices and triangleTags into out, as new blocks. Indices
** refer to the vertices of Brevane_PMGenerateGeometry; triangles come in
** ascending full-detail face order and keep their orientation. The other
** fields of out are not touched and nothing out held is freed. When memory
** runs out, triangleCount is 0 and indices and triangleTags are null; the
** object stays valid (at the level for target) for any later call.
*/
BREVANE_API void BREVANE_CALL Brevane_PMUpdateTriangles(ProgressiveMesh* mesh, uint32_t target,
                                                        MeshDesc* out);

/*
** As Brevane_PMUpdateTriangles, and stores into *source a new block with, for
** every output triangle, the index of the full-detail triangle it is. When
** memory runs out, *source is null as well.
*/
BREVANE_API void BREVANE_CALL Brevane_PMUpdateTrianglesWithSourceInfo(ProgressiveMesh* mesh,
                                                                      uint32_t target, MeshDesc* out,
                                                                      uint32_t** source);

/*
** Carries per-triangle labels from the current level back to full detail.
** labels has one entry per full-detail triangle; on entry the entries of the
** triangles of the current level hold their labels (label of output triangle
** j at index source[j]). Every triangle restored on the way takes the label of
** the neighbour across one of its outer edges whose normal is closer to its
** own. Entries of triangles live at the start are not changed. Leaves the mesh
** at full detail. labels may be null when the full-detail mesh has no
** triangles. Takes no memory, so it cannot fail.
*/
BREVANE_API void BREVANE_CALL Brevane_LiftSegmentationFromLod(ProgressiveMesh* mesh, int32_t* labels);

/* ---- Self-checks (src/api/self_checks.cpp) --------------------------------
** Each builds a small fixed case, runs one internal component on it and
** returns 1 when every result is as expected, 0 at the first that is not,
** and 0 when memory runs out (nothing is kept then either).
** The procedures and their fixtures are in src/selfcheck, one file per
** component.
*/
BREVANE_API BrevaneBool BREVANE_CALL Brevane_TestMathBasic(void);
BREVANE_API BrevaneBool BREVANE_CALL Brevane_TestTrigonometry(void);
BREVANE_API BrevaneBool BREVANE_CALL Brevane_TestLog(void);
BREVANE_API BrevaneBool BREVANE_CALL Brevane_TestArray(void);
BREVANE_API BrevaneBool BREVANE_CALL Brevane_TestBlobArray(void);
BREVANE_API BrevaneBool BREVANE_CALL Brevane_TestHashTab(void);
BREVANE_API BrevaneBool BREVANE_CALL Brevane_TestPriorityQueue(void);
BREVANE_API BrevaneBool BREVANE_CALL Brevane_TestMatrix4Invert(void);
BREVANE_API BrevaneBool BREVANE_CALL Brevane_TestSparseMatrix(void);
BREVANE_API BrevaneBool BREVANE_CALL Brevane_TestDegenerateRemoval(void);
BREVANE_API BrevaneBool BREVANE_CALL Brevane_TestNonManifoldFixer(void);
BREVANE_API BrevaneBool BREVANE_CALL Brevane_TestSplitConnected(void);
BREVANE_API BrevaneBool BREVANE_CALL Brevane_TestTriMapBasic(void);
BREVANE_API BrevaneBool BREVANE_CALL Brevane_TestTriMapVertexIndex(void);
BREVANE_API BrevaneBool BREVANE_CALL Brevane_TestCollapseEdgeBasic(void);
BREVANE_API BrevaneBool BREVANE_CALL Brevane_TestProgressiveMeshInternalCollapseEdge(void);
BREVANE_API BrevaneBool BREVANE_CALL Brevane_TestSlidingWindowSimplePatchGenerate(void);

#ifdef __cplusplus
}
#endif

/* ---- The export list -----------------------------------------------------
** Every export once more, as X-macros for hosts that look the functions up at
** run time (GetProcAddress, dlsym): BREVANE_FUNCTIONS(X) expands
** X(returnType, name, parameterList) for each export above but the
** self-checks, BREVANE_SELF_CHECKS(X) expands X(name) for each self-check
** (each returns BrevaneBool and takes no argument), both in the order of this
** header. For example, a table of function pointers:
**     #define POINTER(type, name, parameters) type(BREVANE_CALL* name) parameters;
**     #define CHECK(name) BrevaneBool(BREVANE_CALL* name)(void);
**     struct Api { BREVANE_FUNCTIONS(POINTER) BREVANE_SELF_CHECKS(CHECK) };
** The library's build checks that every entry matches its declaration above.
*/
#define BREVANE_FUNCTIONS(X)                                                                          \
    X(void*, Brevane_Allocate, (uint32_t bytes))                                                      \
    X(void, Brevane_Deallocate, (void* block))                                                        \
    X(void, Brevane_DestroyMeshDesc, (MeshDesc* desc))                                                \
    X(void, Brevane_FitIntoCube, (uint32_t count, float* positions, const float* offset, float size)) \
    X(void, Brevane_CleanupGeometry, (MeshDesc* desc, TriangleSourceMap* map))                        \
    X(ProgressiveMesh*, Brevane_CreateProgressiveMesh, (const MeshDesc* desc))                        \
    X(ProgressiveMesh*, Brevane_CreateProgressiveMeshWithOptions,                                     \
      (const MeshDesc* desc, const BrevaneOptions* options))                                          \
    X(void, Brevane_DestroyProgressiveMesh, (ProgressiveMesh* mesh))                                  \
    X(void, Brevane_PMGenerateGeometry, (ProgressiveMesh* mesh, MeshDesc* out))                       \
    X(void, Brevane_PMUpdateTriangles, (ProgressiveMesh* mesh, uint32_t target, MeshDesc* out))       \
    X(void, Brevane_PMUpdateTrianglesWithSourceInfo,                                                  \
      (ProgressiveMesh* mesh, uint32_t target, MeshDesc* out, uint32_t** source))                     \
    X(void, Brevane_LiftSegmentationFromLod, (ProgressiveMesh* mesh, int32_t* labels))

#define BREVANE_SELF_CHECKS(X)                         \
    X(Brevane_TestMathBasic)                           \
    X(Brevane_TestTrigonometry)                        \
    X(Brevane_TestLog)                                 \
    X(Brevane_TestArray)                               \
    X(Brevane_TestBlobArray)                           \
    X(Brevane_TestHashTab)                             \
    X(Brevane_TestPriorityQueue)                       \
    X(Brevane_TestMatrix4Invert)                       \
    X(Brevane_TestSparseMatrix)                        \
    X(Brevane_TestDegenerateRemoval)                   \
    X(Brevane_TestNonManifoldFixer)                    \
    X(Brevane_TestSplitConnected)                      \
    X(Brevane_TestTriMapBasic)                         \
    X(Brevane_TestTriMapVertexIndex)                   \
    X(Brevane_TestCollapseEdgeBasic)                   \
    X(Brevane_TestProgressiveMeshInternalCollapseEdge) \
    X(Brevane_TestSlidingWindowSimplePatchGenerate)

/* MeshDesc is nine 4-byte fields in the 32-bit build; BrevaneOptions seven
** 4-byte fields there (28 bytes) and, in a 64-bit build, three 4-byte fields,
** 4 bytes of padding, two pointers and two 4-byte fields (40 bytes). */
#if UINTPTR_MAX == 0xffffffffu
typedef char BrevaneMeshDescIs36Bytes[(sizeof(MeshDesc) == 36) ? 1 : -1];
typedef char BrevaneOptionsIs28Bytes[(sizeof(BrevaneOptions) == 28) ? 1 : -1];
#elif UINTPTR_MAX == 0xffffffffffffffffu
typedef char BrevaneOptionsIs40Bytes[(sizeof(BrevaneOptions) == 40) ? 1 : -1];
#endif

#endif /* BREVANE_H */
