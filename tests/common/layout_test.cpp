/*
 * Checks that setting, reading and clearing digital sample 17 touches only bit 14 of the second
 * 16-bit word.
 */
#include "common/OscLayout.h"

#include <gtest/gtest.h>

TEST(DigitalSamples, SeventeenthSampleIsWordOneBitFourteen) {
    uint16_t words[2] = {0, 0};
    SetDigitalSample(words, 17, true);
    EXPECT_EQ(words[0], 0);
    EXPECT_EQ(words[1], 1u << 14);
    EXPECT_TRUE(GetDigitalSample(words, 17));
    EXPECT_FALSE(GetDigitalSample(words, 16));
    SetDigitalSample(words, 17, false);
    EXPECT_EQ(words[1], 0);
}
