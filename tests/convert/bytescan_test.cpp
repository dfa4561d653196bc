#include "bytescan.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

// Runs of every length at every offset within a buffer of bytes that are
// mostly not searched for, so that the sixteen- and sixty-four-byte steps,
// their ends and the plain loop after them all meet every case.
class TByteScan : public testing::Test {
protected:
    void SetUp() override {
        std::mt19937 random(17);
        const std::string alphabet = std::string("abc(<\r\n\x81\x69", 9) + std::string(1, '\0');
        Bytes.resize(300);
        for (char& byte : Bytes)
            byte = random() % 8 == 0 ? alphabet[random() % alphabet.size()] : 'x';
    }
    template <class TCheck>
    void ForEveryRun(TCheck Check) {
        const char* const data = Bytes.data();
        for (std::size_t from = 0; from < 80; ++from)
            for (std::size_t to = from; to <= Bytes.size(); ++to)
                Check(data + from, data + to);
    }
    std::string Bytes;
};

TEST_F(TByteScan, FindFirstOfAgreesWithThePlainLoop) {
    ForEveryRun([](const char* From, const char* To) {
        ASSERT_EQ((FindFirstOf<'<', '\r', '\n'>(From, To)), (FindFirstOfPlain<'<', '\r', '\n'>(From, To)));
        ASSERT_EQ((FindFirstOf<'\n'>(From, To)), (FindFirstOfPlain<'\n'>(From, To)));
        ASSERT_EQ((FindFirstOf<'\0'>(From, To)), (FindFirstOfPlain<'\0'>(From, To)));
    });
}

TEST_F(TByteScan, FindLastFindsTheLastOne) {
    const char* const floor = Bytes.data();
    ForEveryRun([floor](const char* From, const char* To) {
        const char* expected = nullptr;
        for (const char* p = From; p != To; ++p)
            if (*p == '(')
                expected = p;
        ASSERT_EQ(FindLast<'('>(floor, From, To), expected);
        ASSERT_EQ(FindLast<'('>(From, From, To), expected);
    });
}

TEST_F(TByteScan, MarksIn64MarkEachByteOfTheRun) {
    ForEveryRun([](const char* From, const char* To) {
        std::uint64_t expectedEnds = 0, expectedNul = 0;
        for (std::size_t i = 0; i < 64 && From + i < To; ++i) {
            expectedEnds |= std::uint64_t{From[i] == '\n' || From[i] == '\r'} << i;
            expectedNul |= std::uint64_t{From[i] == '\0'} << i;
        }
        ASSERT_EQ((MarksIn64<'\n', '\r'>(From, To)), expectedEnds);
        ASSERT_EQ(MarksIn64<'\0'>(From, To), expectedNul);
        if (To - From >= 64) {
            ASSERT_EQ((MarksInWhole64<'\n', '\r'>(From)), expectedEnds);
            ASSERT_EQ(MarksInWhole64<'\0'>(From), expectedNul);
        }
    });
}

}  // namespace
