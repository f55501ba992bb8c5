#pragma once
#include <coroutine>
#include <cstddef>
#include <exception>
#include <utility>

namespace nb {

// A timed routine: a C++20 coroutine that the engine resumes once per frame, or once a wait is over.
// Started by Behaviour::startRoutine; its first step runs at once; it ends with its object.
class Routine {
public:
    enum class Wait { None, Frame, GameTime, RealTime, Until, Child };
    struct promise_type {
        Wait wait = Wait::None;
        double until = 0;
        // waitUntil's test: the callable lives in the awaiting expression, which outlasts the wait.
        bool (*predicate)(const void* test) = nullptr;
        const void* test = nullptr;
        std::coroutine_handle<promise_type> child;
        std::exception_ptr error;
        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }
        ~promise_type() {
            if (child) child.destroy();
        }
        // Frames come from a pool of blocks kept for reuse (see RoutineFrames), so a routine started in
        // play (a move, an animation) does not allocate.
        static void* operator new(std::size_t size);
        static void operator delete(void* frame) noexcept;
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : coroutine_(h) {}
    Routine(Routine&& o) noexcept : coroutine_(std::exchange(o.coroutine_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            reset();
            coroutine_ = std::exchange(o.coroutine_, {});
        }
        return *this;
    }
    ~Routine() { reset(); }
    void reset() {
        if (coroutine_) coroutine_.destroy();
        coroutine_ = {};
    }
    bool valid() const { return bool(coroutine_); }
    bool done() const { return !coroutine_ || coroutine_.done(); }
    Handle release() { return std::exchange(coroutine_, {}); }
    Handle handle() const { return coroutine_; }

    // Awaiting a routine inside another runs the inner one (its first step at once) to its end.
    bool await_ready() const noexcept { return false; }
    bool await_suspend(Handle parent);
    void await_resume() const noexcept {}

private:
    Handle coroutine_;
};

// The pool routine frames come from: blocks in size classes, never given back while the thread runs.
// reserve() fills each small class up front (the engine does it when it starts), so that the first
// routine of a kind started in play finds its block.
struct RoutineFrames {
    static void reserve(int blocksPerClass);
    static size_t freeBlocks();  // for tests
};

// Steps a routine once (its innermost child first). Returns true when it has finished. Rethrows an
// error raised inside it.
bool stepRoutine(Routine::Handle h);
// Whether a suspended routine's wait is over (now and realNow in seconds).
bool routineReady(Routine::Handle h, double now, double realNow);

struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept { h.promise().wait = Routine::Wait::Frame; }
    void await_resume() const noexcept {}
};
struct WaitSeconds {
    double seconds;
    bool realTime;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};
template <class F>
struct WaitUntil {
    F predicate;
    bool await_ready() const { return predicate(); }
    void await_suspend(Routine::Handle h) const {
        h.promise().wait = Routine::Wait::Until;
        h.promise().predicate = [](const void* test) { return (*static_cast<const F*>(test))(); };
        h.promise().test = &predicate;
    }
    void await_resume() const noexcept {}
};

inline NextFrame nextFrame() { return {}; }
inline WaitSeconds seconds(double s) { return {s, false}; }     // game time: follows the time scale
inline WaitSeconds realSeconds(double s) { return {s, true}; }  // real time
template <class F>
WaitUntil<F> waitUntil(F p) {
    return {std::move(p)};
}

}  // namespace nb
