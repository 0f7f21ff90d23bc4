#include "foundation/cell_grid.h"

#include <cstdlib>

namespace {

void MarkOccupied(CellTable& table, GridCell c) {
    const uint32_t bit = CellOccupiedBit(table, c);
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

void Grow(CellTable& table) {
    CellSlot* old = table.slots;
    const uint32_t oldCount = table.slotMask + 1;
    std::free(table.occupied);
    Allocate(table, 2 * oldCount);
    for (uint32_t i = 0; i < oldCount; ++i) {
        if (old[i].head < 0) continue;
        LocateCell(table, old[i].cell) = old[i];
        MarkOccupied(table, old[i].cell);
    }
    std::free(old);
}

}  // namespace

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

int32_t PushEntry(CellTable& table, GridCell cell, int32_t entry) {
    CellSlot* slot = &LocateCell(table, cell);
    if (slot->head == -1) {
        // A new cell: keep the table at most half full.
        if (2 * (table.cellCount + 1) > table.slotMask + 1 && table.slotMask < 0x7FFFFFFFu) {
            Grow(table);
            slot = &LocateCell(table, cell);
        }
        slot->cell = cell;
        MarkOccupied(table, cell);
        table.cellCount += 1;
    }
    const int32_t displaced = slot->head;
    slot->head = entry;
    return displaced;
}
