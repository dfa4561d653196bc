#include "bytescan.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

// Every run of 64 bytes at every offset of a buffer of bytes that are
// mostly not looked for, against a byte-by-byte reading of the same bytes,
// so that each sixteen-byte comparison and its place in the word is met.
TEST(MarksOf, MarkEachWantedByteOfTheRun) {
    std::mt19937 random(17);
    const std::string alphabet = std::string("abc(<\r\n\x81\x69", 9) + std::string(1, '\0');
    std::string bytes(300, 'x');
    for (char& byte : bytes)
        byte = random() % 4 == 0 ? alphabet[random() % alphabet.size()] : 'x';
    for (std::size_t from = 0; from + MarkRun <= bytes.size(); ++from) {
        const auto [lf, cr, lt] = MarksOf<'\n', '\r', '<'>(bytes.data() + from);
        const auto [nul] = MarksOf<'\0'>(bytes.data() + from);
        std::uint64_t expected[4] = {};
        for (std::size_t i = 0; i < MarkRun; ++i) {
            const char byte = bytes[from + i];
            expected[0] |= std::uint64_t{byte == '\n'} << i;
            expected[1] |= std::uint64_t{byte == '\r'} << i;
            expected[2] |= std::uint64_t{byte == '<'} << i;
            expected[3] |= std::uint64_t{byte == '\0'} << i;
        }
        ASSERT_EQ(lf, expected[0]) << from;
        ASSERT_EQ(cr, expected[1]) << from;
        ASSERT_EQ(lt, expected[2]) << from;
        ASSERT_EQ(nul, expected[3]) << from;
    }
}

}  // namespace
