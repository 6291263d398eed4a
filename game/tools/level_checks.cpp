/*
 * Checks a loaded scene against what the game's code relies on and appends each failure to a list
 * of SceneProblems, changing nothing in the scene. ReadPoolBudget builds the first scene of the
 * build and its pool manager in a scratch world and notes how many copies each pool holds.
 * CheckLevel scans the scene's objects, tests its path, actors, tags, crowd, coins, water and
 * sounds, then works out how many pooled objects can be out at once and compares that with the
 * budget. The registration at the end joins both to strict scene loads and adds
 * CheckRestatedTuning.
 */
#include "game/tools/level_checks.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <glm/geometric.hpp>
#include <unordered_map>
#include <vector>

#include "game/boss/boss.h"
#include "game/characters/end_zone.h"
#include "game/characters/enemy_container.h"
#include "game/characters/enemy_controller.h"
#include "game/characters/player_controller.h"
#include "game/core/audio_manager.h"
#include "game/core/constant.h"
#include "game/core/gamemanager.h"
#include "game/core/level_manager.h"
#include "game/core/object_pool_manager.h"
#include "game/presentation/popup_effect.h"
#include "game/presentation/ui_controller.h"
#include "game/tools/tuning_checks.h"
#include "game/weapons/block_item.h"
#include "game/weapons/cannon.h"
#include "game/weapons/coin.h"
#include "game/weapons/explosive_item.h"
#include "game/weapons/upgrade_wall.h"
#include "game/weapons/water.h"
#include "game/weapons/water_splash.h"
#include "platform/physics/body.h"
#include "platform/physics/contact_volume.h"
#include "platform/render/particle_burst.h"
#include "platform/render/renderer.h"
#include "platform/scene/scene_manager.h"
#include "platform/scene/world.h"

