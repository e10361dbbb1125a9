// The bootloader transfer against the simulated protocol-B controller: blocks,
// pieces, pauses, the tail, and a piece that could not be written.

#include "simfixture.h"

#include "devlink/clock.h"

namespace {

QByteArray Image(int size)
{
    QByteArray image(size, '\0');
    for (int i = 0; i < size; ++i) image[i] = static_cast<char>((i * 7 + i / 256) & 0xFF);
    return image;
}

bool IsFunction(const QByteArray& f, uint8_t function)
{
    return f.size() >= 4 && f.at(0) == 'd' && static_cast<uint8_t>(f.at(1)) == 0x66 &&
           static_cast<uint8_t>(f.at(3)) == function;
}

class Bootloader : public SimLink {
protected:
    void Connect()
    {
        host.m_protocolA = false;   // as the set-up leaves it for this controller
        Plug("esc-b");
        ASSERT_EQ(Probe(), 0);
        ASSERT_FALSE(host.m_protocolA);
        host.BeginOperation();
        sim::ClearWireLog();
    }
    int Flash(const QByteArray& image)
    {
        return host.FlashImageB(7, U(image), 300, static_cast<int>(image.size()));
    }
};

TEST_F(Bootloader, ImageGoesInBlocksOfPiecesThenTheTail)
{
    Connect();
    const QByteArray image = Image(2500);
    ASSERT_EQ(Flash(image), 2);
    EXPECT_EQ(sim::Programmed().image, image);
    EXPECT_EQ(host.progressAdds, (std::vector<int>{1024, 1024, 452}));

    // Block starts and ends name block and size; the data frame of each block
    // is the pieces put together; the tail carries the last 16 bytes.
    std::vector<std::pair<int, int>> starts;
    std::vector<QByteArray> tails;
    std::vector<uint64_t> pieceTimes;
    for (const sim::WireReport& r : sim::WireLog()) {
        if (r.direction != sim::Direction::HostToDevice) continue;
        const QByteArray f = r.report.mid(1);
        if (IsFunction(f, 0x41) && f.at(9) == 0)
            starts.emplace_back((static_cast<uint8_t>(f.at(4)) << 8) | static_cast<uint8_t>(f.at(5)),
                                (static_cast<uint8_t>(f.at(6)) << 8) | static_cast<uint8_t>(f.at(7)));
        if (IsFunction(f, 0x10)) tails.push_back(f.left(27));
        if (starts.size() == 1 && !IsFunction(f, 0x41)) pieceTimes.push_back(r.timeMs);
    }
    EXPECT_EQ(starts, (std::vector<std::pair<int, int>>{{0, 1024}, {1, 1024}, {2, 452}}));
    ASSERT_EQ(tails.size(), 1u);
    EXPECT_EQ(tails[0].mid(9, 16), image.mid(2484, 16));
    // 1034 bytes of data frame: 33 pieces, 20 ms apart.
    ASSERT_EQ(pieceTimes.size(), 33u);
    for (size_t k = 1; k < pieceTimes.size(); ++k) EXPECT_GE(pieceTimes[k] - pieceTimes[k - 1], 20u) << k;
}

TEST_F(Bootloader, FailedPieceWriteRestartsTheDataFrame)
{
    Connect();
    const QByteArray image = Image(2048);
    // Enter, block start and three pieces go through; the fourth piece fails.
    sim::FailWrites(1, 5);
    ASSERT_EQ(Flash(image), 2);
    EXPECT_EQ(sim::Programmed().image, image);

    const std::vector<QByteArray> sent = Sent();
    // Pieces of block 0 before its end: three, then the first again and all 33.
    int firstPieces = 0;
    int pieces = 0;
    int ends = 0;
    for (const QByteArray& f : sent) {
        if (IsFunction(f, 0x41) && f.at(9) == 1 && ++ends == 1) break;
        if (IsFunction(f, 0x42)) ++firstPieces;
        if (!IsFunction(f, 0x41) && !IsFunction(f, 0x06)) ++pieces;
    }
    EXPECT_EQ(firstPieces, 2);
    EXPECT_EQ(pieces, 3 + 33);
    EXPECT_EQ(ends, 1);   // block 0 was accepted at its first end
}

TEST_F(Bootloader, ImagesThatCannotBeSentFailAtOnce)
{
    Connect();
    for (const int size : {0, 14, 2501}) {
        SCOPED_TRACE(size);
        EXPECT_EQ(Flash(Image(size)), 0);
    }
    EXPECT_TRUE(Sent().empty());
}

} // namespace
