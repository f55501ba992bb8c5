#include "platform/services/Random.h"

#include <algorithm>
#include <random>

namespace nb {
namespace {

constexpr std::uint64_t kMultiplier = 6364136223846793005ULL;
// Fixed stream: the seed alone picks the sequence.
constexpr std::uint64_t kStream = 0xda3e39cb94b95bdbULL;

}  // namespace

Random::Random() {
    std::random_device device;
    seed(device());
}

void Random::seed(std::uint32_t seedValue) {
    state_ = 0;
    inc_ = (kStream << 1u) | 1u;
    nextU32();
    state_ += seedValue;
    nextU32();
}

std::uint32_t Random::nextU32() {
    const std::uint64_t old = state_;
    state_ = old * kMultiplier + inc_;
    const auto xorshifted = static_cast<std::uint32_t>(((old >> 18u) ^ old) >> 27u);
    const auto rot = static_cast<std::uint32_t>(old >> 59u);
    return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
}

int Random::range(int minInclusive, int maxExclusive) {
    const std::uint32_t bits = nextU32();
    if (maxExclusive <= minInclusive) return minInclusive;
    const auto span = static_cast<std::uint64_t>(static_cast<std::int64_t>(maxExclusive) - minInclusive);
    // Multiply-shift keeps one draw per call; its bias is below span / 2^32, far under anything a game sees.
    const std::uint64_t offset = (static_cast<std::uint64_t>(bits) * span) >> 32u;
    return static_cast<int>(static_cast<std::int64_t>(minInclusive) + static_cast<std::int64_t>(offset));
}

float Random::value() {
    // 24 bits fit a float exactly; dividing by 2^24 - 1 makes both 0 and 1 reachable.
    return static_cast<float>(nextU32() >> 8u) * (1.0f / 16777215.0f);
}

float Random::range(float minInclusive, float maxInclusive) {
    const float t = value();
    if (minInclusive == maxInclusive) return minInclusive;
    const float v = minInclusive * (1.0f - t) + maxInclusive * t;  // exact at both ends
    return std::clamp(v, std::min(minInclusive, maxInclusive), std::max(minInclusive, maxInclusive));
}

Vec3 Random::insideUnitSphere() {
    for (;;) {
        const float x = value() * 2.0f - 1.0f;
        const float y = value() * 2.0f - 1.0f;
        const float z = value() * 2.0f - 1.0f;
        if (x * x + y * y + z * z <= 1.0f) return {x, y, z};
    }
}

Vec3 Random::onUnitSphere() {
    for (;;) {
        const Vec3 p = insideUnitSphere();
        const float len2 = glm::dot(p, p);
        if (len2 > 1e-6f) return p / std::sqrt(len2);  // too near the centre to give a stable direction
    }
}

Vec2 Random::insideUnitCircle() {
    for (;;) {
        const float x = value() * 2.0f - 1.0f;
        const float y = value() * 2.0f - 1.0f;
        if (x * x + y * y <= 1.0f) return {x, y};
    }
}

}  // namespace nb