namespace game {

using platform::SceneObject;
using platform::SceneProblem;

namespace {

// Compared letter for letter with object names in the scene, so the spelling must stay as the
// scenes have it. CheckLevel wants each enemy to be a direct child of the object with this name.
constexpr const char* CROWD_NAME = "-----Enemys-----";

// Visits a parent before its children and the roots in their given order, so callers that keep the
// first match get the same object on each run. The inner lambda is held in a std::function because
// it has to call itself.
void Walk(const std::vector<SceneObject*>& roots, const std::function<void(SceneObject&)>& fn) {
    std::function<void(SceneObject&)> visit = [&](SceneObject& o) {
        fn(o);
        for (SceneObject* c : o.Children()) visit(*c);
    };
    for (SceneObject* r : roots) visit(*r);
}

// The scene's own active flags (the scratch build leaves everything switched off).
bool ActiveInScene(const SceneObject& o) {
    for (const SceneObject* p = &o; p; p = p->Parent())
        if (!p->ActiveSelf()) return false;
    return true;
}

// An object's path from the scene's roots, as scene files write it ("/a/b").
std::string ObjectPath(const SceneObject& o) {
    const std::string p = o.Path();
    // An empty path becomes "/" and "a/b" becomes "/a/b", while "/a/b" stays as it is.
    return !p.empty() && p.front() == '/' ? p : "/" + p;
}

// Takes what GetComponent gives for each object, so an object adds at most one entry even if it
// carries several components of type T. The pointers belong to the scene and last only as long as
// its objects.
template <class T>
std::vector<T*> AllOf(const std::vector<SceneObject*>& roots) {
    std::vector<T*> out;
    Walk(roots, [&](SceneObject& o) {
        if (T* c = o.GetComponent<T>()) out.push_back(c);
    });
    return out;
}

// The builds of the first scene and of the templates it names, torn down with it.
class ScratchBuild {
public:
    // Objects go in the reverse of the order they were built in. This body runs before the members
    // are destroyed, so world_ is still alive for each DestroyImmediate call.
    ~ScratchBuild() {
        for (auto it = roots_.rbegin(); it != roots_.rend(); ++it) world_.DestroyImmediate(*it);
    }
    std::vector<SceneObject*> Scene(const platform::SceneDesc& desc) {
        std::vector<const platform::ObjectDesc*> descs;
        for (const auto& r : desc.roots) descs.push_back(&r);
        return Keep(platform::BuildObjects(world_, descs, nullptr, false));
    }
    SceneObject* Object(const platform::Template& t) {
        auto built = Keep(platform::BuildObjects(world_, {&t.root}, nullptr, false));
        return built.empty() ? nullptr : built.front();
    }

private:
    // Every build passes through here so that the destructor can find its roots. What Scene and
    // Object return is therefore borrowed: the pointers die with this ScratchBuild.
    std::vector<SceneObject*> Keep(std::vector<SceneObject*> built) {
        roots_.insert(roots_.end(), built.begin(), built.end());
        return built;
    }
    platform::World world_;
    std::vector<SceneObject*> roots_;
};

}  // namespace

// Returns an empty string when the copy fits the pool. Otherwise the text is the second half of a
// sentence, which CheckPoolTable completes by putting the pool's name in front of it.
std::string PoolKindProblem(int id, const SceneObject& copy) {
    const auto has = [&](auto* c) { return c != nullptr; };
    switch (id) {
        case PoolId::EXPLOSIVE:
        case PoolId::CANNON_BALL:
            // The ExplosiveItem may sit on a child, but the Body and the tag are asked of the
            // copy's top object.
            if (has(copy.GetComponentInChildren<ExplosiveItem>(true)) && has(copy.GetComponent<platform::Body>()) &&
                copy.tag == Constant::GRENADE)
                return {};
            return "is thrown and bursts: its template needs an ExplosiveItem with a Body, tagged \"Grenade\"";
        case PoolId::POPUP:
            if (has(copy.GetComponentInChildren<PopupEffect>(true))) return {};
            return "shows a floating number: its template needs a PopupEffect";
        case PoolId::WATER_SPLASH:
            if (has(copy.GetComponentInChildren<WaterSplash>(true))) return {};
            return "splashes where water swallows a body: its template needs a WaterSplash";
        case PoolId::LANDING_MARKER:
            // The last two tests turn down a template that has a renderer but is really a bomb or
            // a burst effect listed under the wrong pool.
            if (has(copy.GetComponentInChildren<platform::Renderer>(true)) &&
                !has(copy.GetComponentInChildren<ExplosiveItem>(true)) &&
                !has(copy.GetComponentInChildren<platform::ParticleBurst>(true)))
                return {};
            return "marks where the throw lands: its template needs a renderer and no bomb or burst of its own";
        // Each id without a case above is held to be a burst effect. A new pool of another kind
        // needs its own case here, or its template is reported for lacking a ParticleBurst.
        default:
            if (has(copy.GetComponentInChildren<platform::ParticleBurst>(true))) return {};
            return "is an effect set off where something happens: its template needs a ParticleBurst";
    }
}

namespace {

// The pool manager's own pools: every pool of PoolId named, each holding what its takers use.
void CheckPoolTable(const platform::Template& file, ObjectPoolManager& pooler, ScratchBuild& build,
                    std::vector<SceneProblem>& problems) {
    // The place in the file that the problems point at, with the first component as a fallback
    // when no component of the root has the pool manager's type.
    std::string at = "/components/0";
    for (const auto& c : file.root.components)
        if (c.type && c.type->name == "ObjectPoolManager") at = c.pointer;
    // One problem stands for the whole table here. Without names the loops below would report
    // every pool as missing.
    if (pooler.pools.empty()) {
        problems.push_back({file.assetPath, at,
                            "the pools are given by id (objectTemplate, amount); the game's are listed by name "
                            "(\"pools\": [{\"pool\": \"explosive\", ...}])"});
        return;
    }
    // ReadPoolBudget reads pooler.amount and pooler.objectTemplate by pool id after this call, so
    // the arranging has to come before that.
    pooler.ArrangeNamedPools();
    std::vector<bool> named(PoolId::COUNT, false);
    for (size_t i = 0; i < pooler.pools.size(); ++i) {
        const PoolEntry& e = pooler.pools[i];
        const int id = PoolOf(e.pool);
        named[static_cast<size_t>(id)] = true;
        SceneObject* copy = e.objectTemplate ? build.Object(*e.objectTemplate) : nullptr;
        const std::string why = copy ? PoolKindProblem(id, *copy) : "has no template";
        // The pointer uses the entry's place in the file's list and the message uses the pool's
        // id, since the list need not follow the order of PoolId. The second entry of the first
        // component is reported at "/components/0/pools/1/objectTemplate".
        if (!why.empty())
            problems.push_back({file.assetPath, at + "/pools/" + std::to_string(i) + "/objectTemplate",
                                std::string("the pool \"") + PoolId::NAMES[static_cast<size_t>(id)] + "\" " + why});
    }
    for (int id = 0; id < PoolId::COUNT; ++id)
        if (!named[static_cast<size_t>(id)])
            problems.push_back({file.assetPath, at + "/pools",
                                std::string("no pool \"") + PoolId::NAMES[static_cast<size_t>(id)] +
                                    "\" is listed; the game takes from it"});
}

}  // namespace

// Does not throw for a broken build: each failure leaves found false and a reason in problem,
// which CheckLevel reports. Nothing of the scratch worlds outlives the call, as the result holds
// only numbers and text.
PoolBudget ReadPoolBudget() {
    PoolBudget b;
    try {
        platform::World scratch;
        platform::SceneManager scenes(scratch);
        scenes.LoadBuildList();
        if (scenes.BuildList().empty()) {
            b.problem = "the build has no scenes, so there is no pool manager";
            return b;
        }
        b.source = scenes.BuildList().front();
        // Kept before anything else can fail, so CheckLevel can still check the level numbers when
        // the pool manager turns out to be unreadable.
        b.build = scenes.BuildList();
        ScratchBuild build;
        Gamemanager* manager = nullptr;
        // The first Gamemanager in walking order counts, and any further ones are ignored. The
        // build object must outlive manager and pooler, which both point into its world.
        Walk(build.Scene(platform::SceneManager::Parse(b.source)), [&](SceneObject& o) {
            if (!manager) manager = o.GetComponent<Gamemanager>();
        });
        if (!manager || !manager->objectPooler) {
            b.problem =
                "the first scene of the build (" + b.source + ") has no Gamemanager with an objectPooler";
            return b;
        }
        SceneObject* poolerObject = build.Object(*manager->objectPooler);
        ObjectPoolManager* pooler =
            poolerObject ? poolerObject->GetComponentInChildren<ObjectPoolManager>(true) : nullptr;
        if (!pooler) {
            b.problem = manager->objectPooler->assetPath + " carries no ObjectPoolManager";
            return b;
        }
        // Has to run before the amounts are read, because it arranges the named pools.
        CheckPoolTable(*manager->objectPooler, *pooler, build, b.poolProblems);
        b.amount = pooler->amount;
        // Cuts the amounts to the shorter of the two lists, so an amount with no template entry
        // beside it does not count as stock. With 12 amounts and 10 templates, 10 amounts remain.
        b.amount.resize(std::min(pooler->amount.size(), pooler->objectTemplate.size()));
        // Gives null when the id lies past the table, the entry is empty or the template holds no
        // ExplosiveItem. The budget's fields for that bomb or ball then keep their defaults.
        auto explosive = [&](int id) -> ExplosiveItem* {
            if (id >= static_cast<int>(pooler->objectTemplate.size())) return nullptr;
            const auto& t = pooler->objectTemplate[static_cast<size_t>(id)];
            SceneObject* o = t ? build.Object(*t) : nullptr;
            return o ? o->GetComponentInChildren<ExplosiveItem>(true) : nullptr;
        };
        if (ExplosiveItem* bomb = explosive(PoolId::EXPLOSIVE)) {
            // One offset stands for one copy made at a gate. CheckLevel multiplies the throw by
            // this number plus one.
            b.bombCopies = static_cast<int>(bomb->offsetUpgrade.size());
            b.bombBurstPool = PoolOf(bomb->particleIndex);
            b.bombRange = bomb->explosiveRange;
        }
        if (ExplosiveItem* ball = explosive(PoolId::CANNON_BALL))
            b.ballCopies = static_cast<int>(ball->offsetUpgrade.size());
        // Set last on purpose: an exception from any step above leaves it false, even though some
        // amounts may already be filled in.
        b.found = true;
    } catch (const platform::SceneError& e) {
        // Named where the broken value is, once for the build rather than in every level.
        b.problemFile = e.File();
        // CheckLevel passes this on as the problem's place, so an error without a pointer is put
        // at the root of the file.
        b.problemWhere = e.Pointer().empty() ? "/" : e.Pointer();
        b.problem = e.Message();
    } catch (const std::exception& e) {
        b.problem = std::string("the pool manager could not be read: ") + e.what();
    }
    return b;
}

namespace {

// Whether a contact volume, where its object stands in the scene, reaches into the
// sphere at `c` of radius `r` (boxes and capsules in their object's frame, scaled).
bool TouchesSphere(const platform::ContactVolume& v, const platform::Vec3& c, float r) {
    // The sphere is given in world space. Its centre is taken into the volume's frame to find the
    // nearest point, and that point is taken back, so the final distance is in world units and can
    // be compared with r.
    const SceneObject& o = v.Object();
    const platform::Vec3 scale = glm::abs(o.LossyScale());
    const platform::Vec3 local = o.InverseTransformPoint(c) - v.centre;
    platform::Vec3 nearest = local;  // the volume's point nearest the sphere, in its frame
    if (auto* box = dynamic_cast<const platform::BoxVolume*>(&v)) {
        // A centre inside the box is left unchanged by the clamp, so the distance comes out as
        // zero and the volumes touch.
        nearest = glm::clamp(local, -box->size * 0.5f, box->size * 0.5f);
    } else if (auto* sphere = dynamic_cast<const platform::SphereVolume*>(&v)) {
        // A sphere stays round under uneven scale: the largest axis sets its world radius.
        const float world = sphere->radius * std::max({scale.x, scale.y, scale.z});
        return glm::distance(o.TransformPoint(v.centre), c) <= world + r;
    } else if (auto* capsule = dynamic_cast<const platform::CapsuleVolume*>(&v)) {
        const int axis = static_cast<int>(capsule->direction);
        const int a = (axis + 1) % 3, b = (axis + 2) % 3;
        // The radius follows the larger scale of the two axes across the capsule, and the length
        // follows the scale along it.
        const float radius = capsule->radius * std::max(scale[a], scale[b]);
        // Half the length of the core segment between the round caps, in the object's own units.
        // For height 2, radius 0.5 and scale 2 the world radius is 1, so half is (2 - 1) / 2 =
        // 0.5. A capsule no longer than it is wide gives 0 and acts as a sphere. The small floor
        // avoids dividing by a zero scale.
        const float half = std::max(0.0f, capsule->height * 0.5f * scale[axis] - radius) / std::max(scale[axis], 1e-6f);
        platform::Vec3 onAxis(0);
        onAxis[axis] = std::clamp(local[axis], -half, half);
        return glm::distance(o.TransformPoint(onAxis + v.centre), c) <= radius + r;
    }
    return glm::distance(o.TransformPoint(nearest + v.centre), c) <= r;
}

// What one walk through the scene's objects yields for CheckLevel. hasEndZone says that the
// EndZone component exists, while hasEndZoneVolume asks for a tagged volume on some object, so a
// scene can have one without the other.
struct LevelScan {
    std::vector<PlayerController*> players;
    std::vector<EnemyController*> enemies;
    std::vector<Cannon*> cannons;
    std::vector<Boss*> bosses;
    std::vector<UpgradeWall*> gates;
    std::vector<Coin*> coins;
    bool hasLevelManager = false;
    bool hasEndZone = false;
    bool hasEndZoneVolume = false;
    bool hasGround = false;
    bool isLevel = false;
};

LevelScan Scan(const std::vector<SceneObject*>& roots) {
    LevelScan s;
    s.players = AllOf<PlayerController>(roots);
    s.enemies = AllOf<EnemyController>(roots);
    s.cannons = AllOf<Cannon>(roots);
    s.bosses = AllOf<Boss>(roots);
    s.gates = AllOf<UpgradeWall>(roots);
    s.coins = AllOf<Coin>(roots);
    s.hasLevelManager = !AllOf<LevelManager>(roots).empty();
    s.hasEndZone = !AllOf<EndZone>(roots).empty();
    Walk(roots, [&](SceneObject& o) {
        auto* volume = o.GetComponent<platform::ContactVolume>();
        if (o.tag == Constant::ENDZONE && volume) s.hasEndZoneVolume = true;
        // A trigger does not count as ground, because only a solid volume stops a falling body.
        if (o.tag == Constant::TAG_GROUND && volume && !volume->isTrigger) s.hasGround = true;
    });
    // One of these pieces is enough to make the scene a level and put it under all the checks.
    // Gates, coins and ground alone do not, so a scene with none of the listed pieces passes
    // unchecked.
    s.isLevel = !s.players.empty() || !s.enemies.empty() || !s.cannons.empty() || !s.bosses.empty() ||
                s.hasLevelManager || s.hasEndZone || !AllOf<Gamemanager>(roots).empty() ||
                !AllOf<UiController>(roots).empty();
    return s;
}

// Enemies and coins that one burst of `range` around any of them reaches, at their places in the scene.
struct BurstReach {
    // Each count is the most found for its own kind, and the two may come from different centres.
    // If one centre reaches 5 enemies and no coins and another 1 enemy and 4 coins, the result is
    // 5 and 4.
    int enemies = 0;
    int coins = 0;
};
// Linear in the level's size: the centres sit in a grid of cells one range wide, so a
// burst around any of them reaches only its own cell and the 26 around it, and a cell
// whose neighbourhood holds no more than the best found so far is not counted at all
// (that keeps a heap of coins at one spot linear too).
BurstReach MostInOneBurst(const LevelScan& s, float range) {
    struct Point {
        platform::Vec3 at;
        bool enemy;
    };
    std::vector<Point> points;
    points.reserve(s.enemies.size() + s.coins.size());
    for (auto* e : s.enemies) points.push_back({e->Object().Position(), true});
    for (auto* c : s.coins) points.push_back({c->Object().Position(), false});

    // A cell must be at least one range wide, or a point within range could lie beyond the
    // neighbouring cells. The floor keeps a range of zero from dividing by zero.
    const float cell = std::max(range, 1e-3f);
    // Far-off cells are clamped together: that costs only speed, the distance test stays exact.
    const auto index = [cell](float v) {
        // Rounds down rather than toward zero, so the cells on both sides of the origin stay
        // apart: with a cell of 3, the value 7 falls in cell 2 and -1 in cell -1.
        return static_cast<int64_t>(std::clamp(std::floor(v / cell), -1048576.0f, 1048576.0f));
    };
    // Packs three indices into one number without collisions. Clamped indices and their neighbours
    // stay within 1048577 of zero, which is 2097155 different values, fewer than the factor
    // 2097169. The largest result, about 4.6e18, still fits in 64 signed bits. Widening the clamp
    // means changing the factor too.
    const auto key = [](int64_t x, int64_t y, int64_t z) { return ((x * 2097169) + y) * 2097169 + z; };
    std::unordered_map<int64_t, std::vector<size_t>> cells;
    for (size_t i = 0; i < points.size(); ++i) {
        const platform::Vec3& p = points[i].at;
        cells[key(index(p.x), index(p.y), index(p.z))].push_back(i);
    }
    BurstReach best;
    std::vector<size_t> near;
    for (const auto& [k, members] : cells) {
        // The key is not unpacked again. All members share one cell, so the first one gives its
        // indices.
        const platform::Vec3& first = points[members.front()].at;
        const int64_t cx = index(first.x), cy = index(first.y), cz = index(first.z);
        near.clear();
        // Counts everything in the 27 cells, near enough or not. No centre in this cell can reach
        // more than that, which is what makes the skip below correct.
        BurstReach bound;
        for (int64_t dx = -1; dx <= 1; ++dx)
            for (int64_t dy = -1; dy <= 1; ++dy)
                for (int64_t dz = -1; dz <= 1; ++dz) {
                    const auto it = cells.find(key(cx + dx, cy + dy, cz + dz));
                    if (it == cells.end()) continue;
                    for (size_t j : it->second) {
                        near.push_back(j);
                        (points[j].enemy ? bound.enemies : bound.coins) += 1;
                    }
                }
        if (bound.enemies <= best.enemies && bound.coins <= best.coins) continue;
        for (size_t i : members) {
            BurstReach r;
            for (size_t j : near) {
                // Each point is also compared with itself at distance zero, so an enemy alone in
                // the level still counts as one reached.
                if (glm::distance(points[j].at, points[i].at) <= range) (points[j].enemy ? r.enemies : r.coins) += 1;
            }
            best.enemies = std::max(best.enemies, r.enemies);
            best.coins = std::max(best.coins, r.coins);
        }
    }
    return best;
}

// How far an enemy's body reaches beside its origin: its own box volumes, at its
// scale (a brute's reaches further than a sprinter's).
float BodyReach(const SceneObject& enemy) {
    // Takes the larger of the reaches along x and z and ignores the side the box is shifted to. A
    // box with centre x 0.2 and size x 1 at scale 1.5 reaches (0.2 + 0.5) * 1.5 = 1.05. An enemy
    // without a box of its own gives 0 and is then judged by its origin alone.
    std::vector<platform::BoxVolume*> boxes;
    enemy.GetComponents(boxes);
    const platform::Vec3 scale = glm::abs(enemy.LossyScale());
    float reach = 0;
    for (const platform::BoxVolume* box : boxes) {
        const platform::Vec3 far = (glm::abs(box->centre) + box->size * 0.5f) * scale;
        reach = std::max({reach, far.x, far.z});
    }
    return reach;
}

// Looser than RequireTag: the tag may sit on the enemy itself or on a descendant that carries a
// contact volume. A tagged descendant without a volume does not count.
bool CarriesEnemyTag(const SceneObject& enemy) {
    if (enemy.tag == Constant::ENEMY) return true;
    std::vector<platform::ContactVolume*> volumes;
    enemy.GetComponentsInChildren(volumes, true);
    return std::any_of(volumes.begin(), volumes.end(),
                       [](const platform::ContactVolume* v) { return v->Object().tag == Constant::ENEMY; });
}

// Compares the tag of the very object that holds the component; a tag on a parent or child does
// not help.
template <class T>
void RequireTag(const std::vector<SceneObject*>& roots, const std::string& tag, const char* what,
                const std::function<void(const SceneObject&, const std::string&)>& report) {
    for (T* c : AllOf<T>(roots))
        if (c->Object().tag != tag)
            report(c->Object(), std::string(what) + " must be tagged \"" + tag + "\"");
}

}  // namespace

// Adds to problems and never clears it, so results from several checks can share one list. The
// pool checks come last because an unreadable budget ends the function early, and everything
// before them must still be reported.
void CheckLevel(const std::string& file, const std::vector<SceneObject*>& roots, const PoolBudget& budget,
                std::vector<SceneProblem>& problems) {
    const LevelScan s = Scan(roots);
    if (!s.isLevel) return;
    auto at = [&](const SceneObject& o, const std::string& message) {
        problems.push_back({file, ObjectPath(o), message});
    };
    auto scene = [&](const std::string& message) { problems.push_back({file, "/", message}); };

    // --- The path
    SceneObject* path = nullptr;
    // Takes the first object of that name in walking order. The tests below form one chain, so a
    // bad path gives a single problem, the most basic one.
    Walk(roots, [&](SceneObject& o) {
        if (!path && o.name == "waypoints") path = &o;
    });
    if (!path)
        scene("no object named \"waypoints\" (the path the player and the crowd follow)");
    else if (path->ChildCount() == 0)
        at(*path, "\"waypoints\" has no children: the path needs at least one waypoint");
    else if (!ActiveInScene(*path))
        at(*path, "\"waypoints\" is inactive, so nobody finds the path");

    // --- The actors every level needs
    if (s.players.empty()) scene("no player (an object with a PlayerController)");
    for (size_t i = 1; i < s.players.size(); ++i)
        at(s.players[i]->Object(), "a second player: a level has one");
    if (!s.hasLevelManager) scene("no LevelManager (the level's number and bonus flag)");
    // Levels are numbered in build order: the analytics tell scenes apart by it.
    for (size_t i = 0; i < budget.build.size(); ++i) {
        const std::string& entry = budget.build[i];
        // The file may be given with a longer path than the build list has.
        // "/game/scenes/two.json" matches "scenes/two.json", and the slash in the test keeps
        // "/game/myscenes/two.json" from matching. A scene outside the build list gets no number
        // check.
        const bool same = file == entry || (file.size() > entry.size() && file.ends_with("/" + entry));
        if (!same) continue;
        // Level numbers start at 1 and build indices at 0, so the scene at index 2 must carry
        // Level 3.
        const int want = static_cast<int>(i) + 1;
        for (LevelManager* level : AllOf<LevelManager>(roots)) {
            if (level->Level != want)
                at(level->Object(), "LevelManager Level is " + std::to_string(level->Level) + " but this scene is " +
                                        "number " + std::to_string(want) + " of the build (index " +
                                        std::to_string(i) + "): levels are numbered in build order");
        }
        break;
    }
    if (!s.hasEndZone && s.cannons.empty())
        scene("neither an end zone (EndZone, the truck) nor a cannon: the level cannot end");
    if (s.hasEndZone && !s.hasEndZoneVolume)
        scene("the truck has no volume tagged \"EndZone\" for the crowd to reach");
    if (!s.hasGround) scene("no solid ground tagged \"Ground\": bombs would never burst on landing");
    for (size_t i = 1; i < s.cannons.size(); ++i)
        at(s.cannons[i]->Object(), "a second cannon: a level has one");
    if (!s.cannons.empty() && s.bosses.empty())
        at(s.cannons.front()->Object(), "a cannon but no boss to fire at");
    if (s.cannons.empty())
        for (Boss* b : s.bosses) at(b->Object(), "a boss but no cannon for it to charge");

    // --- Tags the game compares
    RequireTag<PlayerController>(roots, Constant::PLAYER, "the player", at);
    RequireTag<DeadZone>(roots, Constant::DEADZONE, "a dead zone", at);
    RequireTag<ExtractionZone>(roots, Constant::ENDZONE, "the truck's zone", at);
    RequireTag<BlockItem>(roots, Constant::BLOCK, "a block", at);
    RequireTag<UpgradeWall>(roots, Constant::UPGRADEWALL, "a gate", at);
    RequireTag<Cannon>(roots, Constant::CANNON, "the cannon", at);
    for (EnemyController* e : s.enemies)
        if (!CarriesEnemyTag(e->Object()))
            at(e->Object(), "an enemy must be tagged \"Enemy\" (itself or one of its volumes)");

    // --- The crowd
    SceneObject* crowd = nullptr;
    Walk(roots, [&](SceneObject& o) {
        if (!crowd && o.name == CROWD_NAME) crowd = &o;
    });
    // Only a direct child passes, so an enemy grouped under another object inside the crowd is
    // reported too. Without a crowd object every enemy is reported.
    for (EnemyController* e : s.enemies)
        if (!crowd || e->Object().Parent() != crowd)
            at(e->Object(), std::string("an enemy outside \"") + CROWD_NAME + "\": the game never starts it");
    if (crowd) {
        for (SceneObject* child : crowd->Children())
            if (!child->GetComponent<EnemyController>())
                at(*child, "a child of the crowd without an EnemyController");
        if (!s.enemies.empty() && !crowd->GetComponent<EnemyContainer>())
            at(*crowd, "the crowd has no EnemyContainer: the last enemy's fall never wins the level");
    }

    // A coin an enemy stands on is picked up in the scene's first physics step, before
    // Play: free coins that the player never earned.
    for (Coin* coin : s.coins) {
        // Only volumes on the coin's and the enemy's own objects are compared, not those of their
        // children.
        std::vector<platform::SphereVolume*> spheres;
        coin->Object().GetComponents(spheres);
        const platform::Vec3 scale = glm::abs(coin->Object().LossyScale());
        for (const platform::SphereVolume* sphere : spheres) {
            const platform::Vec3 c = coin->Object().TransformPoint(sphere->centre);
            const float r = sphere->radius * std::max({scale.x, scale.y, scale.z});
            const EnemyController* touching = nullptr;
            for (EnemyController* e : s.enemies) {
                std::vector<platform::ContactVolume*> volumes;
                e->Object().GetComponents(volumes);
                for (const platform::ContactVolume* v : volumes) {
                    if (TouchesSphere(*v, c, r)) touching = e;
                }
                if (touching) break;
            }
            if (touching) {
                char where[64];
                std::snprintf(where, sizeof where, " (at %.1f, %.1f, %.1f)", c.x, c.y, c.z);
                at(coin->Object(), "a coin" + std::string(where) + " touches the enemy " +
                                       ObjectPath(touching->Object()) +
                                       " where it starts: the crowd picks it up before Play");
                // One report per coin is enough, whichever of its spheres is touched.
                break;
            }
        }
    }

    // A runner that starts in the water drowns before the crowd is counted: it stays
    // on the roll and the level can never be won.
    for (Water* water : AllOf<Water>(roots)) {
        std::vector<platform::BoxVolume*> boxes;
        water->Object().GetComponents(boxes);
        for (EnemyController* e : s.enemies) {
            for (const platform::BoxVolume* box : boxes) {
                const platform::Vec3 local =
                    water->Object().InverseTransformPoint(e->Object().Position()) - box->centre;
                // Kept above zero because the body's reach is divided by it below.
                const platform::Vec3 scale =
                    glm::max(glm::abs(water->Object().LossyScale()), platform::Vec3(1e-6f));
                const float reach = BodyReach(e->Object());
                // Grows the water's box by the body's reach, turned from world units into the
                // water's own. A width of 10 at scale 2 and a reach of 1 give 5 + 0.5 = 5.5 on
                // each side. The height is not grown: there the enemy's origin itself must be
                // inside.
                const platform::Vec3 half = box->size * 0.5f + platform::Vec3(reach, 0, reach) / scale;
                if (std::abs(local.x) <= half.x && std::abs(local.y) <= half.y &&
                    std::abs(local.z) <= half.z) {
                    const platform::Vec3 p = e->Object().Position();
                    char where[64];
                    std::snprintf(where, sizeof where, " (child %d, at %.1f, %.1f, %.1f)",
                                  e->Object().SiblingIndex(), p.x, p.y, p.z);
                    at(e->Object(),
                       "an enemy" + std::string(where) + " starts inside the water of " +
                           ObjectPath(water->Object()) +
                           ": it drowns before the crowd is counted and the level cannot be won");
                    // Leaves only the loop over this water's boxes, so an enemy is named once for
                    // each water it starts in.
                    break;
                }
            }
        }
    }

    // --- Sounds: the level's sound table has a clip for every sound the game plays.
    for (const AudioManager* audio : AllOf<AudioManager>(roots)) {
        const SoundClipData* table = audio->soundClipData.get();
        if (!table) {
            at(audio->Object(), "the AudioManager has no soundClipData");
            continue;
        }
        // A sound's number is its place in both lists, so a table shorter than SOUND_NAMES is
        // reported for every name past its end. The problem is put on the table's own file, where
        // the clip has to be added.
        for (size_t id = 0; id < SOUND_NAMES.size(); ++id)
            if (id >= table->audios.size() || !table->audios[id])
                problems.push_back({table->assetPath, "/audios",
                                    std::string("no sound \"") + SOUND_NAMES[id] + "\"; the game plays it"});
    }

    // --- Pools
    if (!budget.found) {
        // With a known file the problem points at the broken value itself. Otherwise it is put on
        // this scene's root.
        if (budget.problemFile.empty()) {
            scene(budget.problem);
        } else {
            problems.push_back({budget.problemFile, budget.problemWhere, budget.problem});
        }
        return;
    }
    const std::string from = " (pool manager of " + budget.source + ")";
    // Compares a pool's stock with the most copies this level can have out at one moment. The
    // problem goes to the object that causes the need, or to the scene's root when `where` is
    // null.
    auto needPool = [&](int id, int need, const SceneObject* where, const std::string& why) {
        if (budget.Amount(id) >= need) return;
        const std::string message = std::string("pool \"") + PoolId::NAMES[static_cast<size_t>(id)] + "\" holds " +
                                    std::to_string(budget.Amount(id)) + " but this level can have " +
                                    std::to_string(need) + " out at once: " + why + from;
        if (where)
            at(*where, message);
        else
            scene(message);
    };
    problems.insert(problems.end(), budget.poolProblems.begin(), budget.poolProblems.end());

    int bombs = 0;
    const SceneObject* firePoint = nullptr;
    if (!s.players.empty()) {
        PlayerController* player = s.players.front();
        firePoint = player->firePoint.Get();
        // A missing firePoint counts as no throw points. bombs then stays 0 and the report falls
        // on the player instead.
        const int throwPoints = firePoint ? firePoint->ChildCount() : 0;
        if (throwPoints == 0)
            at(firePoint ? *firePoint : player->Object(), "the player has no throw point under firePoint");
        // Copies are made only at gates, so a level without them needs one bomb per throw point.
        // With 3 throw points and 2 copies the need is 3 x 3 = 9, and without gates it is 3.
        const int perThrowPoint = s.gates.empty() ? 1 : 1 + budget.bombCopies;
        bombs = throwPoints * perThrowPoint;
        needPool(PoolId::EXPLOSIVE, bombs, firePoint ? firePoint : &player->Object(),
                 std::to_string(throwPoints) + " throw points x " + std::to_string(perThrowPoint) +
                     (s.gates.empty() ? " (no gates)" : " (the bomb and its copies at a gate)"));
        needPool(PoolId::CONFETTI, PlayerController::WIN_CONFETTI, &player->Object(),
                 "the win sets off " + std::to_string(PlayerController::WIN_CONFETTI) + " confetti bursts");
    }
    if (!s.cannons.empty()) {
        needPool(PoolId::CANNON_BALL, 1, &s.cannons.front()->Object(), "the cannon fires a ball");
        // The copies of a ball come out of the same pool as thrown bombs. The larger of the two
        // needs is asked for, not their sum: 9 bombs and 12 ball copies need 12.
        if (!s.gates.empty())
            needPool(PoolId::EXPLOSIVE, std::max(bombs, budget.ballCopies), &s.cannons.front()->Object(),
                     "a cannon ball through a gate makes its copies from the bombs' pool");
    }
    // bombs above zero also means that firePoint was found, since its children are what was
    // counted.
    if (bombs > 0)
        needPool(budget.bombBurstPool, bombs, firePoint,
                 "every bomb of a throw may burst at the same moment");
    if (!AllOf<Water>(roots).empty()) {
        // Water swallows bombs without a burst: a throw that falls short drowns whole.
        const int drowned = bombs + (s.cannons.empty() ? 0 : 1);
        needPool(PoolId::WATER_SPLASH, drowned, nullptr,
                 "every bomb of a throw" + std::string(s.cannons.empty() ? "" : " and a cannon ball") +
                     " may fall into the water at once, each with its splash");
    }
    // The popups cover both counts together because enemies and coins each show a number. As the
    // two maxima may belong to different centres, the sum can be higher than any single burst
    // needs, but not lower than what a burst at one of these centres needs.
    const BurstReach reach = MostInOneBurst(s, budget.bombRange);
    needPool(PoolId::POPUP, reach.enemies + reach.coins, nullptr,
             "one burst reaches " + std::to_string(reach.enemies) + " enemies and " +
                 std::to_string(reach.coins) + " coins, each shows its number");
    needPool(PoolId::HIT_EFFECT, reach.enemies, nullptr,
             "one burst hits " + std::to_string(reach.enemies) + " enemies");
    needPool(PoolId::COIN_BURST, reach.coins, nullptr,
             "one burst collects " + std::to_string(reach.coins) + " coins");
}

namespace {
// The checks join every strict scene load of --check-scene and --check-build.
[[maybe_unused]] const bool registered = platform::RegisterSceneCheck(
    [](const std::string& file, const std::vector<SceneObject*>& roots, std::vector<SceneProblem>& problems) {
        // CheckLevel makes the same test, but asking here first spares other scenes the cost of
        // ReadPoolBudget, which builds the first scene anew on each call, and keeps
        // CheckRestatedTuning to levels.
        if (!Scan(roots).isLevel) return;
        CheckLevel(file, roots, ReadPoolBudget(), problems);
        CheckRestatedTuning(file, problems);
    });
}  // namespace

}  // namespace game
