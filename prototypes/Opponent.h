#pragma once
#include <string_view>

#include "platform/core/Behaviour.h"
#include "platform/core/ReflectFwd.h"

namespace nb {

// A figure set against the player. Bumping into the player (tag "Player") frees the player's body of
// every constraint but its Z rotation; an angry opponent (name starting "OpponentPlayerAngry") is
// removed by any bump except one with an escalator (name starting "escalator_").
class Opponent : public Behaviour {
    NB_COMPONENT_NAMED(Opponent, "OpponentPlayer")
public:
    static constexpr std::string_view kPlayerTag = "Player";
    static constexpr std::string_view kAngryPrefix = "OpponentPlayerAngry";
    static constexpr std::string_view kEscalatorPrefix = "escalator_";

    void onCollisionEnter(const Collision& c) override;
};

}  // namespace nb
