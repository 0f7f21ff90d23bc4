#include "foundation/cell_grid.h"

#include <cstdlib>

namespace {

// The cell hash mixed so that the low bits, which pick a slot or a bit,
// depend on all of it.
uint32_t SlotHash(GridCell c) {
    uint32_t h = CellHashBits(c.x, c.y, c.z);
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    return h;
}

uint32_t OccupiedBit(const CellTable& table, GridCell c) {
    uint32_t h = CellHashBits(c.x, c.y, c.z);
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    return h & table.occupiedMask;
}

bool MayBeOccupied(const CellTable& table, GridCell c) {
    const uint32_t bit = OccupiedBit(table, c);
    return (table.occupied[bit >> 6] >> (bit & 63)) & 1u;
}

void MarkOccupied(CellTable& table, GridCell c) {
    const uint32_t bit = OccupiedBit(table, c);
    table.occupied[bit >> 6] |= uint64_t{1} << (bit & 63);
}

// Empty slots and bits for slotCount slots (a power of two); the bit array
// has about four bits per slot.
void Allocate(CellTable& table, uint32_t slotCount) {
    table.slots = static_cast<CellSlot*>(std::malloc(sizeof(CellSlot) * slotCount));
    for (uint32_t i = 0; i < slotCount; ++i) table.slots[i].head = -1;
    table.slotMask = slotCount - 1;
    uint32_t bits = 1024;
    while (bits < (1u << 27) && bits / 4 < slotCount) bits *= 2;
    table.occupied = static_cast<uint64_t*>(std::calloc(bits / 64, sizeof(uint64_t)));
    table.occupiedMask = bits - 1;
}

// The slot holding the cell, or the free slot where it would go.
CellSlot& Locate(const CellTable& table, GridCell c) {
    uint32_t i = SlotHash(c) & table.slotMask;
    while (table.slots[i].head != -1 && !SameCell(table.slots[i].cell, c)) i = (i + 1) & table.slotMask;
    return table.slots[i];
}

void Grow(CellTable& table) {
    CellSlot* old = table.slots;
    const uint32_t oldCount = table.slotMask + 1;
    std::free(table.occupied);
    Allocate(table, 2 * oldCount);
    for (uint32_t i = 0; i < oldCount; ++i) {
        if (old[i].head < 0) continue;
        Locate(table, old[i].cell) = old[i];
        MarkOccupied(table, old[i].cell);
    }
    std::free(old);
}

}  // namespace

uint32_t CandidateCells(Vec3 p, GridCell cells[8]) {
    const double f = 1.0 / kCellSize, r = kWeldTolerance;
    const uint32_t lo[3] = {CellIndex((p.x - r) * f), CellIndex((p.y - r) * f), CellIndex((p.z - r) * f)};
    const uint32_t hi[3] = {CellIndex((p.x + r) * f), CellIndex((p.y + r) * f), CellIndex((p.z + r) * f)};
    uint32_t count = 0;
    for (int i = 0; i < 8; ++i) {
        const GridCell c = {(i & 4) ? hi[0] : lo[0], (i & 2) ? hi[1] : lo[1], (i & 1) ? hi[2] : lo[2]};
        bool seen = false;
        for (uint32_t j = 0; j < count && !seen; ++j) seen = SameCell(cells[j], c);
        if (!seen) cells[count++] = c;
    }
    return count;
}

void InitCellTable(CellTable& table, uint32_t expectedCells) {
    uint32_t slotCount = 16;
    while (slotCount < 0x80000000u && slotCount / 2 < expectedCells) slotCount *= 2;
    Allocate(table, slotCount);
    table.cellCount = 0;
}

void FreeCellTable(CellTable& table) {
    std::free(table.slots);
    std::free(table.occupied);
    table.slots = nullptr;
    table.occupied = nullptr;
    table.slotMask = table.occupiedMask = table.cellCount = 0;
}

int32_t CellHead(const CellTable& table, GridCell cell) {
    if (!MayBeOccupied(table, cell)) return -1;
    return Locate(table, cell).head;
}

int32_t PushEntry(CellTable& table, GridCell cell, int32_t entry) {
    CellSlot* slot = &Locate(table, cell);
    if (slot->head == -1) {
        // A new cell: keep the table at most half full.
        if (2 * (table.cellCount + 1) > table.slotMask + 1 && table.slotMask < 0x7FFFFFFFu) {
            Grow(table);
            slot = &Locate(table, cell);
        }
        slot->cell = cell;
        MarkOccupied(table, cell);
        table.cellCount += 1;
    }
    const int32_t displaced = slot->head;
    slot->head = entry;
    return displaced;
}
