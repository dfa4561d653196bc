#pragma once

#include <gtest/gtest.h>

#include <string>
#include <system_error>

#include "convertfile.h"
#include "testoptions.h"

// A log of two entries that one read takes whole. Each platform makes the
// read after it fail in its own way.
inline const std::string TwoEntries = "<Party>  A(1)\r\nfirst\r\n<Public> B(2)\r\nsecond\r\n";

// Converts Input, which gives TwoEntries and then a read that fails with
// Expected: the conversion stops with that failure, and the two entries
// read before it are in the output.
inline void ExpectFailureAfterTwoEntries(TTextInput& Input, std::error_code Expected) {
    std::string converted;
    TTextOutput output = TTextOutput::ToMemory(converted);
    try {
        ConvertEntries(Input, output, Both);
        ADD_FAILURE() << "the failed read went unnoticed";
    } catch (const TReadFailure& failure) {
        EXPECT_EQ(failure.Error, Expected);
    }
    EXPECT_TRUE(output.Close());
    EXPECT_EQ(converted, "A:first\r\nB:second\r\n");
}
