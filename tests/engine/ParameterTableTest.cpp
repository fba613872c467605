/*
 * Checks how a parameter index finds its table: 0 and 1 belong to tables3, and from 2 on the index
 * less 2 picks from tables2, so 251 reaches entry 249, the last.
 */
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
    // Made so that a lookup without subtracting 2 would be caught at index 2.
    m.tables2[2] = std::make_unique<Table>();
    m.tables3[1] = std::make_unique<Table>();
    EXPECT_EQ(m.ParameterTable(1), m.tables3[1].get());
    EXPECT_EQ(m.ParameterTable(0), nullptr);  // not made
    EXPECT_EQ(m.ParameterTable(2), m.tables2[0].get());
    EXPECT_EQ(m.ParameterTable(251), m.tables2[249].get());
    EXPECT_EQ(m.ParameterTable(252), nullptr);
    EXPECT_EQ(m.ParameterTable(-1), nullptr);
}

}  // namespace
}  // namespace zelvo::test
