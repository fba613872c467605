/*
 * Checks how a parameter index picks a table from a module's two arrays: for the listener type, 0
 * and 1 go to tables3 and later ones to tables2 shifted down by two, whereas the tempo type uses
 * tables2 unshifted.
 */
#include "ParameterTable.h"

#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "Table.h"

namespace zelvo::test {
namespace {

TEST(ParameterTableTest, IndexesMapOntoTheModulesArraysWithinBounds) {
    EngineFixture f;
    ProbeModule m(*f.engine, kTypeListener);
    m.tables2[0] = std::make_unique<Table>();
    m.tables2[249] = std::make_unique<Table>();
    // Distinct from slot 0, so index 2 shows which of the two mappings was used.
    m.tables2[2] = std::make_unique<Table>();
    m.tables3[1] = std::make_unique<Table>();
    EXPECT_EQ(ParameterTable(m, 1), m.tables3[1].get());
    EXPECT_EQ(ParameterTable(m, 0), nullptr);  // not made
    EXPECT_EQ(ParameterTable(m, 2), m.tables2[0].get());
    EXPECT_EQ(ParameterTable(m, 251), m.tables2[249].get());
    EXPECT_EQ(ParameterTable(m, 252), nullptr);
    EXPECT_EQ(ParameterTable(m, -1), nullptr);

    m.type = kTypeTempo;  // a Metronome keeps them all in the second array
    EXPECT_EQ(ParameterTable(m, 2), m.tables2[2].get());
    EXPECT_EQ(ParameterTable(m, 249), m.tables2[249].get());
    EXPECT_EQ(ParameterTable(m, 250), nullptr);
    EXPECT_EQ(ParameterTable(m, -3), nullptr);
}

}  // namespace
}  // namespace zelvo::test
