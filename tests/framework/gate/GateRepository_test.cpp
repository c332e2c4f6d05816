/*
 * Tests the gate repository returned by gate_repo_instance. The tests cover listing id hashes in
 * catalogue order under mode filters, lookup by hash, by id and through repo_get_by_hash, empty
 * results for unknown keys, one instance seen by every thread, and a separately loaded repository
 * that matches the instance in content. They also check find_gate_shape's exact, case-sensitive
 * match on shape ids. Expected listings come from catalogue_hashes, which hashes the seven ids
 * below with string_hash.
 */
#include "framework/gate/GateRepository.h"

#include "core/StringHash.h"
#include "core/states/FilmGateDefaults.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace korvell {
namespace {

// The seven gate ids in the order get_ids must list their hashes; catalogue_hashes keeps this
// order.
const char* const catalogue[7] = {"film_gates_super_8mm_133",          "film_gates_standard_16mm_137",
                                  "film_gates_super_16mm_166",         "film_gates_ultra_16mm_185",
                                  "film_gates_academy_super_35mm_137", "film_gates_widescreen_35mm_185",
                                  "film_gates_ultra_panavision_65mm_276"};

std::vector<std::uint64_t> catalogue_hashes() {
    std::vector<std::uint64_t> hashes;
    for (const char* id : catalogue) hashes.push_back(string_hash(id));
    return hashes;
}

TEST(GateRepository, ListsIdsInCatalogueOrder) {
    const GateRepository& repository = gate_repo_instance();
    struct filter_case {
        const char* name;
        std::vector<std::int32_t> filter;
        std::vector<std::uint64_t> expected;
    };
    // Modes 0 and 1 each list every gate, and asking for both lists each gate once rather than
    // twice; mode 2 matches no gate and gives an empty list.
    const filter_case cases[] = {
        {"empty filter", {}, catalogue_hashes()},
        {"mode 0", {0}, catalogue_hashes()},
        {"mode 1", {1}, catalogue_hashes()},
        {"both modes list each gate once", {0, 1}, catalogue_hashes()},
        {"unknown mode", {2}, {}},
    };
    for (const filter_case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(repository.get_ids(c.filter), c.expected);
    }
    // Besides the full comparison, the first listed hash must be the Super 8 gate's.
    EXPECT_EQ(repository.get_ids({}).front(), string_hash("film_gates_super_8mm_133"));
}

TEST(GateRepository, FindsGatesByHashAndId) {
    const GateRepository& repository = gate_repo_instance();
    // default_gate_id_hash must resolve to the Super 35 record; the returned pointer is kept to
    // compare against a second lookup below.
    const auto by_default = repository.get(default_gate_id_hash());
    ASSERT_TRUE(by_default);
    EXPECT_EQ(by_default->name, "Super 35mm 1.37:1");
    EXPECT_EQ(repository.get_by_id("film_gates_ultra_16mm_185")->name, "Ultra 16mm 1.85:1");
    // The free function repo_get_by_hash must find the same record as get.
    EXPECT_EQ(repo_get_by_hash(repository, string_hash("film_gates_super_8mm_133"))->name, "Super 8mm 1.33:1");
    // The same shared record every time.
    EXPECT_EQ(repository.get(default_gate_id_hash()), by_default);
}

TEST(GateRepository, AMissingHashIsEmptyAndChangesNothing) {
    const GateRepository& repository = gate_repo_instance();
    // The lookup for hash 0 is made twice so that a miss is shown to leave nothing behind for the
    // next lookup.
    EXPECT_FALSE(repository.get(0));
    EXPECT_FALSE(repository.get(0));
    EXPECT_FALSE(repo_get_by_hash(repository, 0));
    // An id that is only a prefix of a catalogue id does not match.
    EXPECT_FALSE(repository.get_by_id("film_gates_super_8mm"));
    // After the misses above, the listing is still the full catalogue.
    EXPECT_EQ(repository.get_ids({}), catalogue_hashes());
}

TEST(GateRepository, OneInstanceForEveryThread) {
    // Eight threads each record the address they get; every address must equal the one the main
    // thread gets after all threads have joined.
    std::vector<const GateRepository*> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&seen, i] {
            seen[i] = &gate_repo_instance();
            EXPECT_TRUE(seen[i]->get(default_gate_id_hash()));
        });
    for (std::thread& thread : threads) thread.join();
    for (const GateRepository* repository : seen) EXPECT_EQ(repository, &gate_repo_instance());
}

// A repository built and loaded by hand lists the same ids but holds its own records, so its
// pointers differ from the instance's while the ids match.
TEST(GateRepository, ALoadedRepositoryEqualsTheInstance) {
    GateRepository repository;
    repository.load();
    EXPECT_EQ(repository.get_ids({}), catalogue_hashes());
    // Its own records, with the same contents.
    EXPECT_NE(repository.get(default_gate_id_hash()), gate_repo_instance().get(default_gate_id_hash()));
    EXPECT_EQ(repository.get(default_gate_id_hash())->id, default_gate_id);
}

// Shape lookup is case-sensitive. Super 16's second shape is spelled with a capital S and Super
// 35's in lower case, so each gate accepts only its own spelling and throws runtime_error for the
// other or for an empty name.
TEST(FindGateShape, ComparesIdsExactly) {
    const auto super_16 = gate_repo_instance().get_by_id("film_gates_super_16mm_166");
    ASSERT_TRUE(super_16);
    EXPECT_EQ(&find_gate_shape(*super_16, "film_gate_neat_Sharp"), &super_16->shapes[1]);
    EXPECT_EQ(&find_gate_shape(*super_16, "film_gate_empty"), &super_16->shapes[3]);
    try {
        find_gate_shape(*super_16, "film_gate_neat_sharp");
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        // The message must name the id that was asked for.
        EXPECT_EQ(std::string(e.what()), "Korvell error: Gate film_gate_neat_sharp not found: ");
    }
    const auto super_35 = gate_repo_instance().get(default_gate_id_hash());
    EXPECT_EQ(&find_gate_shape(*super_35, "film_gate_neat_sharp"), &super_35->shapes[1]);
    EXPECT_THROW(find_gate_shape(*super_35, "film_gate_neat_Sharp"), std::runtime_error);
    EXPECT_THROW(find_gate_shape(*super_35, ""), std::runtime_error);
}

} // namespace
} // namespace korvell
