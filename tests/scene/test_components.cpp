/*
 * Holds the journal that the recording component writes to, the larger field tables, and the
 * registrations that let scene files name these component types. Loading fills a component through
 * its table, and a table's own rule then judges the values together.
 */
#include "scene/test_components.h"

namespace scenetest {

// Created on the first call and kept until the program ends, so lines carry over between tests
// unless cleared. Callers clear it through the returned reference.
std::vector<std::string>& Journal() {
    static std::vector<std::string> lines;
    return lines;
}

void AllKinds::Describe(FieldTable<AllKinds>& t) {
    t.Field("flag", &AllKinds::flag)
        .Field("number", &AllKinds::number)
        .Field("amount", &AllKinds::amount)
        .Field("text", &AllKinds::text)
        .Field("size", &AllKinds::size)
        .Field("offset", &AllKinds::offset)
        .Field("turn", &AllKinds::turn)
        .Field("tint", &AllKinds::tint)
        .Field("mood", &AllKinds::mood)
        .Field("target", &AllKinds::target)
        .Field("recorder", &AllKinds::recorder)
        .Field("prefab", &AllKinds::prefab)
        .Field("steps", &AllKinds::steps)
        .Field("waypoints", &AllKinds::waypoints)
        .Field("spawn", &AllKinds::spawn)
        .Field("waves", &AllKinds::waves);
}

void Ranged::Describe(FieldTable<Ranged>& t) {
    t.Field("radius", &Ranged::radius, Above(0))
        .Field("size", &Ranged::size, Above(0))
        .Field("counts", &Ranged::counts, AtLeast(0))
        .Field("names", &Ranged::names)
        .Field("pick", &Ranged::pick, AtLeast(0))
        .Field("recorder", &Ranged::recorder)
        .Check([](const Ranged& r) -> std::optional<FieldProblem> {
            // With two names, pick may be 0 or 1. An empty list accepts every pick, so a component
            // left at its defaults passes.
            if (r.names.empty() || r.pick < static_cast<int>(r.names.size())) return std::nullopt;
            return FieldProblem{"pick", -1, "names no entry of names"};
        });
}

BLASTLINE_COMPONENT(Recorder);
BLASTLINE_COMPONENT(Hurtable);
BLASTLINE_COMPONENT(AllKinds);
BLASTLINE_COMPONENT(Base);
BLASTLINE_COMPONENT(Derived);
BLASTLINE_COMPONENT(Ranged);

}  // namespace scenetest
