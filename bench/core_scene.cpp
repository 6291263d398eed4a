// The cost of building objects: instantiating a 20-object template and loading
// a 2,000-object scene file (parse, build, references, activation).

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "bench/core_figures.h"
#include "platform/app/engine.h"
#include "platform/scene/fields.h"

namespace {

using namespace platform;
namespace fs = std::filesystem;

// A component with a number and an object reference, like most of the game's.
class Marker : public Component {
public:
    float speed = 0;
    Ref<SceneObject> target;
    // These names are the keys that Squad writes into its component JSON, so the two have to
    // change together.
    static void Describe(FieldTable<Marker>& t) { t.Field("speed", &Marker::speed).Field("target", &Marker::target); }
};
BLASTLINE_COMPONENT(Marker);

// A squad: a root with 19 children in two levels, each with a Marker aiming at the root.
Json Squad(const std::string& name) {
    Json root = {{"name", name}, {"components", Json::array({{{"type", "Marker"}, {"speed", 1.5}}})}};
    Json children = Json::array();
    for (int i = 0; i < 3; ++i) {
        // Target paths start at the object that holds the component: ".." leads from a group to
        // the root, and "../.." leads from a member past its group to the same root. Adding a
        // level means changing the paths.
        Json group = {{"name", "Group" + std::to_string(i)},
                      {"position", {i, 0, 1}},
                      {"components", Json::array({{{"type", "Marker"}, {"target", ".."}}})}};
        Json members = Json::array();
        // Six members in the first group and five in each of the others make 1 + 3 + 16 = 20
        // objects, the size BenchFiles insists on.
        for (int j = 0; j < (i == 0 ? 6 : 5); ++j) {
            members.push_back({{"name", "Member" + std::to_string(j)},
                               {"rotation", {0, 30 * j, 0}},
                               {"components", Json::array({{{"type", "Marker"}, {"speed", j}, {"target", "../.."}}})}});
        }
        group["children"] = members;
        children.push_back(group);
    }
    root["children"] = children;
    return root;
}

// Counts the object itself and then its children recursively: a member without a "children" key
// gives 1, and the group of six gives 7.
size_t CountObjects(const Json& o) {
    size_t n = 1;
    if (o.contains("children")) {
        for (const auto& c : o["children"]) n += CountObjects(c);
    }
    return n;
}

// A temporary asset folder that lives as long as this object. Its big scene holds 100 squads of 20
// objects, which is where the 2,000 in the benchmark and figure names comes from.
struct BenchFiles {
    fs::path root;
    BenchFiles() {
        // mkdtemp overwrites the X characters with the unique name it creates, so this has to be a
        // writable array and not a pointer to a literal.
        char dir[] = "/tmp/blastline-bench-XXXXXX";
        root = mkdtemp(dir);
        fs::create_directories(root / "templates");
        fs::create_directories(root / "scenes");
        // Each stream is a temporary that closes at the end of its statement, so the files are
        // complete before an engine opens them.
        std::ofstream(root / "project.json") << R"({"tags": [], "layers": ["Default"]})";
        std::ofstream(root / "templates/squad.json") << Squad("Squad").dump();
        Json objects = Json::array();
        for (int i = 0; i < 100; ++i) objects.push_back(Squad("Squad" + std::to_string(i)));
        std::ofstream(root / "scenes/big.json") << Json{{"objects", objects}}.dump(1);
        std::ofstream(root / "scenes/empty.json") << R"({"objects": []})";
        if (CountObjects(Squad("x")) != 20) std::abort();
    }
    ~BenchFiles() { fs::remove_all(root); }
};

BenchFiles& Files() {
    static BenchFiles a;
    return a;
}

EngineConfig Config() {
    EngineConfig cfg;
    cfg.assetDir = Files().root;
    return cfg;
}

constexpr int INSTANCES = 1000;

void BM_InstantiateTemplate(benchmark::State& state) {
    Engine engine(Config());
    auto tmpl = platform::Assets::Get<Template>("templates/squad.json");
    std::vector<SceneObject*> made;
    // Room for a whole batch is set aside here and clear() keeps it, so the timed loop never pays
    // for the vector growing.
    made.reserve(INSTANCES);
    for (auto _ : state) {
        for (int i = 0; i < INSTANCES; ++i) {
            made.push_back(engine.GetWorld().Instantiate(*tmpl, {float(i), 0, 0}, QuatIdentity()));
        }
        // Destroying the batch is left out of the time, and it keeps the world from gaining
        // another 1,000 squads with each iteration.
        state.PauseTiming();
        for (SceneObject* o : made) engine.GetWorld().DestroyImmediate(o);
        made.clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * INSTANCES);
}
BENCHMARK(BM_InstantiateTemplate)->Unit(benchmark::kMillisecond)->MinTime(0.5);

void BM_LoadScene2000(benchmark::State& state) {
    Engine engine(Config());
    for (auto _ : state) {
        if (engine.Scenes().LoadPathNow("scenes/big.json")) state.SkipWithError("the scene did not load");
        state.PauseTiming();
        engine.Scenes().LoadPathNow("scenes/empty.json");  // the unload is not part of the figure
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoadScene2000)->Unit(benchmark::kMillisecond)->MinTime(0.5);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Files();
    corebench::KeepingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The key is the name the library builds from the function and its MinTime(0.5). If either
    // changes, this lookup yields 0 and the test below drops the figure without a message.
    const double instantiate = reporter.ns["BM_InstantiateTemplate/min_time:0.500"];
    const double load = reporter.ns["BM_LoadScene2000/min_time:0.500"];
    // The stored time is in nanoseconds for a whole iteration of 1,000 instances: 20,000,000 ns /
    // 1,000 / 1e3 gives 20 us per squad.
    if (instantiate > 0) corebench::Figure("template_instantiate_us", instantiate / INSTANCES / 1e3, "us");
    if (load > 0) corebench::Figure("scene_load_2000_ms", load / 1e6, "ms");
    benchmark::Shutdown();
    return 0;
}
