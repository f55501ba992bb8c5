#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/anim/AnimationCurve.h"
#include "platform/anim/Gradient.h"
#include "platform/core/Component.h"
#include "platform/core/ReflectFwd.h"
#include "platform/math/Math.h"
#include "platform/render/Material.h"
#include "platform/services/Random.h"

namespace nb {

class Renderer;

// A value drawn uniformly between min and max. Content writes a number or {"min": a, "max": b}.
struct FloatRange {
    float min = 0.f;
    float max = 0.f;
    FloatRange() = default;
    FloatRange(float v) : min(v), max(v) {}  // NOLINT: a constant is a range too
    FloatRange(float lo, float hi) : min(lo), max(hi) {}
};

// A colour drawn between two (each channel blended by one draw). Content writes a colour or {"min", "max"}.
struct ColorRange {
    Color min;
    Color max;
    ColorRange() = default;
    ColorRange(Color c) : min(c), max(c) {}  // NOLINT
    ColorRange(Color a, Color b) : min(a), max(b) {}
};

struct ParticleBurst {
    NB_STRUCT(ParticleBurst)
    float time = 0.f;  // seconds into each cycle of the system
    int count = 10;
};

// Where particles start and which way they fly: Sphere (outwards from the centre), Cone (along the
// object's +Y from a disc of `radius`, spreading up to `angle` degrees), Box (along +Y from a box of
// `boxSize`). Local to the object; the particles then live in world space.
enum class ParticleShape { Sphere, Cone, Box };

// CPU-simulated particles drawn as camera-facing quads in one batch: confetti, puffs, sparks. The
// renderer steps it each frame (also with the null backend). Storage is reserved up front
// (maxParticles), so playing allocates nothing.
class ParticleSystem : public Component {
    NB_COMPONENT(ParticleSystem)
public:
    // main
    float duration = 1.f;
    bool loop = true;
    bool playOnAwake = true;
    float startDelay = 0.f;
    FloatRange startLifetime{1.f};
    FloatRange startSpeed{5.f};
    FloatRange startSize{0.2f};
    FloatRange startRotation{0.f};    // degrees about the view axis
    FloatRange angularVelocity{0.f};  // degrees per second
    ColorRange startColor;
    float gravityModifier = 0.f;  // times 9.81 m/s² downwards
    float drag = 0.f;             // fraction of speed lost per second
    // Content may ask for at most this many: the buffer is reserved up front.
    static constexpr int kMaxParticles = 100000;
    int maxParticles = 200;
    // emission
    float rateOverTime = 10.f;
    std::vector<ParticleBurst> bursts;
    // shape
    ParticleShape shape = ParticleShape::Cone;
    float radius = 0.5f;
    float angle = 25.f;
    Vec3 boxSize{1.f};
    // over lifetime
    bool useColorOverLifetime = false;
    Gradient colorOverLifetime;
    bool useSizeOverLifetime = false;
    AnimationCurve sizeOverLifetime;  // multiplies the start size, over normalised age 0..1
    // drawing
    std::shared_ptr<Material> material;  // optional: colour and texture (e.g. builtin:particle); else plain squares
    uint32_t seed = 0;                   // 0: the engine's random generator (or a fixed local one)

    void play();
    // Stops emitting; with clear, also removes the live particles.
    void stop(bool clear = false);
    void stopEmitting() { stop(false); }
    void clear();
    // Emits n particles now (even when stopped).
    void emit(int n);
    bool isPlaying() const { return playing_; }
    bool isEmitting() const { return emitting_; }
    bool isAlive() const { return playing_ || !particles_.empty(); }
    // How many times play() started it (a call while it already plays does not count).
    uint32_t playCount() const { return playCount_; }
    size_t particleCount() const { return particles_.size(); }
    float time() const { return time_; }

    // Steps the simulation (the renderer calls it each frame with the frame's delta time).
    void simulate(float dt);

    struct Particle {
        Vec3 position;
        Vec3 velocity;
        Color color;
        float size;
        float rotation;  // degrees
        float angularVelocity;
        float age;
        float lifetime;
    };
    const std::vector<Particle>& particles() const { return particles_; }
    // The colour and size a particle is drawn with now.
    Color currentColor(const Particle& p) const;
    float currentSize(const Particle& p) const;

    void awake() override;
    void onEnable() override;
    void onDisable() override;

private:
    friend class Renderer;
    Random& rng();
    void spawn();
    void prepare();

    Renderer* renderer_ = nullptr;
    int slot_ = -1;
    std::vector<Particle> particles_;
    Random localRng_{0x9e3779b9u};
    bool prepared_ = false;
    bool playing_ = false;
    uint32_t playCount_ = 0;
    bool emitting_ = false;
    float time_ = 0.f;  // within the current cycle
    float delayLeft_ = 0.f;
    float emitCarry_ = 0.f;
    size_t burstCursor_ = 0;  // the next burst of this cycle (bursts are sorted by time)
};

template <>
struct EnumNames<ParticleShape> {
    static constexpr std::array<std::string_view, 3> names{"Sphere", "Cone", "Box"};
};

}  // namespace nb

NB_DECLARE_FIELD_TYPE(nb::FloatRange)
NB_DECLARE_FIELD_TYPE(nb::ColorRange)
