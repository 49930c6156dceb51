// DES in ECB mode over whole 8-byte blocks through a fixed 4096-byte buffer, with a 1-7 byte
// plain tail. Whole blocks go straight between the caller's block and the buffer whenever the
// request allows; only a request smaller than a block leaves deciphered bytes waiting.
#include "resource/DesBuffer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <nettle/des.h>

namespace {

constexpr int blockSize = 4096;
constexpr int desBlock = 8;

class DesBuffer : public FilterBuffer {
public:
    DesBuffer(bool enciphering, std::istream* source, std::ostream* sink, const char* key);
    ~DesBuffer() override;

    int readBlock(char* buffer, int size) override;
    int writeBlock(const char* data, int size) override;

private:
    void refill();
    void encipherOut(const char* data, int size);

    bool enciphers;
    uint8_t input[blockSize];
    int inputPosition = 0;
    int inputFill = 0;
    uint8_t deciphered[desBlock];
    int decipheredCount = 0;
    int decipheredPosition = 0;
    uint8_t plain[desBlock];
    int plainCount = 0;
    bool finished = false;
    std::istream* sourceStream;
    std::ostream* sinkStream;
    uint8_t keyBytes[desBlock] = {};
    des_ctx schedule;
};

DesBuffer::DesBuffer(bool enciphering, std::istream* source, std::ostream* sink, const char* key)
    : enciphers(enciphering)
    , sourceStream(source)
    , sinkStream(sink)
{
    for (int i = 0; key && i < desBlock && key[i]; ++i)
        keyBytes[i] = static_cast<uint8_t>(key[i]);
    // Weak keys are allowed, as the archive format always did: the answer only flags them.
    des_set_key(&schedule, keyBytes);
}

DesBuffer::~DesBuffer()
{
    finished = true;
    if (enciphers && sinkStream && plainCount > 0)
        sinkStream->write(reinterpret_cast<const char*>(plain), plainCount);
}

// Moves what is left of the buffered input to its front and fills the rest from the source.
void DesBuffer::refill()
{
    int left = inputFill - inputPosition;
    std::memmove(input, input + inputPosition, left);
    inputPosition = 0;
    inputFill = left;
    sourceStream->read(reinterpret_cast<char*>(input) + left, blockSize - left);
    inputFill += static_cast<int>(sourceStream->gcount());
}

int DesBuffer::readBlock(char* buffer, int size)
{
    if (enciphers || !sourceStream || size <= 0)
        return 0;
    int done = std::min(size, decipheredCount);
    std::memcpy(buffer, deciphered + decipheredPosition, done);
    decipheredPosition += done;
    decipheredCount -= done;
    while (done < size) {
        if (inputFill - inputPosition < desBlock)
            refill();
        int available = inputFill - inputPosition;
        int wanted = size - done;
        if (available < desBlock) {
            // The source has ended: what is left is the plain tail.
            int count = std::min(available, wanted);
            std::memcpy(buffer + done, input + inputPosition, count);
            inputPosition += count;
            return done + count;
        }
        if (wanted < desBlock) {
            des_decrypt(&schedule, desBlock, deciphered, input + inputPosition);
            inputPosition += desBlock;
            std::memcpy(buffer + done, deciphered, wanted);
            decipheredPosition = wanted;
            decipheredCount = desBlock - wanted;
            return size;
        }
        int whole = std::min(available, wanted) / desBlock * desBlock;
        des_decrypt(&schedule, whole, reinterpret_cast<uint8_t*>(buffer) + done, input + inputPosition);
        inputPosition += whole;
        done += whole;
    }
    return done;
}

// Enciphers whole blocks of `data` (a multiple of 8 bytes) onto the sink.
void DesBuffer::encipherOut(const char* data, int size)
{
    const uint8_t* from = reinterpret_cast<const uint8_t*>(data);
    while (size > 0) {
        int piece = std::min(size, blockSize);
        des_encrypt(&schedule, piece, input, from);
        sinkStream->write(reinterpret_cast<const char*>(input), piece);
        from += piece;
        size -= piece;
    }
}

int DesBuffer::writeBlock(const char* data, int size)
{
    if (!enciphers || !sinkStream || finished || size <= 0)
        return 0;
    int used = 0;
    if (plainCount > 0 || size < desBlock) {
        used = std::min(desBlock - plainCount, size);
        std::memcpy(plain + plainCount, data, used);
        plainCount += used;
        if (plainCount < desBlock) {
            reportWritten(size);
            return size;
        }
        encipherOut(reinterpret_cast<const char*>(plain), desBlock);
        plainCount = 0;
    }
    int whole = (size - used) / desBlock * desBlock;
    encipherOut(data + used, whole);
    used += whole;
    plainCount = size - used;
    std::memcpy(plain, data + used, plainCount);
    reportWritten(size);
    return size;
}

}  // namespace

std::unique_ptr<FilterBuffer> newDecipherBuffer(std::istream* source, const char* key)
{
    return std::make_unique<DesBuffer>(false, source, nullptr, key);
}

std::unique_ptr<FilterBuffer> newEncipherBuffer(std::ostream* sink, const char* key)
{
    return std::make_unique<DesBuffer>(true, nullptr, sink, key);
}
