// A player who has not moved off at "GO": car 1 stands still on its grid slot while seven computer cars
// start round it. Per track and level, over several seeds, it prints how far the standing car was
// pushed and turned in the first eight seconds, with the drivers giving way to a slow car ahead and, for
// comparison, without (the obstacle rays alone). A run counts as "rammed" when the car was pushed more
// than 0.1 units or turned more than 15 degrees.
//
//   bench_start_fairness [--seeds N] [--one TRACK LEVEL SEED  (trace one run, giving way)]
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "bench_ai_field.h"

namespace {

constexpr int kCars = 8;
constexpr double kHold = 1.0, kWatch = 8.0;
bool gTrace = false;

struct Outcome {
    float pushed = 0.0f;  // furthest from where it stood
    float turned = 0.0f;  // largest heading change, degrees
};

Outcome run(const aibench::Data& data, const content::TrackDef& def, int difficulty, uint64_t seed, bool giveWay) {
    aibench::Field field(data, def, difficulty, seed, kCars);
    CarController* standing = field.cars[0];
    standing->gameObject().getComponent<CarAI>()->setEnabled(false);  // a player car with no hand on it
    for (CarController* c : field.cars)
        if (auto* ai = c->gameObject().getComponent<CarAI>()) ai->giveWayToSlowCars = giveWay;
    for (int i = 0; i < int(kHold / 0.02); ++i) field.frame();
    const pr::Vec3 at = standing->transform().position();
    const pr::Vec3 facing = standing->transform().forward();
    field.release();
    Outcome o;
    for (int i = 0; i < int(kWatch / 0.02); ++i) {
        field.frame();
        const pr::Vec3 p = standing->transform().position(), f = standing->transform().forward();
        o.pushed = std::max(o.pushed, glm::length(pr::Vec2(p.x - at.x, p.z - at.z)));
        o.turned = std::max(o.turned, pr::angle2D(pr::Vec2(f.x, f.z), pr::Vec2(facing.x, facing.z)));
        if (gTrace && i % 10 == 0) {
            std::fprintf(stderr, "t %.2f pushed %.2f turned %.1f", 0.02 * i, o.pushed, o.turned);
            for (size_t k = 1; k < field.cars.size(); ++k) {
                const pr::Vec3 q = field.cars[k]->transform().position() - p;
                const float ahead = glm::dot(q, f), side = glm::dot(q, standing->transform().right());
                const pr::Transform& kt = field.cars[k]->transform();
                const CarAI* ai = field.cars[k]->gameObject().getComponent<CarAI>();
                if (glm::length(q) < 2.5f)
                    std::fprintf(stderr, "  car%zu ahead %.2f side %.2f (own %.2f %.2f) v %.2f gw %d obs %s %.2f", k + 1,
                                 ahead, side, glm::dot(-q, kt.forward()), glm::dot(-q, kt.right()),
                                 glm::length(field.cars[k]->rb->velocity()), int(ai->givingWay()),
                                 ai->Obstacles.c_str(), ai->ObstacleDistance);
            }
            std::fprintf(stderr, "\n");
        }
    }
    return o;
}

}  // namespace

int main(int argc, char** argv) {
    int seeds = 5;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--seeds") == 0 && i + 1 < argc) seeds = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--trace") == 0) gTrace = true;
        else if (std::strcmp(argv[i], "--one") == 0 && i + 3 < argc) {  // --one TRACK LEVEL SEED: trace it
            gTrace = true;
            const aibench::Data data;
            for (const content::TrackDef& def : data.tracks)
                if (def.sceneName == argv[i + 1]) run(data, def, std::atoi(argv[i + 2]), uint64_t(std::atoi(argv[i + 3])), true);
            return 0;
        }
    const aibench::Data data;
    const char* levels[] = {"Easy", "Medium", "Expert"};
    std::printf("A standing car 1 at the start, seven computer cars, %d seeds per row, %.0f s watched\n", seeds, kWatch);
    std::printf("(rammed: pushed > 0.1 units or turned > 15 degrees)\n\n");
    std::printf("%-16s %-7s | %-28s | %-28s\n", "", "", "giving way", "obstacle rays alone");
    std::printf("%-16s %-7s | %8s %8s %9s | %8s %8s %9s\n", "track", "level", "pushed", "turned", "rammed",
                "pushed", "turned", "rammed");
    int rammedWith = 0, rammedWithout = 0, runs = 0;
    for (const content::TrackDef& def : data.tracks)
        for (int level = 0; level < 3; ++level) {
            Outcome worst[2];
            int rammed[2] = {0, 0};
            for (int s = 1; s <= seeds; ++s)
                for (int mode = 0; mode < 2; ++mode) {
                    const Outcome o = run(data, def, level, uint64_t(s), mode == 0);
                    worst[mode].pushed = std::max(worst[mode].pushed, o.pushed);
                    worst[mode].turned = std::max(worst[mode].turned, o.turned);
                    if (o.pushed > 0.1f || o.turned > 15.0f) ++rammed[mode];
                }
            runs += seeds;
            rammedWith += rammed[0];
            rammedWithout += rammed[1];
            std::printf("%-16s %-7s | %8.2f %7.1f° %5d/%-3d | %8.2f %7.1f° %5d/%-3d\n", def.sceneName.c_str(),
                        levels[level], worst[0].pushed, worst[0].turned, rammed[0], seeds, worst[1].pushed,
                        worst[1].turned, rammed[1], seeds);
        }
    std::printf("\n(pushed, turned: the worst run of the row)\nrammed: %d of %d runs giving way, %d of %d with the obstacle rays alone\n",
                rammedWith, runs, rammedWithout, runs);
    return 0;
}
