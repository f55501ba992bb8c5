#include "platform/physics/ContactReports.h"

#include <algorithm>
#include <btBulletDynamicsCommon.h>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/physics/BulletMath.h"
#include "platform/physics/Physics.h"

namespace nb {

namespace {
constexpr float kUnknownDistance = 1e30f;  // a pair entry whose points have not been read
}  // namespace

ContactReports::ContactReports(Engine& engine, btCollisionDispatcher& dispatcher)
    : engine_(engine), dispatcher_(dispatcher) {
    entries_.reserve(1024);
    touching_.reserve(1024);
    nextTouching_.reserve(1024);
    reports_.reserve(1024);
    contacts_.reserve(4096);
}

void ContactReports::afterStep(uint64_t step) {
    step_ = step;
    collectPairs();
    buildReports();
    deliverReports();
}

void ContactReports::colliderLeft(Collider& c, Rigidbody* hadBody) {
    // Whoever it touched hears it leave, while it is still there to be read.
    std::vector<PairState> gone;
    for (size_t i = 0; i < touching_.size(); ++i)
        if (touching_[i].a == &c || touching_[i].b == &c) gone.push_back(touching_[i]);
    if (gone.empty()) return;
    std::erase_if(touching_, [&c](const PairState& s) { return s.a == &c || s.b == &c; });
    Handle<Collider> self(&c);
    for (const PairState& s : gone) {
        const bool cIsA = s.a == &c;
        const Handle<Collider>& otherHandle = cIsA ? s.b : s.a;
        Collider* other = otherHandle.get();
        if (!other || !other->system_ || !self.get()) continue;
        // An enter not yet heard is still on its way in this step's reports (every delivered report sets
        // its side's bit): the other side hears it now, then the exit.
        if (!(s.entered & (cIsA ? 2u : 1u))) {
            auto it = std::lower_bound(reports_.begin(), reports_.end(), s,
                                       [](const Report& r, const PairState& x) { return pairLess(r, x); });
            Side side;
            if (it != reports_.end() && it->key == s.key && it->trigger == s.trigger && it->kind == Report::Enter)
                side = sideOf(*it, !cIsA);
            side.otherBody = hadBody;
            deliverSide(Report::Enter, s.trigger, *other, c, side);
            other = otherHandle.get();
            if (!other || !other->system_ || !self.get()) continue;
        }
        Side side;
        side.otherBody = hadBody;
        deliverSide(Report::Exit, s.trigger, *other, c, side);
    }
}

void ContactReports::collectPairs() {
    entries_.clear();
    const int n = dispatcher_.getNumManifolds();
    for (int i = 0; i < n; ++i) {
        const btPersistentManifold* m = dispatcher_.getManifoldByIndexInternal(i);
        const int points = m->getNumContacts();
        if (points == 0) continue;
        const btCollisionObject& o0 = *m->getBody0();
        const btCollisionObject& o1 = *m->getBody1();
        // Neither side awake: nothing about the pair can have changed (moves and removals wake what they
        // touch), so its state carries over without reading the points.
        if (!o0.isActive() && !o1.isActive()) continue;
        const size_t first = entries_.size();
        // One shape on each side: every point names the same two colliders, and the distances matter only
        // for a pair that is new this step (read then), so the points stay untouched here.
        if (!Physics::usesCompound(o0) && !Physics::usesCompound(o1)) {
            Collider* c0 = Physics::colliderAt(o0, -1);
            Collider* c1 = Physics::colliderAt(o1, -1);
            if (!c0 || !c1 || c0 == c1) continue;
            const bool aIs0 = c0->slot() < c1->slot();
            PairEntry e;
            e.a = aIs0 ? c0 : c1;
            e.b = aIs0 ? c1 : c0;
            e.key = (uint64_t(e.a->slot()) << 32) | e.b->slot();
            e.trigger = c0->registeredTrigger_ || c1->registeredTrigger_;
            e.aIsBody0 = aIs0;
            e.mask = uint8_t((1u << points) - 1u);
            e.minDistance = kUnknownDistance;
            e.manifold = m;
            entries_.push_back(e);
            continue;
        }
        for (int k = 0; k < points; ++k) {
            const btManifoldPoint& pt = m->getContactPoint(k);
            Collider* c0 = Physics::colliderAt(o0, pt.m_index0);
            Collider* c1 = Physics::colliderAt(o1, pt.m_index1);
            if (!c0 || !c1 || c0 == c1) continue;
            const bool aIs0 = c0->slot() < c1->slot();
            Collider* a = aIs0 ? c0 : c1;
            Collider* b = aIs0 ? c1 : c0;
            // Points of one manifold usually share one collider pair (Bullet keeps one per compound child).
            bool merged = false;
            for (size_t e = first; e < entries_.size(); ++e)
                if (entries_[e].a == a && entries_[e].b == b) {
                    entries_[e].mask |= uint8_t(1u << k);
                    entries_[e].minDistance = std::min(entries_[e].minDistance, float(pt.getDistance()));
                    merged = true;
                    break;
                }
            if (merged) continue;
            PairEntry e;
            e.key = (uint64_t(a->slot()) << 32) | b->slot();
            e.trigger = a->registeredTrigger_ || b->registeredTrigger_;
            e.aIsBody0 = aIs0;
            e.mask = uint8_t(1u << k);
            e.minDistance = float(pt.getDistance());
            e.a = a;
            e.b = b;
            e.manifold = m;
            entries_.push_back(e);
        }
    }
    std::sort(entries_.begin(), entries_.end(), [](const PairEntry& x, const PairEntry& y) { return pairLess(x, y); });
}

float ContactReports::minDistance(const PairEntry& e) {
    if (e.minDistance != kUnknownDistance) return e.minDistance;
    float d = kUnknownDistance;
    for (int k = 0; k < e.manifold->getNumContacts(); ++k)
        if (e.mask & (1u << k)) d = std::min(d, float(e.manifold->getContactPoint(k).getDistance()));
    return d;
}

bool ContactReports::asleep(const Collider& c) {
    const btCollisionObject* o = c.object_ ? c.object_.get() : c.body_ ? c.body_->body_.get() : nullptr;
    return !o || !o->isActive();
}

// Whether anyone would hear a report about this collider, found once per step.
bool ContactReports::listens(Collider& c) {
    if (c.listenStep_ == step_) return c.listens_;
    bool any = false;
    engine_.forEachLiveBehaviour(c.gameObject(), [&](Behaviour&) { any = true; });
    if (!any && c.body_ && &c.body_->gameObject() != &c.gameObject())
        engine_.forEachLiveBehaviour(c.body_->gameObject(), [&](Behaviour&) { any = true; });
    c.listenStep_ = step_;
    c.listens_ = any;
    return any;
}

void ContactReports::buildReports() {
    nextTouching_.clear();
    reports_.clear();
    contacts_.clear();
    auto velocityOf = [](const Collider* c) { return c->body_ ? c->body_->preStepVelocity_ : Vec3(0.f); };
    // Contacts of a group of entries, seen from a (then from b): normals point towards the receiver.
    auto addContacts = [this](Report& r, size_t from, size_t to) {
        r.contactsA = uint32_t(contacts_.size());
        for (int side = 0; side < 2; ++side) {
            if (side == 1) r.contactsB = uint32_t(contacts_.size());
            for (size_t e = from; e < to; ++e) {
                const PairEntry& pe = entries_[e];
                const bool thisIsBody0 = (side == 0) == pe.aIsBody0;
                for (int k = 0; k < pe.manifold->getNumContacts(); ++k) {
                    if (!(pe.mask & (1u << k))) continue;
                    const btManifoldPoint& pt = pe.manifold->getContactPoint(k);
                    ContactPoint cp;
                    cp.point = (bt::vec(pt.getPositionWorldOnA()) + bt::vec(pt.getPositionWorldOnB())) * 0.5f;
                    const Vec3 n = bt::vec(pt.m_normalWorldOnB);  // from the second object towards the first
                    cp.normal = thisIsBody0 ? n : -n;
                    cp.separation = float(pt.getDistance());
                    cp.thisCollider = side == 0 ? pe.a : pe.b;
                    cp.otherCollider = side == 0 ? pe.b : pe.a;
                    if (side == 0) r.impulseA += cp.normal * float(pt.getAppliedImpulse());
                    contacts_.push_back(cp);
                }
            }
        }
        r.count = r.contactsB - r.contactsA;
    };

    size_t i = 0, j = 0;
    const size_t ne = entries_.size(), ns = touching_.size();
    while (i < ne || j < ns) {
        const bool takeEntry = i < ne && (j >= ns || pairLess(entries_[i], touching_[j]));
        const bool takeState = j < ns && (i >= ne || pairLess(touching_[j], entries_[i]));
        if (takeState) {  // not seen this step
            const PairState& s = touching_[j++];
            Collider* sa = s.a.get();
            Collider* sb = s.b.get();
            // Skipped while both sleep: still touching (two statics, say once a body was removed, end).
            // A trigger pair still hears its stay: a visitor resting in a zone is in it every step.
            if (sa && sb && (sa->body_ || sb->body_) && asleep(*sa) && asleep(*sb)) {
                nextTouching_.push_back(s);
                if (s.trigger && (listens(*sa) || listens(*sb))) {
                    Report r{};
                    r.kind = Report::Stay;
                    r.trigger = true;
                    r.key = s.key;
                    r.a = s.a;
                    r.b = s.b;
                    reports_.push_back(r);
                }
                continue;
            }
            if (s.entered && sa && sb && (listens(*sa) || listens(*sb))) {
                Report r{};
                r.kind = Report::Exit;
                r.trigger = s.trigger;
                r.entered = s.entered;
                r.key = s.key;
                r.a = s.a;
                r.b = s.b;
                r.velocityA = velocityOf(sa);
                r.velocityB = velocityOf(sb);
                reports_.push_back(r);
            }
            continue;
        }
        size_t end = i + 1;
        while (end < ne && !pairLess(entries_[i], entries_[end])) ++end;
        const PairEntry& e = entries_[i];
        Report r{};
        r.trigger = e.trigger;
        r.key = e.key;
        r.a = e.a;
        r.b = e.b;
        r.velocityA = velocityOf(e.a);
        r.velocityB = velocityOf(e.b);
        if (takeEntry) {  // new: a trigger pair starts on overlap, a collision pair within the contact offset
            float closest = kUnknownDistance;
            for (size_t k = i; k < end; ++k) closest = std::min(closest, minDistance(entries_[k]));
            if (closest <= (e.trigger ? 0.f : Physics::kContactOffset)) {
                // Nobody listening: track the pair, build nothing. Its enter counts as heard by both
                // sides, so behaviours added while it lasts still get the exit.
                const bool heard = listens(*e.a) || listens(*e.b);
                nextTouching_.push_back({e.key, e.trigger, uint8_t(heard ? 0 : 3), e.a, e.b});
                if (!heard) {
                    i = end;
                    continue;
                }
                r.kind = Report::Enter;
                if (!e.trigger) addContacts(r, i, end);
                reports_.push_back(r);
            }
        } else {  // still touching
            nextTouching_.push_back(touching_[j++]);
            if ((e.trigger || !asleep(*e.a) || !asleep(*e.b)) && (listens(*e.a) || listens(*e.b))) {
                r.kind = Report::Stay;
                if (!e.trigger) addContacts(r, i, end);
                reports_.push_back(r);
            }
        }
        i = end;
    }
    touching_.swap(nextTouching_);
}

void ContactReports::deliverReports() {
    // Handlers may add or remove colliders; the reports and contacts were copied out, so they stay valid.
    for (size_t i = 0; i < reports_.size(); ++i) deliver(reports_[i]);
}

ContactReports::Side ContactReports::sideOf(const Report& r, bool forA) const {
    Side s;
    const Vec3 self = forA ? r.velocityA : r.velocityB;
    const Vec3 other = forA ? r.velocityB : r.velocityA;
    s.relativeVelocity = other - self;
    if (r.count) {
        s.contacts = std::span<const ContactPoint>(contacts_.data() + (forA ? r.contactsA : r.contactsB), r.count);
        s.impulse = forA ? r.impulseA : -r.impulseA;
    }
    return s;
}

void ContactReports::deliver(Report& r) {
    auto stateOf = [&]() -> PairState* {
        auto it = std::lower_bound(touching_.begin(), touching_.end(), r,
                                   [](const PairState& s, const Report& x) { return pairLess(s, x); });
        return it != touching_.end() && it->key == r.key && it->trigger == r.trigger ? &*it : nullptr;
    };
    for (int side = 0; side < 2; ++side) {
        const bool forA = side == 0;
        Collider* self = (forA ? r.a : r.b).get();
        Collider* other = (forA ? r.b : r.a).get();
        if (!self || !other || !self->system_) continue;
        if (r.kind == Report::Exit) {
            if (!(r.entered & (forA ? 1u : 2u))) continue;
        } else {
            if (!other->system_) continue;  // it left; its leaving was reported already
            PairState* s = stateOf();
            if (!s) continue;
            if (r.kind == Report::Enter) s->entered |= uint8_t(forA ? 1u : 2u);
        }
        Side s = sideOf(r, forA);
        s.otherBody = other->body_;
        deliverSide(r.kind, r.trigger, *self, *other, s);
    }
}

void ContactReports::deliverSide(int kind, bool trigger, Collider& self, Collider& other, const Side& side) {
    // The receivers: the collider's object, and its body's object when the collider sits below it.
    Handle<GameObject> targets[2] = {&self.gameObject(), nullptr};
    if (self.body_ && &self.body_->gameObject() != &self.gameObject()) targets[1] = &self.body_->gameObject();
    const Handle<Collider> otherHandle(&other);

    // Behaviours are gathered first and re-checked before each call, so a handler may destroy anything.
    constexpr size_t kInline = 16;
    Handle<Behaviour> inlineList[kInline];
    std::vector<Handle<Behaviour>> overflow;
    for (const Handle<GameObject>& target : targets) {
        GameObject* o = target.get();
        if (!o) continue;
        size_t n = 0;
        overflow.clear();
        engine_.forEachLiveBehaviour(*o, [&](Behaviour& b) {
            if (n < kInline) inlineList[n] = &b;
            else overflow.push_back(&b);
            ++n;
        });
        for (size_t i = 0; i < n; ++i) {
            Behaviour* b = (i < kInline ? inlineList[i] : overflow[i - kInline]).get();
            Collider* oc = otherHandle.get();
            if (!oc) return;
            if (!b || !b->isLive()) continue;
            if (trigger) {
                switch (kind) {
                    case Report::Enter:
                        engine_.guarded("onTriggerEnter", *b, [&] { b->onTriggerEnter(*oc); });
                        break;
                    case Report::Stay:
                        engine_.guarded("onTriggerStay", *b, [&] { b->onTriggerStay(*oc); });
                        break;
                    default:
                        engine_.guarded("onTriggerExit", *b, [&] { b->onTriggerExit(*oc); });
                        break;
                }
                continue;
            }
            Collision c;
            c.collider = oc;
            c.rigidbody = oc->system_ ? oc->body_ : side.otherBody;
            c.gameObject = &oc->gameObject();
            c.transform = &oc->transform();
            c.relativeVelocity = side.relativeVelocity;
            c.impulse = side.impulse;
            c.contacts = side.contacts;
            switch (kind) {
                case Report::Enter:
                    engine_.guarded("onCollisionEnter", *b, [&] { b->onCollisionEnter(c); });
                    break;
                case Report::Stay:
                    engine_.guarded("onCollisionStay", *b, [&] { b->onCollisionStay(c); });
                    break;
                default:
                    engine_.guarded("onCollisionExit", *b, [&] { b->onCollisionExit(c); });
                    break;
            }
        }
    }
}

}  // namespace nb
