// archive: resource archives. Members are written into an archive (compressed and enciphered
// with a key), listed and read back as standard streams, read whole into memory, and read with
// a wrong key. An open archive can also be made the default resource stream, where the loaders
// (loadWaveFile, streamWaveFile) look first. No console is needed.
#include <torvik/torvik.h>

#include <cstdio>
#include <istream>
#include <string>
#include <vector>

static unsigned checksum(const std::vector<char>& bytes)
{
    unsigned sum = 0;
    for (char c : bytes)
        sum = sum * 31 + static_cast<unsigned char>(c);
    return sum;
}

int main()
{
    std::vector<char> table(4096);
    for (size_t i = 0; i < table.size(); ++i)
        table[i] = static_cast<char>(i * 7);
    const std::string greeting = "Hello from the archive!";

    // [write]
    // Writing: compression and the key apply to the members added after them.
    ResourceStream* writer = newResourceStream("example.arc", 1);
    if (!writer || writer->getStatus() != 0) {
        std::printf("archive: cannot create example.arc\n");
        return 1;
    }
    writer->setCompression(1);
    writer->setKey("s3cret!");  // at most 8 bytes count
    int written = writer->addMember("greeting.txt", greeting.data(), static_cast<int>(greeting.size()));
    written |= writer->addMember("table.bin", table.data(), static_cast<int>(table.size()));
    writer->release();  // finishes the archive file
    if (written != 0) {
        std::printf("archive: a member was refused (%d)\n", written);
        return 1;
    }
    // [write]

    // [read]
    // Reading: the key deciphers what it enciphered; members come out as standard streams.
    ResourceStream* archive = newResourceStream("example.arc", 0);
    if (!archive || archive->getStatus() != 0) {
        std::printf("archive: cannot read example.arc\n");
        return 1;
    }
    archive->setKey("s3cret!");
    std::printf("archive: members: greeting.txt %d bytes, table.bin %d bytes\n",
        archive->getSize("greeting.txt"), archive->getSize("table.bin"));
    if (std::istream* in = archive->open("greeting.txt")) {
        std::string line;
        std::getline(*in, line);
        std::printf("archive: greeting.txt: %s\n", line.c_str());
        archive->close(in);  // every stream that open hands out goes back with close
    }
    // [read]

    // [read-whole]
    std::vector<char> copy(table.size());
    if (archive->read("table.bin", copy.data(), -1))
        std::printf("archive: table.bin: %d bytes, checksum %s\n", static_cast<int>(copy.size()),
            checksum(copy) == checksum(table) ? "ok" : "differs");
    // [read-whole]

    // [wrong-key]
    // A wrong key is not detected by the archive: the bytes come out scrambled (a compressed
    // member, whose inflating then fails, also ends early).
    archive->setKey("guess");
    std::vector<char> scrambled(table.size());
    if (archive->read("table.bin", scrambled.data(), -1))
        std::printf(
            "archive: wrong key: checksum %s\n", checksum(scrambled) == checksum(table) ? "ok" : "differs");
    // [wrong-key]

    // [default]
    // As the default resource stream the archive serves the loaders by member name; the
    // library then owns it and releases it when it is replaced (or at DestroyConsole).
    archive->setKey("s3cret!");
    setDefaultResourceStream(archive);
    setDefaultResourceStream(nullptr);  // releases the archive
    // [default]
    return 0;
}
