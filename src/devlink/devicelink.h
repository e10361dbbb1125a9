#pragma once
// The device conversation without any window: HID transport, frame senders,
// answer receivers, block transfers and the device information read. The
// main window derives from it and supplies the hooks; tests derive from it
// with a small host of their own and talk to the simulated devices.

#include "devicekind.h"
#include "escinfo.h"
#include "family.h"
#include "frames.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <vector>

struct hid_device_;
struct hid_device_info;

// Protocol-B answer a receiver expects next.
enum BusState : int32_t {
    BusConnect = 0,
    BusRestoreDefaults = 1,
    BusDisconnect = 2,
    BusGetInfo = 4,
    BusReadSettings = 5,
    BusChunkWrite = 6,
    BusBootData = 7,
    BusBootEntry = 8,
    BusBlockStart = 9,
    BusBlockEnd = 10,
    BusImageTail = 11,
    BusMaxValues = 12,
    BusLibraryVersion = 13,
    BusLibraryVersionSet = 14,
    BusFileQuery = 16,
    BusCurvePoints = 17,
    BusFileData = 18,
};

class DeviceLink {
public:
    static constexpr int ImageSize = 16384;
    static constexpr int MaxSlots = 12;
    static constexpr int ReportSize = 65;

    DeviceLink();
    virtual ~DeviceLink();
    DeviceLink(const DeviceLink&) = delete;
    DeviceLink& operator=(const DeviceLink&) = delete;

    // ---- transport -------------------------------------------------------
    // One output report: report ID by payload length, the device's whole
    // output report length written. False without a device, for a payload
    // above 64 bytes, or when the report did not go out.
    bool DeviceWrite(const uint8_t* data, int length, int timeoutMs);
    // One accepted frame (protocol-A pair, or protocol B with its CRC) into
    // out; false on a time-out, a report of 1 byte or of 65 or more, a frame
    // of neither protocol, or a frame larger than capacity. A failure of the
    // HID library runs the read-failure recovery (OnReadFailure).
    bool DeviceRead(uint8_t* out, int capacity, int* lengthOut, uint32_t timeoutMs);
    // Waits on the program's clock, pumping messages at least every
    // WaitSliceMs (clock.h).
    void Delay(uint32_t ms);

    // Enumeration steps 1 to 3: free the old list, walk all HID devices,
    // fill the slots with the matching ones, select slot 0. Returns the count.
    // Matching devices beyond the 12 slots are logged and not listed.
    int EnumerateMatchingDevices();
    bool IsDeviceListed() const { return !m_listedDevices.isEmpty(); }
    void ClearDeviceList();
    // Opens m_devicePath; report lengths become 0 when that fails.
    bool OpenSelectedDevice();
    void CloseDevice();
    // hid_close (when open), hid_exit, hid_init; handle cleared.
    void ResetHidLibrary();
    bool IsDeviceOpen() const { return m_hidDevice != nullptr; }
    // Steps 1 to 3 of the re-enumeration after a removal notice: five
    // connection probes to the open device. True when the fifth was answered
    // (the device is kept); otherwise the device is closed and the library
    // reset (nothing to do when no device was open) and the result is false.
    bool ProbeAfterRemoval();

    // ---- senders (non-zero when the frame went out) ------------------------
    int SendCommand(uint8_t command);
    int SendCommandA(uint8_t command);
    int SendCommandB(uint8_t command);
    int SendLinkCommand(uint8_t command, uint8_t argument);
    int WriteFileLibraryVersion(int length, const uint8_t* text);
    int QueryCardFile(int length, const uint8_t* fileName);

    // ---- receivers: 0 expected answer, 1 wrong answer, 2 no answer ---------
    int AwaitAck(uint8_t command, int timeoutMs);
    int AwaitBlockAck(uint8_t command, int timeoutMs);
    int AwaitAckFast(uint8_t command);
    int AwaitAckFlags(uint8_t command, int timeoutMs);
    int AwaitWriteAckB(uint8_t function, uint8_t registerHigh, uint8_t registerLow, int timeoutMs);
    int AwaitPacketStatus(int timeoutMs);
    int AwaitMaxValues(int timeoutMs);
    int AwaitFileLibraryVersion(int timeoutMs);
    int AwaitFileQueryReply();

