#pragma once

// The steps of a chain by name, for the composition tests of the base and post chains.

#include "core/State.h"
#include "framework/processor/Filter.h"
#include "gpu/runtime/Kernel.h"
#include "tests/framework/processor/ChainStates.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace korvell::test {

using step_names = std::vector<std::string>;
/// A chain's kernel members by name; empty pointers for those it did not make.
using named_kernels = std::vector<std::pair<std::string, std::shared_ptr<Kernel>>>;

/// The chain's steps named after `members`, in chain order ("?" for a step none of them is).
inline step_names chain_steps(const Filter& chain, const named_kernels& members) {
    step_names named(chain.size(), "?");
    for (const auto& [name, kernel] : members) {
        if (!kernel) continue;
        const int index = chain.index_of(kernel);
        EXPECT_GE(index, 0) << name << " is made but not in the chain";
        if (index >= 0) named[static_cast<std::size_t>(index)] = name;
    }
    return named;
}

/// The names of the steps that are on, in chain order.
inline step_names enabled_chain_steps(const Filter& chain, const named_kernels& members) {
    step_names on;
    const auto named = chain_steps(chain, members);
    for (std::size_t i = 0; i < named.size(); ++i)
        if (chain.is_enabled(static_cast<int>(i))) on.push_back(named[i]);
    return on;
}

/// Tools made present over a State without any, and the steps a chain built for it must have.
struct composition_row {
    const char* name;
    std::function<void(State&)> present;
    step_names steps;
};

/// For each row, `steps_for`(State) must give the row's steps.
inline void expect_compositions(const std::vector<composition_row>& rows,
                                const std::function<step_names(const State&)>& steps_for) {
    for (const composition_row& r : rows) {
        SCOPED_TRACE(r.name);
        State state = no_tools_state();
        r.present(state);
        EXPECT_EQ(steps_for(state), r.steps);
    }
}

} // namespace korvell::test
