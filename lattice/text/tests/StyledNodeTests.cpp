/*
 * Checks that a styled element can be made with no arguments.
 */
#include "lattice/text/LTStyledElement.h"

#include <gtest/gtest.h>

using namespace zd;

TEST(StyledNode, Placeholder) { EXPECT_TRUE(make<LTStyledElement>()); }