    // ---- link adapter: channel scan, channel selection, receiver tool --------
    // Command 17 as the adapter's own protocol-A frame on the current pair,
    // whichever protocol the controller behind it speaks; 0 when no device is
    // listed.
    int SendScanCommand();
    enum class ChannelSelection { Acknowledged, Unacknowledged, NoDevice };
    // Whether the open device is still among the HID devices the bus lists:
    // a removal notice during a channel scan is judged by this alone, since
    // nothing but the scan may talk to the adapter then. Sends nothing.
    bool OpenDeviceOnTheBus();
    // Routes the adapter to `channel`: command 18, answered by an ACK on the
    // same pair, which names no channel. Acknowledged once two selections in
    // a row were each followed by an ACK, no more ACKs came than selections
    // went out since the input was emptied, and the ACKs still owed came or
    // their time passed with the input quiet afterwards; more ACKs than
    // selections (a copy, or a stray from before) empties the input and
    // starts the count again. Six misses at the most (an unsent or
    // unanswered selection, and such a restart), pumping messages each turn;
    // NoDevice as soon as no device is listed or open.
    ChannelSelection SelectChannel(uint8_t channel);
    // The tool's report (ChannelToolReport) with the device's whole output
    // report length and a 300 ms time-out; false without an open device.
    bool WriteChannelReport(const uint8_t* frame, int length);
    // One read of the device's input report length; true only for an answer
    // report (ChannelToolAnswer), whose 48 bytes go to out.
    bool ReadChannelReport(uint8_t* out, int capacity, uint32_t timeoutMs);
    // Routes the adapter to `channel`, then writes the frame in the tool's report.
    bool SendChannelFrame(uint8_t channel, const QByteArray& frame);
    // Registers 0..3 of the receiver on `channel`; nothing when the channel
    // was not selected, nothing answered, or the answer is not a good read
    // answer.
    std::optional<ChannelRegisters> ReadReceiverChannel(uint8_t channel);
    // True when the receiver acknowledged the write.
    bool WriteReceiverChannel(uint8_t channel, const ChannelRegisters& registers);

    // ---- block transfers ---------------------------------------------------
    // `out` holds `capacity` bytes; a device answer that would land outside
    // it fails the read, a page of another block is passed over. Runs only
    // while m_hSending is set.
    bool GetParameter(uint8_t command, uint8_t* out, int capacity);
    // Settings (command 8) and firmware parts (12, 4) in 16-byte packets.
    // Both writers run only while m_connected and m_hSending are set, and
    // clear m_connected when they give up.
    int WriteBlocksA(uint8_t command, const uint8_t* data, int waitMs, int length);
    // Settings from register 0x3538 (command 6) or curve key points from
    // 0x895A (command 38) in 32-byte chunks. With m_countLayout the last chunk
    // is filled up with the bytes that follow in the source: when `data`
    // points into m_paramImage or m_curvePoints those are taken up to the
    // buffer's end, otherwise the chunk is filled up with zeros.
    int WriteSettingsB(uint8_t command, const uint8_t* data, int waitMs, int length);

    // ---- firmware programming ----------------------------------------------
    // Drops every answer already queued (reads that do not wait), so a late
    // answer is never taken for the answer to the next request.
    void DrainInput();
    // The bootloader transfer of a protocol-B controller: 0 failed, 1 the
    // controller could not write its flash (it must be restarted), 2 done.
    // waitMs is the pause after the last block. The image must have an even
    // length of at least 16 bytes; anything else fails at once. A transfer
    // that fails while the controller still answers in its bootloader starts
    // the image again from its first block, a bounded number of times.
    int FlashImageB(uint8_t command, const uint8_t* image, int waitMs, int length);
    // The programming cycles: connect, then the bootloader transfer of
    // driver + firmware (protocol B), or the driver (command 12), the
    // firmware (command 4) and on double hardware the checksum packet
    // (protocol A). "" on success, else the English failure text.
    QString ProgramImage(const QByteArray& driver, const QByteArray& firmware);

