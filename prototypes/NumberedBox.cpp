/*
 * Takes a box's strength from its label once at start, then compares it each frame with the damage
 * others add, rewriting the label only when the difference changes.
 */
#include "prototypes/NumberedBox.h"

#include <charconv>

#include "platform/core/ContentError.h"
#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"
#include "platform/ui/TextMesh.h"

namespace nb {

NB_DEFINE_COMPONENT(NumberedBox)

void NumberedBox::reflect(TypeBuilder<NumberedBox>& t) {
    t.field("m_valueLabel", &NumberedBox::valueLabel)
        .field("m_MaxValue", &NumberedBox::strength)
        .field("m_CurrentValue", &NumberedBox::damage);
}

std::optional<int32_t> NumberedBox::parseStrength(std::string_view s) {
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    while (!s.empty() && space(s.front())) s.remove_prefix(1);
    while (!s.empty() && space(s.back())) s.remove_suffix(1);
    // from_chars accepts a leading minus but not a plus, so the plus is dropped here.
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty()) return std::nullopt;
    int32_t v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // "12a" stops before its end and 3000000000 overflows int32_t; both give no value.
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return v;
}

void NumberedBox::start() {
    const std::string& text = valueLabel->text;
    std::optional<int32_t> v = parseStrength(text);
    // A label that is not a number gives no strength: the box counts as strength 0, so its first frame
    // removes it (and shows 0), and the log names the label.
    if (!v) {
        // Set before the throw, because content may have filled this field with another value.
        strength = 0;
        throw ContentError("box label \"" + text + "\" is not a whole number");
    }
    strength = *v;
}

void NumberedBox::update() {
    if (damage >= strength) engine().destroy(&gameObject());
    // Runs even after destroy, so strength 5 with damage 5 still shows 0. The 64-bit subtraction
    // cannot overflow, and its result never equals the initial INT64_MIN, so the first frame
    // always writes the label.
    const int64_t left = int64_t(strength) - int64_t(damage);
    if (left != shown_) {
        shown_ = left;
        valueLabel->setNumber(left);
    }
}

}  // namespace nb
