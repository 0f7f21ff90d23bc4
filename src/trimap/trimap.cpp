// TriMap records, growth with reference rebasing, live lists and queries.
#include "trimap/trimap.h"

#include <cstdlib>
#include <cstring>

namespace {

// Capacities come from unsigned counts; anything that does not fit an int32
// is clamped (allocation would fail long before).
int32_t ClampCapacity(uint64_t n) {
    return n > 0x7fffffffu ? 0x7fffffff : static_cast<int32_t>(n);
}

void InitList(LiveList& list, int32_t capacity, const void* target) {
    InitArray(list.links, capacity);
    list.head = -1;
    list.tail = -1;
    list.count = 0;
    list.target = target;
}

// Moves an array into a fresh block of the given capacity and hands back the
// old one still allocated, so references into it can be rebased before it is
// freed (a realloc would leave nothing valid to subtract from).
template <typename T>
T* MoveKeepingOld(Array<T>& a, int32_t capacity) {
    T* old = a.storage;
    T* fresh = static_cast<T*>(std::malloc(sizeof(T) * (capacity > 0 ? capacity : 1)));
    if (a.count > 0) std::memcpy(fresh, old, sizeof(T) * a.count);
    a.storage = fresh;
    a.capacity = capacity;
    return old;
}

template <typename T>
int32_t Doubled(const Array<T>& a) {
    return a.capacity > 0 ? 2 * a.capacity : 1;
}

template <typename T>
T* Rebase(T* ref, const T* oldBase, T* newBase) {
    return ref ? newBase + (ref - oldBase) : nullptr;
}

// The references into each moved array: half-edge vertex fields into
// vertexSlots, face fields into faceSlots, and twin/next/prev and both slot
// arrays into halfEdges.
void RebaseVertexReferences(TriMap& m, HalfEdge* const* old) {
    for (int32_t i = 0; i < m.halfEdges.count; ++i)
        m.halfEdges[i].vertex = Rebase(m.halfEdges[i].vertex, old, m.vertexSlots.storage);
}

void RebaseFaceReferences(TriMap& m, HalfEdge* const* old) {
    for (int32_t i = 0; i < m.halfEdges.count; ++i)
        m.halfEdges[i].face = Rebase(m.halfEdges[i].face, old, m.faceSlots.storage);
}

void RebaseHalfEdgeReferences(TriMap& m, const HalfEdge* old) {
    HalfEdge* base = m.halfEdges.storage;
    for (int32_t i = 0; i < m.halfEdges.count; ++i) {
        HalfEdge& e = base[i];
        e.twin = Rebase(e.twin, old, base);
        e.next = Rebase(e.next, old, base);
        e.prev = Rebase(e.prev, old, base);
    }
    for (int32_t i = 0; i < m.vertexSlots.count; ++i) m.vertexSlots[i] = Rebase(m.vertexSlots[i], old, base);
    for (int32_t i = 0; i < m.faceSlots.count; ++i) m.faceSlots[i] = Rebase(m.faceSlots[i], old, base);
}

void MoveVertexSlots(TriMap& m, int32_t capacity) {
    HalfEdge** old = MoveKeepingOld(m.vertexSlots, capacity);
    RebaseVertexReferences(m, old);
    std::free(old);
}

void MoveFaceSlots(TriMap& m, int32_t capacity) {
    HalfEdge** old = MoveKeepingOld(m.faceSlots, capacity);
    RebaseFaceReferences(m, old);
    std::free(old);
}

void MoveHalfEdges(TriMap& m, int32_t capacity) {
    HalfEdge* old = MoveKeepingOld(m.halfEdges, capacity);
    RebaseHalfEdgeReferences(m, old);
    std::free(old);
}

void AppendLink(LiveList& list) {
    Append(list.links, ListLink{-1, -1});
    LinkTail(list, list.links.count - 1);
}

}  // namespace

void InitTriMap(TriMap& m, uint32_t vertexCount, uint32_t triangleCount) {
    int32_t v = ClampCapacity(vertexCount);
    int32_t t = ClampCapacity(triangleCount);
    int32_t h = ClampCapacity(6ull * triangleCount);
    InitArray(m.positions, v);
    InitArray(m.vertexSlots, v);
    InitArray(m.halfEdges, h);
    InitArray(m.faceSlots, t);
    InitList(m.vertexList, v, &m.vertexSlots);
    InitList(m.halfEdgeList, h, &m.halfEdges);
    InitList(m.faceList, t, &m.faceSlots);
}

