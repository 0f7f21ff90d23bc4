#include "foundation/cell_grid.h"

#include "foundation/allocation.h"

namespace {

// Bounds of the occupancy bits (about four per slot) and the fewest slots.
constexpr uint32_t kMinOccupiedBits = 1024;
constexpr uint32_t kMaxOccupiedBits = 1u << 27;
constexpr uint32_t kMinCellSlots = 16;
// The slot count stays a power of two an uint32 holds.
constexpr uint32_t kMaxCellSlots = 0x80000000u;

void MarkOccupied(CellTable& table, GridCell c) {
    const uint32_t bit = CellOccupiedBit(table, c);
    table.occupied[bit >> 6] |= uint64_t{1} << (bit & 63);
}

// Empty slots and bits for slotCount slots (a power of two); the bit array
// has about four bits per slot. False (table unchanged) when the heap refuses.
bool Allocate(CellTable& table, uint32_t slotCount) {
    uint32_t bits = kMinOccupiedBits;
    while (bits < kMaxOccupiedBits && bits / 4 < slotCount) bits *= 2;
    CellSlot* slots = AllocArray<CellSlot>(slotCount);
    uint64_t* occupied = AllocZeroedArray<uint64_t>(bits / 64);
    if (slots == nullptr || occupied == nullptr) {
        FreeBlock(slots);
        FreeBlock(occupied);
        return false;
    }
    for (uint32_t i = 0; i < slotCount; ++i) slots[i].head = -1;
    table.slots = slots;
    table.slotMask = slotCount - 1;
    table.occupied = occupied;
    table.occupiedMask = bits - 1;
    return true;
}

// Doubles the slots; false, with the table as it was, when the heap refuses.
bool Grow(CellTable& table) {
    CellSlot* old = table.slots;
    uint64_t* oldOccupied = table.occupied;
    const uint32_t oldCount = table.slotMask + 1;
    if (!Allocate(table, 2 * oldCount)) return false;
    for (uint32_t i = 0; i < oldCount; ++i) {
        if (old[i].head < 0) continue;
        LocateCell(table, old[i].cell) = old[i];
        MarkOccupied(table, old[i].cell);
    }
    FreeBlock(old);
    FreeBlock(oldOccupied);
    return true;
}

}  // namespace

bool InitCellTable(CellTable& table, uint32_t expectedCells) {
    uint32_t slotCount = kMinCellSlots;
    while (slotCount < kMaxCellSlots && slotCount / 2 < expectedCells) slotCount *= 2;
    table.cellCount = 0;
    if (Allocate(table, slotCount)) return true;
    table.slots = nullptr;
    table.occupied = nullptr;
    table.slotMask = table.occupiedMask = 0;
    return false;
}

void FreeCellTable(CellTable& table) {
    FreeBlock(table.slots);
    FreeBlock(table.occupied);
    table.slots = nullptr;
    table.occupied = nullptr;
    table.slotMask = table.occupiedMask = table.cellCount = 0;
}

bool PushEntry(CellTable& table, GridCell cell, int32_t entry, int32_t* displaced) {
    CellSlot* slot = &LocateCell(table, cell);
    if (slot->head == -1) {
        // A new cell: keep the table at most half full.
        if (2 * (table.cellCount + 1) > table.slotMask + 1 && table.slotMask < kMaxCellSlots - 1) {
            if (!Grow(table)) return false;
            slot = &LocateCell(table, cell);
        }
        slot->cell = cell;
        MarkOccupied(table, cell);
        table.cellCount += 1;
    }
    *displaced = slot->head;
    slot->head = entry;
    return true;
}