    // ---- program-card file library --------------------------------------------
    // The request of the library exchange an answer belongs to. A receiver of
    // the exchange takes only answers of its own kind: one that belongs to
    // another request (a late one) is passed over and noted.
    enum class CardAnswer { Connect, Version, Query, Piece, Commit, Other };
    // Library requests whose answer has not been seen yet: a late answer of
    // theirs may still come, and may be read in place of the answer to a
    // later request of the same kind (queries and pieces carry nothing that
    // tells them apart). Counted by the senders below and the transfer, and
    // lowered by every answer of the kind read, taken or not.
    struct CardLedger {
        int queries = 0;
        int pieces = 0;
        // Answers that came when none of their kind was owed: a card that
        // sent one answer twice. Whichever of the two was taken, an answer
        // since may belong to another request, so the files are asked about
        // again before the library is committed.
        int unowed = 0;
    };
    CardLedger m_cardLedger;
    // Reads and drops every answer already waiting (reads that do not wait),
    // noting each in the ledger: before a request, so that no answer to an
    // earlier one is taken for its answer. True when one of them was a piece
    // status refusing its record (CRC or length error).
    bool DropCardAnswers();
    // The file query for `name`, sent after the waiting answers are dropped;
    // false when it was not written.
    bool SendCardQuery(const QByteArray& name);
    // The connect (command 0's answer), library version and commit answers,
    // judged as AwaitAck(1), AwaitWriteAckB(0x10, 0x89, 0x41) and
    // AwaitWriteAckB(6, 0x89, 0x49) judge them: 0 accepted, 1 refused or a
    // foreign answer, 2 none. Answers of the other library requests are
    // passed over.
    int AwaitCardAnswer(CardAnswer kind, int timeoutMs);

    // Sent: the card took the last piece. Unconfirmed: it answered "accepted"
    // to the last piece while an earlier piece's status was still to come,
    // which never came, so the answer may have been that one (the caller
    // asks the card again).
    enum class RecordOutcome { Sent, Unconfirmed, Abandoned, Stopped };
    // Writes a file record (FileRecord) piece by piece, each after the
    // waiting answers are dropped and followed by the card's status.
    // `failures` is the transfer's failure count: an accepted piece resets
    // it, anything else adds one. A CRC or length error abandons the record
    // (the caller asks about the file again); an unwritten piece, another
    // status or none writes the same piece again. Stopped, with m_connected
    // cleared, once the count passes 19 or m_connected or m_hSending is
    // clear. Only piece headers reach the log, never file bytes.
    RecordOutcome SendFileRecord(const QByteArray& record, int& failures);

    // ---- conversations ---------------------------------------------------------
    // One exchange with the device at a time, on the device it began with.
    // Every exchange (a probe, a set-up, a write, an upgrade, a library
    // transfer) runs between BeginConversation and EndConversation; they nest.
    // While one runs, reports go only to the handle that was open when the
    // outermost began: once that handle is closed, writes and reads fail at
    // once, no device is opened, and the rest of a read failure's recovery
    // waits until the outermost has ended.
    void BeginConversation();
    void EndConversation();
    bool InConversation() const { return m_conversationDepth > 0; }
    // The device the running conversation began on has been closed since
    // (pulled, failed, or closed under it): nothing more goes out in it.
    bool ConversationDeviceLost() const;
    // Moves on whenever a device is opened or closed.
    uint32_t DeviceGeneration() const { return m_deviceGeneration; }

    // ---- device information ------------------------------------------------
    QString GetInformation(int connecting);
    void SetImageLayout();

