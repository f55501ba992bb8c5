/*
 * Simulates particles on the CPU and translates their ranges between content and memory. play()
 * arms the emission clock, and simulate() then moves the live particles and advances that clock
 * through delay, bursts and rate. Births from the clock and from a direct emit() both end in
 * spawn(), which enforces the particle cap. Playing and emitting are separate states: a system
 * that has finished emitting goes on playing until its last particle dies.
 */
#include "platform/render/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Engine.h"
#include "platform/core/FieldCodec.h"
#include "platform/render/Renderer.h"

namespace nb {

template <>
struct FieldCodec<FloatRange> {
    static std::string describe() { return "a number or {\"min\", \"max\"}"; }
    static void read(FloatRange& v, const Json& j, LoadContext& ctx);
    static void clone(FloatRange& d, const FloatRange& s, CloneContext&) { d = s; }
    static Json write(const FloatRange& v) {
        // Equal ends collapse to a bare number, so a range read from 5 is written back as 5.
        return v.min == v.max ? Json(v.min) : Json{{"min", v.min}, {"max", v.max}};
    }
};

template <>
struct FieldCodec<ColorRange> {
    static std::string describe() { return "a colour or {\"min\", \"max\"}"; }
    static void read(ColorRange& v, const Json& j, LoadContext& ctx);
    static void clone(ColorRange& d, const ColorRange& s, CloneContext&) { d = s; }
    // Keeps the two-key form even when both colours are equal; read() accepts it as well.
    static Json write(const ColorRange& v) {
        return Json{{"min", FieldCodec<Color>::write(v.min)}, {"max", FieldCodec<Color>::write(v.max)}};
    }
};

NB_DEFINE_FIELD_TYPE(FloatRange)
NB_DEFINE_FIELD_TYPE(ColorRange)

NB_DEFINE_COMPONENT(ParticleSystem)

void ParticleBurst::reflect(TypeBuilder<ParticleBurst>& t) {
    t.field("time", &ParticleBurst::time).field("count", &ParticleBurst::count).range(0, ParticleSystem::kMaxParticles);
}

// A bare number sets both ends: 5 becomes min 5 and max 5. The object form needs both keys, which
// are checked before they are indexed below.
void FieldCodec<FloatRange>::read(FloatRange& v, const Json& j, LoadContext& ctx) {
    if (j.is_number()) {
        v = FloatRange(j.get<float>());
        return;
    }
    if (!j.is_object() || !j.contains("min") || !j.contains("max"))
        ctx.fail("expected a number or {\"min\": a, \"max\": b}, found " + jsonTypeName(j));
    // Extra keys are refused, so a misspelt one is reported instead of silently ignored.
    for (auto it = j.begin(); it != j.end(); ++it) {
        LoadScope s(ctx, it.key());
        if (it.key() != "min" && it.key() != "max") ctx.fail("unknown field \"" + it.key() + "\" of a range");
        if (!it.value().is_number()) ctx.fail("expected a number, found " + jsonTypeName(it.value()));
    }
    v = FloatRange(j["min"].get<float>(), j["max"].get<float>());
}

// Anything but an object goes to the colour codec, which decides whether it is valid; an object is
// taken as a min/max pair.
void FieldCodec<ColorRange>::read(ColorRange& v, const Json& j, LoadContext& ctx) {
    if (!j.is_object()) {
        Color c;
        FieldCodec<Color>::read(c, j, ctx);
        v = ColorRange(c);
        return;
    }
    if (!j.contains("min") || !j.contains("max")) ctx.fail("expected a colour or {\"min\": colour, \"max\": colour}");
    for (auto it = j.begin(); it != j.end(); ++it)
        if (it.key() != "min" && it.key() != "max") {
            LoadScope s(ctx, it.key());
            ctx.fail("unknown field \"" + it.key() + "\" of a colour range");
        }
    {
        // The block closes the scope of min before the one for max opens.
        LoadScope s(ctx, "min");
        FieldCodec<Color>::read(v.min, j["min"], ctx);
    }
    LoadScope s(ctx, "max");
    FieldCodec<Color>::read(v.max, j["max"], ctx);
}

void ParticleSystem::reflect(TypeBuilder<ParticleSystem>& t) {
    t.field("duration", &ParticleSystem::duration)
        .field("loop", &ParticleSystem::loop)
        .field("playOnAwake", &ParticleSystem::playOnAwake)
        .field("startDelay", &ParticleSystem::startDelay)
        .field("startLifetime", &ParticleSystem::startLifetime)
        .field("startSpeed", &ParticleSystem::startSpeed)
        .field("startSize", &ParticleSystem::startSize)
        .field("startRotation", &ParticleSystem::startRotation)
        .field("angularVelocity", &ParticleSystem::angularVelocity)
        .field("startColor", &ParticleSystem::startColor)
        .field("gravityModifier", &ParticleSystem::gravityModifier)
        .field("drag", &ParticleSystem::drag)
        .field("maxParticles", &ParticleSystem::maxParticles)
        .range(0, kMaxParticles)
        .field("rateOverTime", &ParticleSystem::rateOverTime)
        .range(0, kMaxParticles)
        .field("bursts", &ParticleSystem::bursts)
        .field("shape", &ParticleSystem::shape)
        .field("radius", &ParticleSystem::radius)
        .field("angle", &ParticleSystem::angle)
        .field("boxSize", &ParticleSystem::boxSize)
        .field("useColorOverLifetime", &ParticleSystem::useColorOverLifetime)
        .field("colorOverLifetime", &ParticleSystem::colorOverLifetime)
        .field("useSizeOverLifetime", &ParticleSystem::useSizeOverLifetime)
        .field("sizeOverLifetime", &ParticleSystem::sizeOverLifetime)
        .field("material", &ParticleSystem::material)
        .field("seed", &ParticleSystem::seed)
        .method("play", &ParticleSystem::play)
        .method("stop", &ParticleSystem::stopEmitting)
        .method("clear", &ParticleSystem::clear);
}

// A non-zero seed draws from the system's own generator, so other users of the engine's generator
// cannot disturb its sequence. With seed 0 the local one is only the fallback when the engine has
// none.
Random& ParticleSystem::rng() {
    if (seed == 0)
        if (Random* r = gameObject().engine().services().random) return *r;
    return localRng_;
}

// Runs once, from whichever entry point comes first, since emit() or simulate() may be called
// before awake(). Changing the seed afterwards does not reseed the local generator.
void ParticleSystem::prepare() {
    if (prepared_) return;
    prepared_ = true;
    if (seed != 0) localRng_.seed(seed);
    particles_.reserve(size_t(std::max(0, maxParticles)));
}

void ParticleSystem::awake() { prepare(); }

void ParticleSystem::onEnable() {
    if (Renderer* r = gameObject().engine().services().renderer) r->add(*this);
    if (playOnAwake) play();
}

// Live particles are dropped too, so enabling the object again starts from an empty system.
void ParticleSystem::onDisable() {
    if (renderer_) renderer_->remove(*this);
    stop(true);
}

void ParticleSystem::play() {
    prepare();
    // Content may list keys and bursts in any order; the simulation walks them in time order.
    colorOverLifetime.sortKeys();
    sizeOverLifetime.sortKeys();
    std::sort(bursts.begin(), bursts.end(), [](auto& a, auto& b) { return a.time < b.time; });
    particles_.reserve(size_t(std::max(0, maxParticles)));  // maxParticles may have changed since awake
    // A system still emitting keeps its clock. One that was stopped or has finished its cycle
    // starts over from time zero, keeping any particles still in flight.
    if (playing_ && emitting_) return;
    playing_ = emitting_ = true;
    ++playCount_;
    time_ = 0.f;
    emitCarry_ = 0.f;
    burstCursor_ = 0;
    delayLeft_ = startDelay;
}

// Without clearing, the remaining particles still age and move in simulate(), and isAlive() stays
// true until they are gone.
void ParticleSystem::stop(bool clearToo) {
    playing_ = emitting_ = false;
    if (clearToo) clear();
}

void ParticleSystem::clear() { particles_.clear(); }

void ParticleSystem::emit(int n) {
    prepare();
    for (int i = 0; i < n; ++i) spawn();
}

void ParticleSystem::spawn() {
    // At the cap a birth is skipped, not queued. A negative maxParticles counts as zero; converted
    // directly to size_t it would become a huge limit.
    if (particles_.size() >= size_t(std::max(0, maxParticles))) return;
    Random& r = rng();
    Vec3 pos{0.f}, dir{0.f, 1.f, 0.f};
    switch (shape) {
        case ParticleShape::Sphere: {
            pos = r.insideUnitSphere() * radius;
            const float l = glm::length(pos);
            // A point almost at the centre has no usable outward direction, so a random one avoids
            // dividing by zero.
            dir = l > 1e-6f ? pos / l : r.onUnitSphere();
            break;
        }
        case ParticleShape::Cone: {
            // One disc point gives both the start and the tilt: the centre flies straight up, the
            // rim leans by the full angle. At 45 degrees the spread is 1, so a rim point (1, 0)
            // heads along (1, 1, 0). The clamp to 89 keeps the tangent finite.
            const Vec2 d = r.insideUnitCircle();
            pos = Vec3(d.x, 0.f, d.y) * radius;
            const float spread = std::tan(glm::radians(std::clamp(angle, 0.f, 89.f)));
            dir = glm::normalize(Vec3(d.x * spread, 1.f, d.y * spread));
            break;
        }
        case ParticleShape::Box:
            pos = Vec3(r.range(-0.5f, 0.5f), r.range(-0.5f, 0.5f), r.range(-0.5f, 0.5f)) * boxSize;
            break;
    }
    const Transform& t = transform();
    Particle p;
    p.position = t.transformPoint(pos);
    p.velocity = t.transformDirection(dir) * r.range(startSpeed.min, startSpeed.max);
    const float k = r.value();
    p.color = Color::lerp(startColor.min, startColor.max, k);
    p.size = r.range(startSize.min, startSize.max);
    p.rotation = r.range(startRotation.min, startRotation.max);
    p.angularVelocity = r.range(angularVelocity.min, angularVelocity.max);
    p.age = 0.f;
    // The floor keeps age / lifetime defined in currentColor() and currentSize().
    p.lifetime = std::max(1e-3f, r.range(startLifetime.min, startLifetime.max));
    particles_.push_back(p);
}

void ParticleSystem::simulate(float dt) {
    prepare();
    if (dt < 0.f) dt = 0.f;
    // Existing particles first, so the ones born this step start where they were emitted.
    const Vec3 gravity{0.f, -9.81f * gravityModifier, 0.f};
    // Drag 2 over a step of 0.1 keeps 0.8 of the velocity. The floor at zero makes a long step
    // halt the particle instead of reversing it.
    const float keep = drag > 0.f ? std::max(0.f, 1.f - drag * dt) : 1.f;
    for (size_t i = 0; i < particles_.size();) {
        Particle& p = particles_[i];
        p.age += dt;
        if (p.age >= p.lifetime) {
            // The last particle fills the gap, so removal is cheap but order is not kept. The
            // index stays put because the particle moved in has not been stepped yet.
            p = particles_.back();
            particles_.pop_back();
            continue;
        }
        p.velocity = (p.velocity + gravity * dt) * keep;
        p.position += p.velocity * dt;
        p.rotation += p.angularVelocity * dt;
        ++i;
    }

    if (emitting_) {
        float left = dt;
        // The delay uses up part of the step: 0.3 left of a 0.5 step leaves 0.2 for emission.
        if (delayLeft_ > 0.f) {
            const float d = std::min(delayLeft_, left);
            delayLeft_ -= d;
            left -= d;
        }
        // Walk through cycle ends so a long step still fires every burst once per cycle.
        const float dur = std::max(duration, 1e-3f);
        while (emitting_ && left > 0.f && delayLeft_ <= 0.f) {
            // Stops at the cycle end: with duration 1, time 0.9 and 0.3 left, this pass takes 0.1
            // and a looping system spends the other 0.2 in the next cycle.
            const float step = std::min(left, dur - time_);
            time_ += step;
            left -= step;
            while (burstCursor_ < bursts.size() && bursts[burstCursor_].time <= time_)
                emit(bursts[burstCursor_++].count);
            // Fractions carry over between steps: rate 10 over 0.25 s gives 2.5, so 2 are born and
            // 0.5 is kept, and the next such step gives 3. Without the carry, a low rate with
            // short steps would emit nothing.
            emitCarry_ += rateOverTime * step;
            const int n = int(emitCarry_);
            emitCarry_ -= float(n);
            emit(n);
            if (time_ >= dur) {
                if (loop) {
                    time_ = 0.f;
                    burstCursor_ = 0;
                } else {
                    emitting_ = false;
                }
            }
        }
    }
    // Checked after emission, so a final burst born in this step keeps the system playing.
    if (playing_ && !emitting_ && particles_.empty()) playing_ = false;
}

// simulate() removes a particle once its age reaches its lifetime, so the gradient is sampled
// below 1 for live ones. Channels multiply: white leaves the start colour as it is.
Color ParticleSystem::currentColor(const Particle& p) const {
    if (!useColorOverLifetime) return p.color;
    const Color g = colorOverLifetime.evaluate(p.age / p.lifetime);
    return Color{p.color.r * g.r, p.color.g * g.g, p.color.b * g.b, p.color.a * g.a};
}

// An empty curve counts as switched off, leaving the start size.
float ParticleSystem::currentSize(const Particle& p) const {
    if (!useSizeOverLifetime || sizeOverLifetime.empty()) return p.size;
    return p.size * sizeOverLifetime.evaluate(p.age / p.lifetime);
}

}  // namespace nb
