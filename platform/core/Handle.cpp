/*
 * Hands out slots in one shared table, so that a handle can tell whether its object still exists.
 * An Object takes a slot when constructed and returns it when destroyed; the generation raised in
 * between separates the next occupant from handles to the last.
 */
#include "platform/core/Handle.h"

#include <vector>

#include "platform/core/ContentError.h"

namespace nb {

struct SlotTable::Storage {
    std::vector<Slot> slots;
    std::vector<uint32_t> free;
};

SlotTable::SlotTable() : storage_(new Storage) {
    storage_->slots.reserve(4096);
    storage_->slots.push_back({});  // slot 0 is the null handle
    storage_->free.reserve(storage_->slots.capacity());
    slots_ = storage_->slots.data();
}

SlotTable::~SlotTable() { delete storage_; }

SlotTable& SlotTable::instance() {
    static SlotTable table;
    return table;
}

// With 10 slots of which 3 are free, 6 are live: slot 0 does not count.
size_t SlotTable::liveCount() const { return storage_->slots.size() - 1 - storage_->free.size(); }

bool SlotTable::releaseNeverAllocates() const { return storage_->free.capacity() >= storage_->slots.size(); }

uint32_t SlotTable::acquire(Object* object) {
    auto& slots = storage_->slots;
    auto& free = storage_->free;
    uint32_t index;
    if (!free.empty() && !appendOnly_) {
        index = free.back();
        free.pop_back();
    } else {
        index = static_cast<uint32_t>(slots.size());
        slots.push_back({});
        // Adding a slot may move the storage, so the cached pointer is taken again.
        slots_ = slots.data();
        if (free.capacity() < slots.size()) free.reserve(slots.capacity());
    }
    slots_[index].object = object;
    return index;
}

void SlotTable::release(uint32_t index) {
    Slot& s = slots_[index];
    s.object = nullptr;
    ++s.generation;  // every handle to the old occupant now reads empty
    // The counter skips 0 when it wraps, the generation an empty handle carries.
    if (s.generation == 0) s.generation = 1;
    storage_->free.push_back(index);  // never grows: room was made in acquire
}

Object::Object() {
    SlotTable& t = SlotTable::instance();
    slot_ = t.acquire(this);
    generation_ = t.generation(slot_);
}

Object::~Object() { SlotTable::instance().release(slot_); }

void throwEmptyHandle(const char* what) { throw ContentError(what); }

}  // namespace nb
