#pragma once
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace nb {

class Object;

// Every scene object and component owns one slot; a handle remembers the slot and its generation, so a
// handle to something destroyed reads empty without touching freed memory.
class SlotTable {
public:
    struct Slot {
        Object* object = nullptr;
        uint32_t generation = 1;
    };
    static SlotTable& instance();
    uint32_t acquire(Object* object);
    void release(uint32_t index);
    Object* lookup(uint32_t index, uint32_t generation) const {
        const Slot& s = slots_[index];
        return s.generation == generation ? s.object : nullptr;
    }
    uint32_t generation(uint32_t index) const { return slots_[index].generation; }
    size_t liveCount() const;
    // Room for every slot in the free list, made when a slot is added, so that releasing one (in a
    // destructor) never allocates: under memory pressure that would turn a bad_alloc into an abort.
    bool releaseNeverAllocates() const;
    // While set, new slots are added at the end and freed ones wait. Templates built late (when first
    // used) take slots this way, so the scene's objects get the same slots, in the same order, as when
    // every template was built at start-up (contacts are reported in slot order).
    void setAppendOnly(bool on) { appendOnly_ = on; }
    bool appendOnly() const { return appendOnly_; }

private:
    SlotTable();
    ~SlotTable();
    struct Storage;  // the slot and free lists (Handle.cpp); slots_ is the first one's data
    Storage* storage_;
    Slot* slots_ = nullptr;
    bool appendOnly_ = false;
};

// Base of everything a handle can point to.
class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    uint32_t slot() const { return slot_; }
    uint32_t generation() const { return generation_; }

private:
    uint32_t slot_;
    uint32_t generation_;
};

[[noreturn]] void throwEmptyHandle(const char* what);

// A weak reference. Empty when never set or when its target has been destroyed.
template <class T>
class Handle {
public:
    Handle() = default;
    Handle(std::nullptr_t) {}
    Handle(T* target) {  // NOLINT: implicit on purpose, handles stand in for pointers
        if (target) {
            slot_ = static_cast<const Object*>(target)->slot();
            generation_ = static_cast<const Object*>(target)->generation();
        }
    }
    template <class U>
    requires std::is_convertible_v<U*, T*> Handle(const Handle<U>& other) : Handle(other.get()) {}

    T* get() const {
        if (slot_ == 0) return nullptr;
        return static_cast<T*>(SlotTable::instance().lookup(slot_, generation_));
    }
    explicit operator bool() const { return get() != nullptr; }
    T* operator->() const { return &deref(); }
    T& operator*() const { return deref(); }
    T& deref() const {
        T* p = get();
        if (!p) throwEmptyHandle("reference is not set or its object was destroyed");
        return *p;
    }
    void reset() { slot_ = generation_ = 0; }
    bool operator==(const Handle& o) const { return get() == o.get(); }
    bool operator==(const T* p) const { return get() == p; }
    uint32_t rawSlot() const { return slot_; }

private:
    uint32_t slot_ = 0;
    uint32_t generation_ = 0;
};

}  // namespace nb