void DestroyTriMap(TriMap& m) {
    FreeArray(m.faceList.links);
    FreeArray(m.halfEdgeList.links);
    FreeArray(m.vertexList.links);
    FreeArray(m.faceSlots);
    FreeArray(m.halfEdges);
    FreeArray(m.vertexSlots);
    FreeArray(m.positions);
}

HalfEdge** AddVertex(TriMap& m, Vec3 position) {
    if (m.vertexSlots.capacity < m.vertexSlots.count + 1) {
        // positions and vertexSlots share count and capacity.
        Grow(m.positions);
        MoveVertexSlots(m, Doubled(m.vertexSlots));
    }
    m.positions[m.positions.count++] = position;
    m.vertexSlots[m.vertexSlots.count++] = nullptr;
    AppendLink(m.vertexList);
    return &m.vertexSlots[m.vertexSlots.count - 1];
}

HalfEdge** AddFace(TriMap& m) {
    if (m.faceSlots.capacity < m.faceSlots.count + 1) MoveFaceSlots(m, Doubled(m.faceSlots));
    m.faceSlots[m.faceSlots.count++] = nullptr;
    AppendLink(m.faceList);
    return &m.faceSlots[m.faceSlots.count - 1];
}

HalfEdge* AddHalfEdge(TriMap& m, HalfEdge** vertex, HalfEdge** face) {
    if (m.halfEdges.capacity < m.halfEdges.count + 1) MoveHalfEdges(m, Doubled(m.halfEdges));
    HalfEdge& e = m.halfEdges[m.halfEdges.count++];
    e.twin = nullptr;
    e.next = nullptr;
    e.prev = nullptr;
    e.face = face;
    e.vertex = vertex;
    AppendLink(m.halfEdgeList);
    return &e;
}

void TrimTriMap(TriMap& m) {
    ShrinkToCount(m.positions);
    if (m.vertexSlots.capacity > m.vertexSlots.count) MoveVertexSlots(m, m.vertexSlots.count);
    if (m.halfEdges.capacity > m.halfEdges.count) MoveHalfEdges(m, m.halfEdges.count);
    if (m.faceSlots.capacity > m.faceSlots.count) MoveFaceSlots(m, m.faceSlots.count);
    ShrinkToCount(m.vertexList.links);
    ShrinkToCount(m.halfEdgeList.links);
    ShrinkToCount(m.faceList.links);
}

void LinkTail(LiveList& list, int32_t index) {
    ListLink* links = list.links.storage;
    links[index] = ListLink{-1, -1};
    if (list.head != -1) {
        links[index].prev = list.tail;
        links[list.tail].next = index;
    }
    list.tail = index;
    if (list.head == -1) list.head = index;
    list.count += 1;
}

void Unlink(LiveList& list, int32_t index) {
    ListLink* links = list.links.storage;
    ListLink l = links[index];
    if (l.next != -1) links[l.next].prev = l.prev;
    if (l.prev != -1) links[l.prev].next = l.next;
    if (index == list.head) list.head = l.next;
    if (index == list.tail) list.tail = l.prev;
    links[index] = ListLink{-1, -1};
    list.count -= 1;
}

HalfEdge* FindHalfEdge(const TriMap& m, int32_t a, int32_t b) {
    HalfEdge** slotA = m.vertexSlots.storage + a;
    HalfEdge** slotB = m.vertexSlots.storage + b;
    for (int32_t i = m.halfEdgeList.head; i != -1; i = m.halfEdgeList.links[i].next) {
        HalfEdge* h = m.halfEdges.storage + i;
        if (h->vertex == slotB && h->twin->vertex == slotA) return h;
    }
    return nullptr;
}

bool IsBoundaryFace(const TriMap&, HalfEdge** face) {
    const HalfEdge* h = *face;
    return !h->twin->face || !h->next->twin->face || !h->prev->twin->face;
}
