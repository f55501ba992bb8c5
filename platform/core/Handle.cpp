#include "platform/core/Handle.h"

namespace nb {

SlotTable::SlotTable() {
    slots_.reserve(4096);
    slots_.push_back({});  // slot 0 is the null handle
    free_.reserve(slots_.capacity());
}

SlotTable& SlotTable::instance() {
    static SlotTable table;
    return table;
}

uint32_t SlotTable::acquire(Object* object) {
    uint32_t index;
    if (!free_.empty() && !appendOnly_) {
        index = free_.back();
        free_.pop_back();
    } else {
        index = static_cast<uint32_t>(slots_.size());
        slots_.push_back({});
        if (free_.capacity() < slots_.size()) free_.reserve(slots_.capacity());
    }
    slots_[index].object = object;
    return index;
}

void SlotTable::release(uint32_t index) {
    Slot& s = slots_[index];
    s.object = nullptr;
    ++s.generation;  // every handle to the old occupant now reads empty
    if (s.generation == 0) s.generation = 1;
    free_.push_back(index);  // never grows: room was made in acquire
}

Object::Object() {
    SlotTable& t = SlotTable::instance();
    slot_ = t.acquire(this);
    generation_ = t.generation(slot_);
}

Object::~Object() { SlotTable::instance().release(slot_); }

void throwEmptyHandle(const char* what) { throw ContentError(what); }

}  // namespace nb
