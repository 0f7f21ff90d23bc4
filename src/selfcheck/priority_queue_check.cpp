#include "foundation/priority_queue.h"
#include "selfcheck/self_checks.h"

namespace {

bool Holds(const PriorityQueue<int32_t>& q, uint32_t size, const int32_t* elements, const int32_t* indexOf) {
    if (q.size != size) return false;
    for (uint32_t i = 0; i < size; ++i)
        if (q.elements[i] != elements[i]) return false;
    for (uint32_t i = 0; i < 2; ++i)
        if (indexOf[i] >= 0 && q.indexOf[i] != indexOf[i]) return false;
    return true;
}

// The fixed sequence of the self-check; false at the first failing check.
// An indexOf expectation of -1 means "not checked at this step".
bool RunPriorityQueueChecks(PriorityQueue<int32_t>& q) {
    Push(q, 0, 5);
    const int32_t e1[] = {0}, i1[] = {0, -1};
    if (!Holds(q, 1, e1, i1)) return false;
    Push(q, 1, 4);  // the smaller key rises to the top
    const int32_t e2[] = {1, 0}, i2[] = {1, 0};
    if (!Holds(q, 2, e2, i2)) return false;
    SiftUp(q, 1, 3);  // element 0 at position 1 gets key 3 and rises
    const int32_t e3[] = {0, 1}, i3[] = {0, 1};
    if (!Holds(q, 2, e3, i3)) return false;
    Pop(q);  // element 0 stays just past the heap, at position 1
    const int32_t e4[] = {1}, i4[] = {1, 0};
    return Holds(q, 1, e4, i4);
}

}  // namespace

bool TestPriorityQueue() {
    PriorityQueue<int32_t> q;
    const bool ok = InitPriorityQueue(q, 7) && RunPriorityQueueChecks(q);
    FreePriorityQueue(q);
    return ok;
}
