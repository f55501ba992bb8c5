#include "ball/NumberBall.h"

#include <charconv>
#include <string_view>

#include "camera/CameraFollow.h"
#include "director/GameDirector.h"
#include "pieces/GroupedPiece.h"
#include "platform/core/ContentError.h"
#include "platform/core/Engine.h"
#include "platform/core/FieldCodec.h"
#include "platform/core/Reflect.h"
#include "platform/input/Input.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/ui/TextMesh.h"

namespace nb {

namespace {

// Tags and name prefixes that level content uses.
constexpr std::string_view kCentreTag = "CENTER_POS";
constexpr std::string_view kUsedCentreTag = "NEW_START_POS";
constexpr std::string_view kGroupTag = "SET";
constexpr std::string_view kNumberBallPrefix = "NumberBall_Clone";
constexpr std::string_view kObstaclePrefix = "Obstacle_Clone";
constexpr std::string_view kObstacleTag = "Obstacle";
constexpr std::string_view kFinishTag = "LevelComplete";
constexpr std::string_view kUntagged = "Untagged";

constexpr float kReleasedDrag = 0.25f;
constexpr float kThrownDrag = 0.5f;
constexpr float kThrowImpulsePerSecond = 1000.f;
constexpr float kBlastRadius = 10.f;
constexpr float kBlastStrength = 7.5f;
constexpr float kBlastUpwards = 10.f;
constexpr float kMergeSwell = 3.f;
constexpr float kMergedLifetime = 3.f;
constexpr float kLostPush = 350.f;

bool startsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

Vec3 flat(Vec3 p, float y) { return Vec3(p.x, y, p.z); }

GroupedPiece& guardOf(GameObject& piece) {
    auto* g = piece.getComponent<GroupedPiece>();
    if (!g) throw ContentError("\"" + piece.name + "\" has no GuardScript");
    return *g;
}

// Pieces carry no body until a rule sets them loose; one already loose keeps its body.
Rigidbody& looseBody(GameObject& piece, float drag) {
    Rigidbody* rb = piece.getComponent<Rigidbody>();
    if (!rb) rb = piece.addComponent<Rigidbody>();
    rb->setMass(1.f);
    rb->setUseGravity(true);
    rb->setDrag(drag);
    return *rb;
}

}  // namespace

NB_DEFINE_COMPONENT(NumberBall)

void NumberBall::reflect(TypeBuilder<NumberBall>& t) {
    t.field("m_PlayerMesh", &NumberBall::mesh)
        .field("_NumberBallText", &NumberBall::numberLabel)
        .field("m_MaxLevelLength", &NumberBall::finishProgress)
        .field("_CameraFollow", &NumberBall::cameraFollow)
        .field("m_PlayerCameraBack", &NumberBall::cameraAnchor)
        .field("m_Positions", &NumberBall::pathPoints)
        .method("resetTime", &NumberBall::resetTime);
}

// ---- movement ----------------------------------------------------------------------------------------

void NumberBall::faceEntry(size_t index) {
    if (index >= pathPoints.size())
        throw ContentError("ball path of \"" + gameObject().name + "\" has fewer than two entries");
    Transform& self = transform();
    // Turn about the vertical only: look at the point at the ball's own height.
    self.lookAt(flat(pathPoints[index]->position(), self.position().y));
}

void NumberBall::start() {
    // The blast can touch at most every collider there is, and the level is loaded by now.
    if (const Physics* physics = engine().services().physics) overlap_.reserve(physics->colliderCount());
    restingMeshScale = mesh->localScale();
    pathIndex = 0;
    faceEntry(1);
}

void NumberBall::update() {
    DirectorState& run = GameDirector::state();
    if (!run.runInProgress || run.ballLost) return;

    TextMesh& label = *numberLabel;
    if (shownValue_ != number) {
        label.setText(numberText());
        shownValue_ = number;
    }

    const Input* input = engine().services().input;
    const size_t count = pathPoints.size();
    if (input && input->getMouseButtonUp(0) && !inputLocked && pathIndex >= 0 && size_t(pathIndex) + 1 < count) {
        const size_t i = size_t(pathIndex);
        startRoutine(
            moveForward(&transform(), pathPoints[i]->position(), pathPoints[i + 1]->position(), kMoveDuration));
    }

    // Once the finish has reported the full length, the counter must not take it back before the
    // director has seen the report.
    if (!run.finishReachedReport) run.levelProgress = float(pathIndex);
}

Routine NumberBall::moveForward(Handle<Transform> mover, Vec3 from, Vec3 to, float duration) {
    inputLocked = true;
    float t = 0.f;
    while (t < duration) {
        // Steps by the physics step length, not the frame time: slow motion does not slow the ball.
        t += engine().time().fixedDeltaTime();
        const float f = math::clamp01(t / duration);
        Transform& src = *mover;
        const float y = src.position().y;
        src.setPosition(math::lerp(flat(from, y), flat(to, y), f));
        mesh->setLocalScale(math::lerp(moveStartMeshScale, restingMeshScale, f));

        if (GameDirector::state().ballLost) {
            // Lost: throw the ball back and up off the path and let the camera stop.
            t = duration;
            cameraFollow->setEnabled(false);
            Rigidbody* rb = gameObject().getComponent<Rigidbody>();
            if (!rb) throw ContentError("ball \"" + gameObject().name + "\" has no Rigidbody");
            rb->setConstraints(RigidbodyConstraints::None);
            rb->addForce((-transform().forward() + math::kUp) * kLostPush, ForceMode::Force);
            break;
        }
        if (knockedBack) {
            // An obstacle: this move ends and a glide back to the point we came from takes over.
            t = duration;
            const size_t back = size_t(pathIndex);
            if (back >= pathPoints.size()) throw ContentError("ball path index out of range");
            startRoutine(moveBack(mover, src.position(), pathPoints[back]->position(), kMoveDuration));
        }
        co_await nextFrame();
    }

    if (!GameDirector::state().ballLost && !knockedBack) {
        Transform& src = *mover;
        src.setPosition(flat(to, src.position().y));
        ++pathIndex;
        // At the last entry the ball keeps the facing it arrived with.
        if (size_t(pathIndex) + 1 < pathPoints.size()) faceEntry(size_t(pathIndex) + 1);
    }
    mesh->setLocalScale(restingMeshScale);
    moveStartMeshScale = restingMeshScale;
    // The lock stays: only resetTime releases it.
}

Routine NumberBall::moveBack(Handle<Transform> mover, Vec3 from, Vec3 to, float duration) {
    inputLocked = true;
    float t = 0.f;
    while (t < duration) {
        t += engine().time().fixedDeltaTime();
        Transform& src = *mover;
        const float y = src.position().y;
        src.setPosition(math::lerp(flat(from, y), flat(to, y), math::clamp01(t / duration)));
        co_await nextFrame();
    }
    Transform& src = *mover;
    src.setPosition(flat(to, src.position().y));
    knockedBack = false;
}

void NumberBall::resetTime() {
    engine().time().setTimeScale(1.f);
    inputLocked = false;
}

std::string_view NumberBall::labelText() const {
    const TextMesh* label = numberLabel.get();
    return label ? std::string_view(label->text) : std::string_view();
}

// ---- contact rules -----------------------------------------------------------------------------------

const std::string& NumberBall::numberText() {
    // Rebuilt only when the number changes.
    if (textValue_ != number || text_.empty()) {
        char buf[16];
        auto [end, ec] = std::to_chars(buf, buf + sizeof buf, number);
        (void)ec;
        text_.assign(buf, end);
        textValue_ = number;
    }
    return text_;
}

void NumberBall::onTriggerEnter(Collider& other) {
    GameObject& o = other.gameObject();
    // Each rule reads the tag afresh: an earlier rule may have changed it.
    if (o.tag == kCentreTag) centreRule(o);
    if (o.tag == kFinishTag) {
        DirectorState& run = GameDirector::state();
        run.levelProgress = finishProgress;
        run.finishReachedReport = true;
    }
    if (!knockedBack) {
        if (o.tag == numberText()) mergeRule(o);
        else if (startsWith(o.name, kNumberBallPrefix) && !o.getComponent<Rigidbody>()) knockAwayRule(o);
    }
    if (o.tag == kObstacleTag) obstacleRule();
}

void NumberBall::onTriggerExit(Collider& other) {
    GameObject& o = other.gameObject();
    // A centre acts once.
    if (o.tag == kCentreTag) o.tag.assign(kUsedCentreTag);
}

void NumberBall::centreRule(GameObject& centre) {
    engine().time().setTimeScale(kCentreTimeScale);
    invoke("resetTime", kCentreResetDelay);

    // Release every piece of the centre's groups.
    for (Transform* group : centre.transform().children()) {
        if (group->gameObject().tag != kGroupTag) continue;
        for (Transform* piece : group->children()) {
            GameObject& g = piece->gameObject();
            if (!startsWith(g.name, kNumberBallPrefix) && !startsWith(g.name, kObstaclePrefix)) continue;
            looseBody(g, kReleasedDrag);
            guardOf(g).detachRequested = true;
        }
    }

    // Blast everything loose around the ball up and away.
    Physics* physics = engine().services().physics;
    if (!physics) throw ContentError("no physics service for the centre blast");
    const Vec3 here = transform().position();
    overlap_.clear();
    physics->overlapSphere(here, kBlastRadius, overlap_);
    for (Collider* c : overlap_) {
        GameObject& owner = c->gameObject();
        Rigidbody* rb = owner.getComponent<Rigidbody>();
        if (!rb) continue;
        rb->addExplosionForce(kBlastStrength, here, kBlastRadius, kBlastUpwards, ForceMode::Impulse);
        if (auto* first = owner.getComponent<Collider>()) first->setTrigger(false);
    }
}

void NumberBall::throwPiece(GameObject& piece) {
    Rigidbody& rb = looseBody(piece, kThrownDrag);
    guardOf(piece).detachRequested = true;
    // Inside a physics step deltaTime is the step length.
    rb.addForce(math::kUp * (kThrowImpulsePerSecond * engine().time().deltaTime()), ForceMode::Impulse);
}

void NumberBall::mergeRule(GameObject& other) {
    Transform* group = other.transform().parent();
    if (!group) throw ContentError("merged number ball \"" + other.name + "\" has no group");
    // The rest of the group can no longer merge or act as an obstacle.
    for (Transform* member : group->children()) member->gameObject().tag.assign(kUntagged);

    moveStartMeshScale = restingMeshScale * kMergeSwell;
    mesh->setLocalScale(moveStartMeshScale);
    // Wraps like 32-bit arithmetic instead of overflowing.
    number = int32_t(uint32_t(number) * 2u);

    if (!other.getComponent<Rigidbody>()) {
        throwPiece(other);
        engine().destroy(&other, kMergedLifetime);
    }
}

void NumberBall::knockAwayRule(GameObject& other) {
    // Its guard removes it 1.5 s after it detaches.
    throwPiece(other);
}

void NumberBall::obstacleRule() {
    if (number == kStartNumber) {
        invoke("resetTime", kObstacleResetDelay);
        DirectorState& run = GameDirector::state();
        run.ballLost = true;
        run.runLostReport = true;
        return;
    }
    number /= 2;
    invoke("resetTime", kObstacleResetDelay);
    knockedBack = true;
}

}  // namespace nb