    // ---- state (names as the rest of the program uses them) ----------------
    // transport
    hid_device_* m_hidDevice = nullptr;
    hid_device_info* m_hidDeviceInfo = nullptr;
    QStringList m_listedDevices;   // what DevListBox lists: one entry per matching device
    std::array<QByteArray, MaxSlots> m_devicePaths{};
    std::array<int32_t, MaxSlots> m_inputLengths{};
    std::array<int32_t, MaxSlots> m_outputLengths{};
    QByteArray m_devicePath;
    int32_t m_inputReportLength = 0;
    int32_t m_outputReportLength = 0;

    // frame state
    bool m_protocolA = true;
    uint8_t m_frameHeader = 0xAB;
    uint8_t m_frameTrailer = 0xBA;
    char m_deviceAddress = 'd';
    int32_t m_busState = BusConnect;
    int32_t m_registerOffset = 0;
    // Block number and size the bootloader's block answers must echo (-1: none).
    int32_t m_echoBlock = -1;
    int32_t m_echoSize = -1;
    // The last bootloader transfer asked the controller into its bootloader
    // and saw no commit: the controller may still be there, out of reach of
    // the connection probes, until it is powered off and on.
    bool m_leftInBootloader = false;
    bool m_countLayout = false;
    bool m_hasModeTable = false;
    bool m_advancedCurves = false;
    std::array<bool, 8> m_channelPresent{};

    // connection flags
    bool m_connected = false;
    bool m_connecting = false;
    bool m_upgrading = false;
    bool m_hSending = false;
    bool m_reading = false;

