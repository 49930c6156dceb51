// Slices, memory blocks and the standard-stream behaviour shared by every filter stream.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "torvik/Filters.h"

namespace {

// Puts the filter streams through both of their faces: their own read and write, which answer byte
// counts, and the standard stream operations, which report through the stream state. String
// streams serve as sources, so a test can ask afterwards how far a filter has drawn on them.
// Output filters keep a separate count of accepted bytes in getWritten. The last tests derive a
// source of their own from InputFilter.
TEST(SliceInput, DeliversExactlyItsLengthFromWhereTheSourceStands)
{
    std::istringstream source("0123456789abcdefghij");
    source.seekg(3);
    SliceInput slice(&source, 10);
    // The start is the source's position when the slice was made. With a length of 10 the window
    // is 3 to 13.
    EXPECT_EQ(slice.getStart(), 3);
    char buffer[32] = {};
    EXPECT_EQ(slice.read(buffer, 32), 10);
    EXPECT_EQ(std::string(buffer, 10), "3456789abc");
    EXPECT_EQ(slice.read(buffer, 32), 0);
    EXPECT_TRUE(slice.eof());
    // The slice never read past its window.
    EXPECT_EQ(source.tellg(), 13);
}

TEST(SliceInput, LengthOfZeroOrLessDeliversNothing)
{
    // The source must stay at 0: an empty slice does not touch it.
    for (int length : {0, -1, -100000}) {
        std::istringstream source("0123456789");
        SliceInput slice(&source, length);
        char buffer[8];
        EXPECT_EQ(slice.read(buffer, 8), 0) << length;
        EXPECT_EQ(source.tellg(), 0) << length;
    }
}

TEST(SliceInput, ShortSourceGivesShortRead)
{
    std::istringstream source("abc");
    SliceInput slice(&source, 10);
    char buffer[10];
    EXPECT_EQ(slice.read(buffer, 10), 3);
    // Getting 3 of the 10 bytes asked for also fails the stream, as a short standard read does.
    EXPECT_TRUE(slice.fail());
}

TEST(SliceInput, PiecewiseReadsStopAtTheLimit)
{
    std::istringstream source(std::string(100, 'x'));
    SliceInput slice(&source, 10);
    char buffer[4];
    EXPECT_EQ(slice.read(buffer, 4), 4);
    EXPECT_EQ(slice.read(buffer, 4), 4);
    // Only 2 of the 10 bytes are left after two reads of 4.
    EXPECT_EQ(slice.read(buffer, 4), 2);
    EXPECT_EQ(slice.read(buffer, 4), 0);
}

TEST(MemoryInput, DeliversTheBlockThenNothing)
{
    const char data[] = "memory";
    MemoryInput input(data, 6);
    // The zeros let the six bytes be compared as a C string below, since the block's own
    // terminator is outside the given length.
    char buffer[10] = {};
    EXPECT_EQ(input.read(buffer, 4), 4);
    EXPECT_EQ(input.read(buffer + 4, 4), 2);
    EXPECT_EQ(std::string(buffer), "memory");
    EXPECT_EQ(input.read(buffer, 4), 0);
}

TEST(MemoryInput, NullOrNegativeBlockIsEmpty)
{
    // A null block counts as empty whatever length comes with it.
    MemoryInput none(nullptr, 100);
    MemoryInput negative("abc", -3);
    char buffer[4];
    EXPECT_EQ(none.read(buffer, 4), 0);
    EXPECT_EQ(negative.read(buffer, 4), 0);
}

TEST(MemoryOutput, FullBlockAcceptsNoMore)
{
    char block[4] = {'.', '.', '.', '.'};
    char guard[4] = {'#', '#', '#', '#'};
    MemoryOutput output(block, 4);
    // The answer is the count asked for, not the count stored. Only getWritten and the stream
    // state tell that two bytes were refused.
    EXPECT_EQ(output.write("abcdef", 6), 6);
    EXPECT_EQ(output.getWritten(), 4);
    EXPECT_EQ(std::string(block, 4), "abcd");
    EXPECT_EQ(std::string(guard, 4), "####");
    // The standard stream part sees the refusal as a failed write.
    EXPECT_TRUE(output.bad());
    EXPECT_EQ(output.addWritten(0), 4);
}

TEST(MemoryOutput, SingleCharactersAndCounter)
{
    char block[3] = {};
    MemoryOutput output(block, 3);
    output.put('x');
    output << 'y' << 'z';
    // Filling the block exactly is no error. The first character beyond it is.
    EXPECT_TRUE(output.good());
    output.put('!');
    EXPECT_TRUE(output.bad());
    EXPECT_EQ(std::string(block, 3), "xyz");
    EXPECT_EQ(output.getWritten(), 3);
    // The counter simply moves on, 3 + 5 = 8, past the size of the block.
    EXPECT_EQ(output.addWritten(5), 8);
}

TEST(FilterStream, SeekingFailsOnEveryKind)
{
    std::istringstream source("0123456789");
    std::ostringstream sink;
    char block[8];
    SliceInput slice(&source, 5);
    MemoryInput memory("abc", 3);
    InflateInput inflate(&source);
    DecipherInput decipher(&source, "key");
    std::istream* inputs[] = {&slice, &memory, &inflate, &decipher};
    for (std::istream* input : inputs) {
        // A failed tellg answers -1 without failing the stream, so the failure checked below comes
        // from seekg.
        EXPECT_EQ(input->tellg(), std::streampos(-1));
        input->seekg(2);
        EXPECT_TRUE(input->fail());
    }
    MemoryOutput memoryOut(block, 8);
    DeflateOutput deflate(&sink);
    EncipherOutput encipher(&sink, "key");
    std::ostream* outputs[] = {&memoryOut, &deflate, &encipher};
    for (std::ostream* output : outputs) {
        output->seekp(2);
        EXPECT_TRUE(output->fail());
    }
}

TEST(FilterStream, StandardCharacterOperationsWork)
{
    const char text[] = "first line\nsecond 42\n";
    // Leaves out the terminating zero, which would otherwise count as data.
    MemoryInput input(text, sizeof text - 1);
    EXPECT_EQ(input.peek(), 'f');
    EXPECT_EQ(input.get(), 'f');
    std::string line;
    std::getline(input, line);
    EXPECT_EQ(line, "irst line");
    std::string word;
    int number = 0;
    input >> word >> number;
    EXPECT_EQ(word, "second");
    EXPECT_EQ(number, 42);
    // A peeked character still counts in a following bulk read.
    MemoryInput again("xyz", 3);
    EXPECT_EQ(again.peek(), 'x');
    char buffer[3];
    EXPECT_EQ(again.read(buffer, 3), 3);
    EXPECT_EQ(std::string(buffer, 3), "xyz");
}

TEST(FilterStream, WriteBlockOnAnInputBufferWritesNothing)
{
    MemoryInput input("abc", 3);
    // The refused write must not disturb the block, which still reads in full afterwards.
    EXPECT_EQ(input.rdbuf()->sputn("zz", 2), 0);
    char buffer[3];
    EXPECT_EQ(input.read(buffer, 3), 3);
    EXPECT_EQ(std::string(buffer, 3), "abc");
}

// A caller's own source needs only the destructor and read.
class Countdown : public InputFilter {
public:
    // Counts down before storing, so five bytes come out as 4 to 0. Once nothing is left it
    // answers 0, the end of the data.
    int read(char* buffer, int size) override
    {
        int n = 0;
        while (n < size && left > 0)
            buffer[n++] = static_cast<char>('0' + --left);
        return n;
    }

private:
    int left = 5;
};

TEST(InputFilter, CallersImplementTheirOwn)
{
    Countdown countdown;
    // Calling through the base class shows that the derived read is the one used.
    InputFilter& filter = countdown;
    char buffer[8];
    EXPECT_EQ(filter.read(buffer, 8), 5);
    EXPECT_EQ(std::string(buffer, 5), "43210");
    EXPECT_EQ(filter.read(buffer, 8), 0);
}

}  // namespace
