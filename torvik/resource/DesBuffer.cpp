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

    bool enciphering_;
    uint8_t input_[blockSize];
    int inputPosition_ = 0;
    int inputFill_ = 0;
    uint8_t deciphered_[desBlock];
    int decipheredCount_ = 0;
    int decipheredPosition_ = 0;
    uint8_t plain_[desBlock];
    int plainCount_ = 0;
    bool final_ = false;
    std::istream* source_;
    std::ostream* sink_;
    uint8_t key_[desBlock] = {};
    des_ctx schedule_;
};

DesBuffer::DesBuffer(bool enciphering, std::istream* source, std::ostream* sink, const char* key)
    : enciphering_(enciphering)
    , source_(source)
    , sink_(sink)
{
    for (int i = 0; key && i < desBlock && key[i]; ++i)
        key_[i] = static_cast<uint8_t>(key[i]);
    // Weak keys are allowed, as the archive format always did: the answer only flags them.
    des_set_key(&schedule_, key_);
}

DesBuffer::~DesBuffer()
{
    final_ = true;
    if (enciphering_ && sink_ && plainCount_ > 0)
        sink_->write(reinterpret_cast<const char*>(plain_), plainCount_);
}

// Moves what is left of the buffered input to its front and fills the rest from the source.
void DesBuffer::refill()
{
    int left = inputFill_ - inputPosition_;
    std::memmove(input_, input_ + inputPosition_, left);
    inputPosition_ = 0;
    inputFill_ = left;
    source_->read(reinterpret_cast<char*>(input_) + left, blockSize - left);
    inputFill_ += static_cast<int>(source_->gcount());
}

int DesBuffer::readBlock(char* buffer, int size)
{
    if (enciphering_ || !source_ || size <= 0)
        return 0;
    int done = std::min(size, decipheredCount_);
    std::memcpy(buffer, deciphered_ + decipheredPosition_, done);
    decipheredPosition_ += done;
    decipheredCount_ -= done;
    while (done < size) {
        if (inputFill_ - inputPosition_ < desBlock)
            refill();
        int available = inputFill_ - inputPosition_;
        int wanted = size - done;
        if (available < desBlock) {
            // The source has ended: what is left is the plain tail.
            int count = std::min(available, wanted);
            std::memcpy(buffer + done, input_ + inputPosition_, count);
            inputPosition_ += count;
            return done + count;
        }
        if (wanted < desBlock) {
            des_decrypt(&schedule_, desBlock, deciphered_, input_ + inputPosition_);
            inputPosition_ += desBlock;
            std::memcpy(buffer + done, deciphered_, wanted);
            decipheredPosition_ = wanted;
            decipheredCount_ = desBlock - wanted;
            return size;
        }
        int whole = std::min(available, wanted) / desBlock * desBlock;
        des_decrypt(&schedule_, whole, reinterpret_cast<uint8_t*>(buffer) + done, input_ + inputPosition_);
        inputPosition_ += whole;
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
        des_encrypt(&schedule_, piece, input_, from);
        sink_->write(reinterpret_cast<const char*>(input_), piece);
        from += piece;
        size -= piece;
    }
}

int DesBuffer::writeBlock(const char* data, int size)
{
    if (!enciphering_ || !sink_ || final_ || size <= 0)
        return 0;
    int used = 0;
    if (plainCount_ > 0 || size < desBlock) {
        used = std::min(desBlock - plainCount_, size);
        std::memcpy(plain_ + plainCount_, data, used);
        plainCount_ += used;
        if (plainCount_ < desBlock) {
            reportWritten(size);
            return size;
        }
        encipherOut(reinterpret_cast<const char*>(plain_), desBlock);
        plainCount_ = 0;
    }
    int whole = (size - used) / desBlock * desBlock;
    encipherOut(data + used, whole);
    used += whole;
    plainCount_ = size - used;
    std::memcpy(plain_, data + used, plainCount_);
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