    // device texts and buffers
    EscInfo m_escInfo;
    EscInfo m_cardInfo;
    std::vector<uint8_t> m_paramImage = std::vector<uint8_t>(ImageSize, 0);
    ImageLayout m_layout;   // m_settingsStart .. m_defaultsOffset
    std::array<uint8_t, 16> m_infobuf{};
    std::array<uint8_t, 16> m_idbuf{};
    std::array<uint8_t, 32> m_maxValues{};
    std::array<uint8_t, 256> m_curvePoints{};

protected:
    // ---- what the link needs from the window it serves ----------------------
    // Keep window messages flowing during every wait.
    virtual void PumpMessages() {}
    virtual DeviceKind CheckedDevice() const { return DeviceKind::EscSpeedController; }
    virtual bool IsScanning() const { return false; }
    // Index selected in the mode selector cbMode; -1 when there is none.
    virtual int ModeSelectorIndex() const { return -1; }
    // Progress window of the running operation (no-ops when none is shown).
    virtual void ShowProgressWindow() {}
    virtual void AdvanceProgress(int /*amount*/) {}
    virtual void SetProgressPosition(int /*value*/) {}
    // Blink of the transfer indicator (Circle2).
    virtual void SetTransferBlink(bool /*on*/) {}
    virtual void SetWaitCursor(bool /*on*/) {}
    virtual void EnableMainWindow() {}
    virtual bool IsDoubleHardware() { return false; }
    // The HID library failed during a read: the window resets its display and
    // enumerates again. The link has already reset the library.
    virtual void OnReadFailure() {}
    // A plug-in or removal was noticed and waits to be handled: a failed
    // write is not retried then.
    virtual bool DeviceNoticePending() const { return false; }
    virtual void DeviceListChanged() {}
    // The outermost conversation has ended; `recover` when a read failed in
    // it, whose recovery (FinishReadFailureRecovery) is still to run. The
    // link runs it at once; a window may run it once its handler is done.
    virtual void ConversationEnded(bool recover);
    // What the read-failure recovery does after the handle is closed: the
    // device path and texts go, and the window resets (OnReadFailure).
    void FinishReadFailureRecovery();
    // The recovery waits for the end of the conversation running now.
    void HoldReadFailureRecovery() { m_recoveryHeld = true; }

private:
    int m_conversationDepth = 0;
    // The device generation the outermost conversation began on.
    uint32_t m_conversationDevice = 0;
    // A read failed in the running conversation: the handle is closed, the
    // rest of the recovery waits for its end.
    bool m_recoveryHeld = false;
    // Set while each write is to go out once, retried or not by m_connected.
    bool m_writeOnce = false;
    // Counts every open and close, so that a wait can tell that a handler it
    // ran closed the device under it (or closed and opened it again).
    uint32_t m_deviceGeneration = 0;
    // When the waits last served the window's events (clock milliseconds).
    uint64_t m_servedAtMs = 0;
    void ServeEvents();
    // One report to or from the open device through hidport, serving the
    // window's events at least every slice of the wait; a device closed by
    // one of them ends the wait as a time-out.
    int WriteReport(const uint8_t* report, int length, int timeoutMs);
    int ReadReport(uint8_t* report, int length, uint32_t timeoutMs);
    template <typename Transfer> int Paced(Transfer transfer);
    struct Answer;
    // How one pass of the image through the bootloader ended.
    enum class BootPass { Committed, FlashFailed, BlocksFailed, TailFailed, Stopped };
    int FlashImageBLoop(const uint8_t* image, int waitMs, int length);
    bool EnterBootloader(int attempts);
    BootPass SendImageB(const uint8_t* image, int waitMs, int length);
    BootPass SendBlockB(const uint8_t* image, int block, int size, int& attempts);
    BootPass SendImageTail(const uint8_t* image, int length, int& attempts);
    // Reads for `ms` whether the controller committed the image: an
    // acknowledgement of the tail, or after a connection probe (probed) the
    // answer of its running application.
    bool AwaitCommit(uint32_t ms, bool probed);
    bool RunsApplication();
    // The verdict on a bootloader answer for the request m_busState names:
    // 0, 1 or 3 as the receivers give them, or -1 for an answer that belongs
    // to another request (read past it).
    int JudgeBootAnswer(const Answer& a);
    QString ProgramImageA(const QByteArray& driver, const QByteArray& firmware);
    // Bytes of the next writes shown in the program log (-1: all): firmware
    // bytes never reach a log, only frame headers and lengths.
    int m_shownWriteBytes = -1;
    int WriteFrame(const uint8_t* frame, int length);
    int WriteFrame(const QByteArray& frame);
    uint8_t ModeByte() const;
    uint8_t ScanFlag() const;
    // The HID library failed during a read: reset it, drop the device texts
    // and let the window do the rest.
    void RecoverFromReadFailure();
    bool ReadAnswer(Answer& answer, int timeoutMs);
    template <typename Judge> int AwaitFirstAnswer(int timeoutMs, Judge judge);
    template <typename Judge> int AwaitAnswers(int timeoutMs, Judge judge);
    int JudgeConnectAnswerB(const Answer& a);
    CardAnswer KindOfCardAnswer(const Answer& a) const;
    // Notes a library answer in the ledger; true when it answers a request
    // of another kind than `awaited` (it is passed over then).
    bool NoteCardAnswer(const Answer& a, CardAnswer awaited);
    RecordOutcome SettleLastPiece(int& failures);
    // The piece whose status is awaited: its record's length field and its
    // number, both of which the card's status repeats. A status of another
    // piece is passed over. No piece (-1) while no record is being sent.
    struct AwaitedPiece {
        uint16_t lengthField = 0;
        int number = -1;
    };
    AwaitedPiece m_awaitedPiece;
    bool IsEcho(const Answer& a, uint8_t command) const;
    bool IsChannelFlags(const Answer& a, uint8_t command) const;
    void StoreChannelFlags(const Answer& a);
    int RecvError(const Answer& a);
    bool ReadBlock(uint8_t command, uint8_t* out, int capacity);
    int WriteBlocksALoop(uint8_t command, const uint8_t* data, int waitMs, int length);
    int WriteSettingsBLoop(uint8_t command, const uint8_t* data, int waitMs, int length);
    int AvailableFrom(const uint8_t* data, int length) const;
    template <typename Result, typename Body> Result RunTransfer(Result failed, Body body);
    void BeginTransfer(int connectAnswersToDrop);
    void ReadFileLibraryVersion();
};
