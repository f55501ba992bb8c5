// What the player hears: a scripted run plays through SDL's disk audio driver, which writes what the
// device would have played to a file, and each action's sound is found in that file at its frame. The
// same run with the sound switch off writes silence.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/GameApp.h"
#include "audio/SoundManager.h"
#include "ball/NumberBall.h"
#include "director/GameDirector.h"
#include "feedback/BallFeel.h"
#include "platform/audio/AudioClip.h"
#include "platform/core/Engine.h"
#include "platform/core/Screen.h"
#include "platform/input/Input.h"
#include "platform/storage/Settings.h"
#include "platform/ui/Button.h"
#include "platform/ui/RectTransform.h"

namespace nb {
namespace {

constexpr int kRate = AudioClip::kSampleRate;
constexpr int kPerFrame = kRate / 60;  // the headless frame is 1/60 s: 735 sample frames
constexpr int kLevel = 8;              // its posts halve and end a run of careless releases
constexpr int kFrames = 560;
constexpr int kClickFrame = 480;  // the sound switch is pressed here

struct Expected {
    int frame;
    std::string clip;  // file under content/sounds
    float pitch;
    std::string what;
};

class AudioRecording : public ::testing::Test {
protected:
    void SetUp() override {
        dir =
            std::filesystem::temp_directory_path() / ("nb_audio_" + std::to_string(::getpid()) + "_" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    AppOptions options(const std::filesystem::path& data) const {
        AppOptions o;
        o.headless = true;
        o.render = false;
        o.echoLog = false;
        o.seed = 7;
        o.dataDir = data;
        o.startLevel = kLevel;
        o.inputScript = dir / "input.txt";
        return o;
    }

    // Releases every 23 frames without looking, then a press on the sound switch.
    void writeScript() {
        Vec2 button;
        {
            AppOptions o = options(dir / "probe");
            o.inputScript.clear();
            GameApp probe(o);
            probe.boot();
            probe.step();
            auto* sound = probe.engine().findObjectOfType<SoundManager>();
            ASSERT_NE(sound, nullptr);
            const UiRect r = sound->soundButton->gameObject().getComponent<RectTransform>()->screenRect();
            // Scripts count from the top left.
            button = Vec2(r.x + r.width / 2, float(Screen::height()) - (r.y + r.height / 2));
        }
        std::ofstream s(dir / "input.txt");
        for (int f = 30; f <= 330; f += 23) s << f << " tap 195 500\n";
        s << kClickFrame << " tap " << button.x << " " << button.y << "\n";
    }

    // The same run in-process, silently: what sounded at which frame, as the game decided it.
    std::vector<Expected> referenceRun() {
        std::vector<Expected> out;
        GameApp app(options(dir / "reference"));
        app.boot();
        BallFeel::Counts last;
        bool lost = false;
        for (int frame = 1; frame <= kFrames; ++frame) {
            app.step();
            const Input& in = app.input();
            if (in.rawMouseButtonDown(0))
                out.push_back(in.pointerConsumed() ? Expected{frame, "button.wav", 1.f, "interface click"}
                                                   : Expected{frame, "tap.wav", 1.f, "tap"});
            if (auto* feel = app.engine().findObjectOfType<BallFeel>()) {
                const BallFeel::Counts& c = feel->counts();
                const int32_t number = app.engine().findObjectOfType<NumberBall>()->number;
                if (c.merges > last.merges) out.push_back({frame, "merge.wav", BallFeel::mergePitch(number), "merge"});
                if (c.knocks > last.knocks) out.push_back({frame, "knock.wav", 1.f, "knock-away"});
                if (c.hits > last.hits) out.push_back({frame, "obstacle_hit.wav", 1.f, "obstacle hit"});
                if (c.refused > last.refused) out.push_back({frame, "button.wav", 0.6f, "refused release"});
                last = c;
            }
            if (GameDirector::state().ballLost && !lost) out.push_back({frame, "fail.wav", 1.f, "lost run"});
            lost = GameDirector::state().ballLost;
        }
        EXPECT_TRUE(lost) << "the scripted run was expected to end in a loss before the sound switch";
        return out;
    }

    // Plays the run in a child process through the disk driver; returns the left channel.
    std::vector<float> record(const std::filesystem::path& data, const std::string& name) {
        const auto raw = dir / (name + ".raw");
        // The device plays what the frames give it, so the disk needs no real-time pace.
        const std::string cmd = "SDL_AUDIODRIVER=disk SDL_DISKAUDIODELAY=0 SDL_DISKAUDIOFILE='" + raw.string() +
                                "' '" NB_NUMBERBALL_EXE "' --headless --audio --seed 7 --level " +
                                std::to_string(kLevel) + " --frames " + std::to_string(kFrames) + " --data-dir '" +
                                data.string() + "' --input '" + (dir / "input.txt").string() + "' > '" +
                                (dir / (name + ".out")).string() + "' 2>&1";
        EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
        std::ifstream in(raw, std::ios::binary);
        std::vector<float> interleaved;
        float frame[2];
        while (in.read(reinterpret_cast<char*>(frame), sizeof frame)) interleaved.push_back(frame[0]);
        return interleaved;
    }

    static std::vector<float> clipSamples(const std::string& file, float pitch) {
        auto clip = AudioClip::loadFile(std::filesystem::path(NB_SOURCE_CONTENT_DIR) / "sounds" / file);
        std::vector<float> out;
        if (!clip) return out;
        const int64_t n = clip->frames();
        for (double pos = 0; pos + 1 < double(n); pos += pitch) {
            const int64_t i = int64_t(pos);
            const float f = float(pos - double(i));
            out.push_back(clip->samples()[i * 2] * (1 - f) + clip->samples()[(i + 1) * 2] * f);
        }
        return out;
    }

    // Normalised correlation of the recording from `at` with the start of `clip` (at most 0.12 s), as
    // samples and as sample-to-sample changes, whichever matches better: the changes keep a short click
    // recognisable over a loud low note still ringing (the lost run's sound), the samples keep a low
    // thud recognisable over a click of the same frame.
    static double correlation(const std::vector<float>& rec, int64_t at, const std::vector<float>& clip) {
        const size_t n = std::min<size_t>(clip.size(), size_t(kRate * 0.12));
        if (at < 1 || size_t(at) + n > rec.size()) return 0;
        double xy = 0, xx = 0, yy = 0, dxy = 0, dxx = 0, dyy = 0;
        for (size_t i = 1; i < n; ++i) {
            const double x = rec[size_t(at) + i], y = clip[i];
            xy += x * y, xx += x * x, yy += y * y;
            const double dx = x - rec[size_t(at) + i - 1], dy = y - clip[i - 1];
            dxy += dx * dy, dxx += dx * dx, dyy += dy * dy;
        }
        const double plain = xx > 0 && yy > 0 ? xy / std::sqrt(xx * yy) : 0;
        const double change = dxx > 0 && dyy > 0 ? dxy / std::sqrt(dxx * dyy) : 0;
        return std::max(plain, change);
    }

    // The best match within `reach` samples of `around`: its place and score.
    static std::pair<int64_t, double> bestMatch(const std::vector<float>& rec, int64_t around, int64_t reach,
                                                const std::vector<float>& clip) {
        std::pair<int64_t, double> best{around, -1};
        for (int64_t at = around - reach; at <= around + reach; ++at) {
            const double c = correlation(rec, at, clip);
            if (c > best.second) best = {at, c};
        }
        return best;
    }

    std::filesystem::path dir;
};

TEST_F(AudioRecording, EachActionSoundsAtItsFrameAndTheSwitchSilencesEverything) {
    writeScript();
    const std::vector<Expected> expected = referenceRun();
    std::vector<std::string> kinds;
    for (const Expected& e : expected) kinds.push_back(e.what);
    for (const char* k :
         {"tap", "merge", "knock-away", "obstacle hit", "refused release", "lost run", "interface click"})
        EXPECT_NE(std::find(kinds.begin(), kinds.end(), k), kinds.end()) << "the script never caused a " << k;

    const std::vector<float> rec = record(dir / "on", "on");
    ASSERT_GE(rec.size(), size_t(kFrames - 10) * kPerFrame) << "the recording is shorter than the run";

    // The device plays the frames' samples from the first one on; the first tap confirms where it
    // starts. SDL's device thread may write a few silent buffers of its own before the device is
    // unpaused (more on a busy machine), so the recording may start late, never early. Every sound must
    // then sit at its own frame, within a frame's width.
    const Expected& first = expected.front();
    const auto tap = clipSamples(first.clip, first.pitch);
    const int64_t lateBy = kRate / 4;
    const auto [tapAt, tapScore] =
        bestMatch(rec, int64_t(first.frame) * kPerFrame + lateBy / 2, lateBy / 2 + 2 * kPerFrame, tap);
    ASSERT_GT(tapScore, 0.8) << "the first tap is not in the recording at its frame";
    const int64_t lead = tapAt - int64_t(first.frame) * kPerFrame;
    EXPECT_GE(lead, -kPerFrame);

    for (const Expected& e : expected) {
        const auto clip = clipSamples(e.clip, e.pitch);
        ASSERT_FALSE(clip.empty()) << e.clip;
        const int64_t at = int64_t(e.frame) * kPerFrame + lead;
        const auto [foundAt, score] = bestMatch(rec, at, kPerFrame, clip);
        EXPECT_GT(score, 0.6) << e.what << " (" << e.clip << ") at frame " << e.frame << " is not heard there";
        EXPECT_LE(std::abs(foundAt - at), kPerFrame) << e.what << " at frame " << e.frame;
    }

    // After the switch: nothing at all, the music loop included.
    double loudestAfter = 0;
    for (size_t i = size_t((kClickFrame + 12) * kPerFrame + lead); i < rec.size(); ++i)
        loudestAfter = std::max(loudestAfter, double(std::abs(rec[i])));
    EXPECT_EQ(loudestAfter, 0.0) << "sound after the switch was turned off";
    double loudestBefore = 0;
    for (size_t i = 0; i < size_t(kClickFrame * kPerFrame); ++i)
        loudestBefore = std::max(loudestBefore, double(std::abs(rec[i])));
    EXPECT_GT(loudestBefore, 0.01);

    // The same run with the switch off from the start (as stored by an earlier press): silence, until
    // the press on the switch turns sound on and the music comes in.
    {
        Settings off(dir / "off" / "settings.json");
        off.setInt("SOUND_ON", 1);
        off.flush();
    }
    const std::vector<float> silent = record(dir / "off", "off");
    ASSERT_GE(silent.size(), size_t(kFrames - 10) * kPerFrame);
    double loudest = 0, afterSwitch = 0;
    for (size_t i = 0; i < silent.size(); ++i) {
        double& into = i < size_t(kClickFrame * kPerFrame) ? loudest : afterSwitch;
        into = std::max(into, double(std::abs(silent[i])));
    }
    EXPECT_EQ(loudest, 0.0) << "sound while the switch was off";
    EXPECT_GT(afterSwitch, 0.001) << "switched on, the music loop does not play";
}

}  // namespace
}  // namespace nb
