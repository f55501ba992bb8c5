#pragma once
// The sole owner of one heap object, deleted with it: what std::unique_ptr does, for the engine's core
// headers (objects own their components, the engine its objects). <memory> costs every unit that
// includes those headers some 28,000 lines; this costs none.
#include <cstddef>
#include <type_traits>

namespace nb {

template <class T>
class Owned {
public:
    Owned() = default;
    explicit Owned(T* p) : p_(p) {}
    Owned(std::nullptr_t) {}  // NOLINT: implicit on purpose, as a null pointer
    template <class U>
    requires std::is_convertible_v<U*, T*> Owned(Owned<U>&& o)
    noexcept : p_(o.release()) {}
    Owned(Owned&& o) noexcept : p_(o.release()) {}
    Owned& operator=(Owned&& o) noexcept {
        if (this != &o) reset(o.release());
        return *this;
    }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    ~Owned() {
        // Deleting an incomplete type would skip its destructor: sizeof makes that a compile error.
        [[maybe_unused]] constexpr std::size_t complete = sizeof(T);
        delete p_;
    }

    T* get() const { return p_; }
    T* operator->() const { return p_; }
    T& operator*() const { return *p_; }
    explicit operator bool() const { return p_ != nullptr; }
    T* release() {
        T* p = p_;
        p_ = nullptr;
        return p;
    }
    void reset(T* p = nullptr) {
        T* old = p_;
        p_ = p;
        delete old;
    }

private:
    T* p_ = nullptr;
};

template <class T, class... A>
Owned<T> makeOwned(A&&... args) {
    return Owned<T>(new T(static_cast<A&&>(args)...));
}

}  // namespace nb
