#pragma once
// The bootloader of a protocol-B controller: entered by writing 0x5500 to
// register 0x2AF8, it takes the image in blocks of up to 1024 bytes (block
// start, a data frame that arrives across several reports, block end with a
// status answer) and commits it on the image tail (the last 16 bytes written
// to the eight registers from 0x2AF9). Until then it answers nothing else.

#include <QByteArray>

#include <cstdint>
#include <map>
#include <vector>

namespace sim {

// The end status the bootloader answers on a chosen block and attempt.
struct BootStatusOverride {
    int block = 0;
    int attempt = 0;   // 1 for the first end of that block; 0 for every attempt
    uint8_t status = 0x0A;
};

constexpr uint8_t BootAccepted = 0x0A;
constexpr uint8_t BootFlashFailed = 0x0B;
constexpr uint8_t BootCrcError = 0x0C;
constexpr uint8_t BootLengthError = 0x0D;
constexpr uint8_t BootNumberError = 0x0E;

class Bootloader {
public:
    explicit Bootloader(char address) : m_address(address) {}

    bool Active() const { return m_active; }
    void Enter();
    // The controller is switched off and on: a transfer without its commit
    // is lost, and the application the flash held before runs again.
    void PowerCycle();
    // One host report while active. Returns the protocol-B answers; `used`
    // is the number of payload bytes the loader took (0: nothing it knows).
    std::vector<QByteArray> OnReport(const QByteArray& payload, const std::vector<BootStatusOverride>& overrides,
                                     int* used);
    // The image of the last commit; `committed` tells whether one happened
    // since the loader was last entered.
    const QByteArray& Flash() const { return m_flash; }
    bool JustCommitted() const { return m_justCommitted; }
    void ClearCommitNotice() { m_justCommitted = false; }

private:
    std::vector<QByteArray> OnControl(const QByteArray& payload, const std::vector<BootStatusOverride>& overrides,
                                      int* used);
    uint8_t JudgeBlockEnd(uint16_t block, uint16_t size) const;
    bool StartsDataFrame(const QByteArray& payload) const;

    char m_address;
    bool m_active = false;
    bool m_justCommitted = false;
    QByteArray m_staging;   // blocks accepted so far
    QByteArray m_flash;
    int m_nextBlock = 0;
    // The block between its start and its end.
    bool m_started = false;
    uint16_t m_block = 0;
    uint16_t m_size = 0;
    QByteArray m_frame;     // data frame as it arrives
    int m_needed = 0;       // bytes of the data frame still to come
    uint8_t m_dataStatus = BootLengthError;
    std::map<int, int> m_ends;   // block-end count per block
};

} // namespace sim
