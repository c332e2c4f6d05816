/*
 * Checks PrintProfileChoices, the list of print profiles offered for choice. It holds three
 * built-in entries, and refill() inserts database profiles before the last of them. copy() hands
 * out a snapshot, and the last test checks from several threads that a snapshot is always one
 * whole list, never a mix of two refills.
 */
#include "platform/PrintProfileChoices.h"

#include "core/StringHash.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace korvell::platform {
namespace {

// The caption and path are derived from the id, so each entry's source record can be recognised.
ProfileInfo print_record(const std::string& id) {
    ProfileInfo record;
    record.id = id;
    record.caption = "Caption of " + id;
    record.local_path = "/LUTs/print/" + id + ".mlut";
    return record;
}

std::vector<std::string> ids_of(const std::vector<PrintProfileChoice>& choices) {
    std::vector<std::string> ids;
    for (const auto& choice : choices) ids.push_back(choice.id);
    return ids;
}

TEST(PrintProfileChoices, FreshListHoldsTheBuiltIns) {
    const PrintProfileChoices list;
    const auto choices = list.copy();
    ASSERT_EQ(ids_of(choices), (std::vector<std::string>{"linear", "cineon:film-log", "kodak:endura-glossy:paper"}));
    struct flags_case {
        const char* name;
        bool compensate, normalize, cineon;
    };
    const flags_case expected[] = {{"Linear", false, true, false},
                                   {"Cineon Film Log", true, false, true},
                                   {"Kodak Endura Glossy Paper", false, false, false}};
    // The built-ins differ only in name and the three flags. Each has no file, and its hash is
    // string_hash of its id.
    for (std::size_t i = 0; i < choices.size(); ++i) {
        SCOPED_TRACE(choices[i].id);
        EXPECT_EQ(choices[i].name, expected[i].name);
        EXPECT_EQ(choices[i].id_hash, string_hash(choices[i].id));
        EXPECT_TRUE(choices[i].is_builtin);
        EXPECT_TRUE(choices[i].file_path.empty());
        EXPECT_EQ(choices[i].compensate_paper, expected[i].compensate);
        EXPECT_EQ(choices[i].normalize_film, expected[i].normalize);
        EXPECT_EQ(choices[i].cineon_print_space, expected[i].cineon);
        EXPECT_FALSE(choices[i].uses_target_white);
    }
    // The process-wide list from print_profile_list_instance() must match a fresh list here.
    EXPECT_EQ(print_profile_list_instance().copy(), choices);
}

TEST(PrintProfileChoices, RefillPutsDatabaseProfilesBeforeTheLastBuiltIn) {
    PrintProfileChoices list;
    list.refill({print_record("b"), print_record("a")});
    const auto choices = list.copy();
    // Database entries keep the order given, b before a; they are not sorted.
    EXPECT_EQ(ids_of(choices),
              (std::vector<std::string>{"linear", "cineon:film-log", "b", "a", "kodak:endura-glossy:paper"}));
    const auto& entry = choices[2];
    EXPECT_EQ(entry.name, "Caption of b");
    EXPECT_EQ(entry.file_path, "/LUTs/print/b.mlut");
    EXPECT_EQ(entry.id_hash, string_hash("b"));
    EXPECT_FALSE(entry.is_builtin);
    // Every database entry compensates the paper, uses the target white and is stored in the
    // container; none normalizes film or uses the Cineon print space.
    EXPECT_TRUE(entry.compensate_paper && entry.uses_target_white && entry.stored_in_container);
    EXPECT_FALSE(entry.normalize_film || entry.cineon_print_space);

    // A later refill replaces the database entries instead of adding to them.
    list.refill({print_record("c")});
    EXPECT_EQ(ids_of(list.copy()), (std::vector<std::string>{"linear", "cineon:film-log", "c", "kodak:endura-glossy:paper"}));
    list.refill({});
    // An empty refill leaves exactly the built-ins.
    EXPECT_EQ(list.copy(), PrintProfileChoices::builtins());
}

TEST(PrintProfileChoices, CopiesNeverSeeAHalfRefilledList) {
    std::vector<ProfileInfo> small{print_record("only")}, large;
    // Forty entries make each refill long, so a copy taken partway through would likely show.
    for (int i = 0; i < 40; ++i) large.push_back(print_record("p" + std::to_string(i)));
    PrintProfileChoices list;
    list.refill(small);
    const auto small_list = list.copy();
    list.refill(large);
    const auto large_list = list.copy();

    std::atomic<bool> stop{false};
    std::atomic<int> torn{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 3; ++r)
        readers.emplace_back([&] {
            while (!stop) {
                const auto copy = list.copy();
                // Any copy that matches neither full list counts as a torn read.
                if (copy != small_list && copy != large_list) ++torn;
            }
        });
    // Refills alternate between the two lists while the readers copy. The last one, i = 199, is
    // odd and refills small.
    for (int i = 0; i < 200; ++i) list.refill(i % 2 ? small : large);
    stop = true;
    for (auto& reader : readers) reader.join();
    EXPECT_EQ(torn, 0);
}

} // namespace
} // namespace korvell::platform
