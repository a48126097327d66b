#include "TransactionEngine.h"

#include "GardixClock.h"
#include "DeviceConstants.h"
#include "ExchangeLog.h"
#include "Frame.h"
#include "LibraryState.h"
#include "Line.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace gardix {
using namespace gardix::device;

namespace {

constexpr int RawCopyLimit = 8191;
constexpr int ReadChunk = 512;
constexpr int LengthCodeAt = 2; // a long frame's length code
constexpr int ShortestAnswer = 6; // a short frame
constexpr int RecoveryFromTry = 6; // serial type-0 lines: recovery after the sixth failed try

uint8_t sendBuffer[frame::SendBufferSize];
uint8_t rxBuffer[frame::ReceiveBufferSize];
int secretDepth = 0;
AdaptiveState adaptive;
// A request went out and no answer was taken for it: a stalled controller
// may still answer it, late. Before the next request the line is read
// until it falls silent, so that no such answer is taken for that one.
bool answersOwed = false;
constexpr int OwedDrainLimitMs = 500;
// After a sealed answer from another device the line is given this long to
// carry more (late answers come back to back) before the try fails: a panel
// that answers from a wrong address must not hold its line for the whole
// time-out of every try.
constexpr int ForeignAnswerGapMs = 100;
// Once an answer has begun its bytes come back to back: a silence of a few
// character times means the rest was lost, and the try ends there rather
// than after the whole time-out. The floor covers what stands between the
// wire and us (a USB adapter hands its bytes over every 16 ms); over the
// network a frame may come in several segments.
constexpr int GapCharacters = 4;
constexpr int MinSerialAnswerGapMs = 30;
constexpr int NetworkAnswerGapMs = 100;

// The silence that ends a begun answer on the current line; 0 where a begun
// answer has the whole time-out (modem and scanned texts).
int answerGapMs()
{
    switch (library().connectionType) {
    case ConnModem:
    case ConnBarcode:
        return 0;
    case ConnTcp:
    case ConnUdp:
        return NetworkAnswerGapMs;
    default: {
        const int speed = std::max(library().lineSpeed, 1);
        const int characters = (GapCharacters * 10 * 1000 + speed - 1) / speed;
        return std::max(MinSerialAnswerGapMs, characters);
    }
    }
}

bool codeAccepted(uint8_t code, uint16_t answer)
{
    if (answer == 0 || code == (answer & 0xFF))
        return true;
    return answer > 255 && code == (answer >> 8);
}

bool addressAccepted(uint8_t address, const TDA &da, uint8_t wireAddress)
{
    uint8_t own = static_cast<uint8_t>(da.DA);
    return address == 0 || address == own || address == wireAddress || own == 255;
}

enum class TextCheck { Incomplete, Good, Bad };

// Modem and line texts end at CR LF; the modem's tells OK from ERROR.
TextCheck checkText(const uint8_t *buf, int len, bool modem)
{
    if (len <= 4 || buf[len - 2] != '\r' || buf[len - 1] != '\n')
        return TextCheck::Incomplete;
    if (!modem)
        return TextCheck::Good;
    if (buf[len - 4] == 'O' && buf[len - 3] == 'K')
        return TextCheck::Good;
    if (buf[len - 3] == 'R')
        return TextCheck::Bad;
    return TextCheck::Incomplete;
}

// One exchange in progress: the state of ReadData's tries.
class Transaction
{
public:
    explicit Transaction(const ExchangeRequest &r) : req_(r), cmd_(r.command), answer_(r.answer), quiet_(r.quiet) {}
    uint8_t *run();

private:
    enum class TryEnd { Next, Stop };
    enum class Special { Send, Answered };
    enum class Sent { Ok, AnsweredByLine, Refused, WriteFailed };
    // A sealed frame of another command or device answers an earlier request.
    enum class Check { Accepted, Bad, OtherCommand, OtherDevice };

    TryEnd attempt(int i);
    Sent send(int i);
    Special lineSpecifics(int &kind, const uint8_t *&data, int &dataLength, std::string &text);
    void answerDummy(uint8_t first);
    void waitForAnswer(int timeOut);
    void takeByte(uint8_t b);
    bool acceptFirstByte(uint8_t b);
    void checkComplete();
    int currentSilenceLimit() const;
    int bytesAwaited() const;
    // The whole length of the binary answer in progress; 0 while a long
    // frame's length code is still to come.
    int answerLength() const;
    Check checkBinary();
    void afterNoAnswer(int i);
    void reportTry(int i);
    bool lastTry(int i) const { return i == req_.tries - 1; }

    const ExchangeRequest &req_;
    uint8_t cmd_;
    uint16_t answer_;
    bool quiet_;
    int r_ = 1;
    uint8_t *result_ = nullptr;
    bool stop_ = false;
    bool lineFailed_ = false;
    uint8_t wireAddress_ = 0;
    // Per try:
    int len_ = 0;
    bool begun_ = false;
    bool anyByte_ = false;
    bool otherAnswer_ = false;
    int timeOut_ = 0;
    int silenceLimit_ = 0; // the wait ends after this much silence
    std::vector<uint8_t> raw_;
};

uint8_t *Transaction::run()
{
    rxBuffer[0] = 0;
    if (!report(req_.da, CodeStart)) {
        report(req_.da, CodeEnd);
        return nullptr;
    }
    for (int i = 0; i < req_.tries && !stop_; ++i) {
        if (attempt(i) == TryEnd::Stop)
            break;
    }
    report(req_.da, CodeEnd);
    return result_;
}

Transaction::TryEnd Transaction::attempt(int i)
{
    if (!report(req_.da, CodeTry)) {
        reportTry(i);
        return TryEnd::Stop;
    }
    r_ = -1;
    rxBuffer[0] = 0;
    PrepareResult prepared = prepareLine(*req_.da, wireAddress_);
    if (prepared != PrepareResult::Ready) {
        report(req_.da, prepared == PrepareResult::LineUnusable ? CodeLineUnusable : CodeDeviceFailed);
        return TryEnd::Stop;
    }
    if (answersOwed) {
        dropHeldBytes(OwedDrainLimitMs);
        answersOwed = false;
    }
    if (i > 0) {
        if (req_.retryCommand)
            cmd_ = req_.retryCommand;
        if (req_.retryAnswer)
            answer_ = req_.retryAnswer;
    }
    switch (send(i)) {
    case Sent::Refused:
        return TryEnd::Stop;
    case Sent::AnsweredByLine:
        reportTry(i);
        return TryEnd::Stop;
    case Sent::WriteFailed:
        reportTry(i);
        return TryEnd::Next;
    case Sent::Ok:
        break;
    }
    int timeOut = adaptiveTimeOut(i, cmd_, req_.timeOut, quiet_);
    if (!quiet_)
        report(req_.da, -(static_cast<intptr_t>(adaptive.slowDown) * 10000 + timeOut));
    waitForAnswer(timeOut);
    // Earlier tries of this call went unanswered: their answers may follow.
    answersOwed = r_ != 1 || i > 0;
    if (stop_ && quiet_ && r_ != 1)
        return TryEnd::Stop; // the host ended the wait
    if (r_ != 1)
        afterNoAnswer(i);
    reportTry(i);
    return r_ == 1 || stop_ ? TryEnd::Stop : TryEnd::Next;
}

Transaction::Sent Transaction::send(int i)
{
    int kind = req_.kind;
    const uint8_t *data = req_.data;
    int dataLength = req_.dataLength;
    std::string text;
    if (lineSpecifics(kind, data, dataLength, text) == Special::Answered)
        return Sent::AnsweredByLine;
    int length = frame::buildRequest(sendBuffer, static_cast<uint8_t>(kind), wireAddress_, cmd_, data, dataLength);
    if (length < 0) // a request no frame can carry: nothing is sent
        return Sent::Refused;
    bool secret = secretDepth > 0;
    if (length > 0 && lineWrite(sendBuffer, length) != length) {
        if (lastTry(i))
            quiet_ = false;
        lineFailed_ = lineWriteFailsTheLine();
        logLine(sendBuffer, length, "Err_Write(" + std::to_string(lastLineError()) + "):", DirectionSent, -1, secret);
        return Sent::WriteFailed;
    }
    lineFailed_ = false;
    if (length > 0)
        logLine(sendBuffer, length, "", DirectionSent, -1, secret);
    std::memset(rxBuffer, 0, frame::SendBufferSize);
    return Sent::Ok;
}

void Transaction::answerDummy(uint8_t first)
{
    rxBuffer[0] = first;
    r_ = 1;
    result_ = rxBuffer;
}

Transaction::Special Transaction::lineSpecifics(int &kind, const uint8_t *&data, int &dataLength, std::string &text)
{
    switch (library().connectionType) {
    case ConnModem:
        if (cmd_ == CmdProbe || cmd_ == CmdStatus)
            text = ModemSetPdu;
        else if (cmd_ == CmdNextEvent)
            text = ModemListNew;
        else {
            answerDummy(ModemText);
            return Special::Answered;
        }
        kind = ModemText;
        break;
    case ConnBarcode:
        if (cmd_ == CmdProbe)
            text = std::string(1, Stx) + BarcodeProbe + std::string(1, Etx);
        else if (cmd_ == CmdSerialNumber)
            text = std::string(1, Stx) + BarcodeSerial + std::string(1, Etx);
        else if (cmd_ != CmdNextEvent) {
            answerDummy(ModemText);
            return Special::Answered;
        }
        kind = LineText;
        break;
    case ConnReader:
        std::memset(sendBuffer, ReaderPad, frame::ReaderFrameLength);
        if (cmd_ == CmdPanelType) {
            answerDummy(ReaderFrame);
            rxBuffer[3] = ReaderPanelType;
            return Special::Answered;
        }
        kind = ReaderFrame;
        return Special::Send;
    default:
        return Special::Send;
    }
    data = reinterpret_cast<const uint8_t *>(text.data());
    dataLength = static_cast<int>(text.size());
    return Special::Send;
}

bool Transaction::acceptFirstByte(uint8_t b)
{
    switch (library().connectionType) {
    case ConnModem:
        if (b != ModemText)
            return false;
        break;
    case ConnReader:
        if (b != ReaderWireStart)
            return false;
        b = ReaderFrame;
        break;
    case ConnBarcode:
        if (b == Ack) {
            rxBuffer[0] = b;
            r_ = 1;
            result_ = rxBuffer;
            return false;
        }
        if (b == Nak) {
            stop_ = true;
            return false;
        }
        rxBuffer[len_++] = Stx;
        break;
    default:
        if (b != ShortFrame && b != LongFrame && b != ThreeByteFrame)
            return false;
    }
    rxBuffer[len_++] = b;
    begun_ = true;
    return true;
}

// Reads what the line holds at once and takes it byte by byte; once an
// answer has begun, each read waits for as much of it as is still to come.
// A barcode line is read a byte at a time: the next scanned line waits in
// the port.
void Transaction::waitForAnswer(int timeOut)
{
    len_ = 0;
    begun_ = false;
    anyByte_ = false;
    otherAnswer_ = false;
    timeOut_ = timeOut;
    silenceLimit_ = timeOut;
    raw_.clear();
    const int chunkSize = library().connectionType == ConnBarcode ? 1 : ReadChunk;
    uint8_t chunk[ReadChunk];
    int64_t last = clock().tickMs();
    while (clock().tickMs() - last < currentSilenceLimit() && r_ == -1 && !stop_) {
        if (!report(req_.da, CodeWaiting)) {
            quiet_ = true;
            stop_ = true;
            return;
        }
        int n = lineRead(chunk, chunkSize, bytesAwaited());
        if (n < 0) {
            lineFailed_ = true;
            return;
        }
        if (n == 0)
            continue;
        last = clock().tickMs();
        anyByte_ = true;
        for (int k = 0; k < n && r_ == -1 && !stop_; ++k)
            takeByte(chunk[k]);
    }
    if (r_ == 1)
        logLine(rxBuffer, len_ > 0 ? len_ : 1, "", DirectionReceived, timeOut, secretDepth > 0);
    else if (r_ == -1 && otherAnswer_)
        r_ = 0; // only answers to other requests came
}

// The bytes the answer in progress still lacks before it can be checked,
// as far as its first bytes tell: no binary answer is shorter than a short
// frame; a text may end at any byte.
int Transaction::bytesAwaited() const
{
    const uint8_t type = library().connectionType;
    if (type == ConnModem || type == ConnBarcode)
        return 1;
    if (!begun_)
        return ShortestAnswer;
    if (const int expected = answerLength(); expected > 0)
        return std::max(1, expected - len_);
    return LengthCodeAt + 1 - len_;
}

int Transaction::answerLength() const
{
    if (rxBuffer[0] == LongFrame && len_ <= LengthCodeAt)
        return 0;
    return frame::binaryAnswerLength(rxBuffer[0], rxBuffer[LengthCodeAt], library().connectionType == ConnReader);
}

int Transaction::currentSilenceLimit() const
{
    const int gap = answerGapMs();
    return begun_ && gap > 0 ? std::min(silenceLimit_, gap) : silenceLimit_;
}

void Transaction::takeByte(uint8_t b)
{
    if (static_cast<int>(raw_.size()) < RawCopyLimit)
        raw_.push_back(b);
    if (!begun_) {
        acceptFirstByte(b);
        return;
    }
    if (len_ >= frame::ReceiveBufferSize) { // an answer longer than any frame
        r_ = 0;
        return;
    }
    rxBuffer[len_++] = b;
    checkComplete();
}

void Transaction::checkComplete()
{
    uint8_t type = library().connectionType;
    if (type == ConnModem || type == ConnBarcode) {
        TextCheck c = checkText(rxBuffer, len_, type == ConnModem);
        if (c != TextCheck::Incomplete)
            r_ = c == TextCheck::Good ? 1 : 0;
    } else {
        const int expected = answerLength();
        if (expected == 0 || len_ < expected)
            return;
        switch (checkBinary()) {
        case Check::Accepted:
            r_ = 1;
            break;
        case Check::Bad:
            r_ = 0;
            break;
        case Check::OtherDevice:
            silenceLimit_ = std::min(silenceLimit_, ForeignAnswerGapMs);
            [[fallthrough]];
        case Check::OtherCommand:
            // A late answer to an earlier request (a stalled controller
            // answers what piled up): never taken for this one; the wait goes on.
            logLine(rxBuffer, len_, "Err_Answer(DA,CMD,CRC):", DirectionReceived, timeOut_, secretDepth > 0);
            otherAnswer_ = true;
            len_ = 0;
            begun_ = false;
            return;
        }
    }
    if (r_ == 1)
        result_ = rxBuffer;
    else if (r_ == 0)
        logLine(rxBuffer, len_, "Err_Answer(DA,CMD,CRC):", DirectionReceived, timeOut_, secretDepth > 0);
}

Transaction::Check Transaction::checkBinary()
{
    bool sealed;
    bool matches;
    switch (rxBuffer[0]) {
    case ReaderFrame: {
        rxBuffer[0] = ReaderWireStart;
        sealed = frame::frameSeal(rxBuffer, len_, false);
        rxBuffer[0] = ReaderFrame;
        bool marked = rxBuffer[1] == 0 || rxBuffer[1] == 'H';
        if (!marked)
            return Check::Bad;
        matches = codeAccepted(rxBuffer[2], answer_);
        break;
    }
    case LongFrame:
        sealed = frame::frameSeal(rxBuffer, len_, false);
        if (sealed && !addressAccepted(rxBuffer[4], *req_.da, wireAddress_))
            return Check::OtherDevice;
        matches = codeAccepted(rxBuffer[5], answer_);
        break;
    default:
        sealed = frame::frameSeal(rxBuffer, len_, false);
        if (sealed && !addressAccepted(rxBuffer[2], *req_.da, wireAddress_))
            return Check::OtherDevice;
        matches = codeAccepted(rxBuffer[3], answer_);
    }
    if (!sealed)
        return Check::Bad;
    return matches ? Check::Accepted : Check::OtherCommand;
}

void Transaction::afterNoAnswer(int i)
{
    if (r_ == -1 && !lineFailed_) {
        if (!anyByte_)
            logLine(nullptr, 0, "No_Answer", DirectionReceived, -1);
        else if (begun_)
            logLine(rxBuffer, len_, "Incorrect_Answer:", DirectionReceived, -1, secretDepth > 0);
        else
            logLine(raw_.data(), static_cast<int>(raw_.size()), "Incorrect_Answer:", DirectionReceived, -1,
                    secretDepth > 0);
    }
    if (r_ > 0)
        return;
    uint8_t type = library().connectionType;
    if (type == ConnSerial && !quiet_ && i >= RecoveryFromTry) {
        bool begun = begun_;
        ExchangeRequest status;
        status.da = &library().defaultDA;
        status.kind = ShortFrame;
        status.command = CmdStatus;
        status.timeOut = req_.timeOut;
        status.tries = 1;
        status.quiet = true;
        readData(status);
        if (!begun) {
            ExchangeRequest probe = status;
            probe.da = req_.da;
            probe.command = CmdProbe;
            readData(probe);
        }
    }
    if (type == ConnReader && !begun_)
        lineWrite(&ReaderPad, 1); // wakes the reader
}

void Transaction::reportTry(int i)
{
    if (quiet_)
        return;
    report(req_.da, r_);
    if (r_ == -1 && i >= 3)
        report(req_.da, -i);
    if (r_ == -1 && lastTry(i))
        report(req_.da, lineFailed_ ? CodeLineUnusable : CodeDeviceFailed);
}

} // namespace

bool report(const TDA *da, intptr_t code)
{
    const LibraryState &lib = library();
    if (!lib.callback)
        return true;
    return lib.callback(nullptr, reinterpret_cast<uintptr_t>(da), code, lib.callbackInfo) != 0;
}

uint8_t *readData(const ExchangeRequest &request)
{
    if (!request.da)
        return nullptr;
    Transaction t(request);
    return t.run();
}

bool exchange(const ExchangeRequest &request) { return readData(request) != nullptr; }

uint8_t *receiveBuffer() { return rxBuffer; }

int panelError()
{
    if (rxBuffer[0] == ShortFrame)
        return rxBuffer[3];
    if (rxBuffer[0] == ReaderFrame)
        return rxBuffer[2];
    return 0;
}

SecretExchange::SecretExchange() { ++secretDepth; }
SecretExchange::~SecretExchange() { --secretDepth; }

AdaptiveState &adaptiveState() { return adaptive; }

int adaptiveTimeOut(int i, uint8_t command, uint16_t timeOut, bool quiet)
{
    if (quiet)
        return timeOut;
    double &f = adaptive.factor;
    unsigned &n = adaptive.slowDown;
    if (i == 0)
        f *= 1.0 - 0.001 / n;
    else if (i == 2) {
        f *= 1.1;
        if (n < timeOut)
            ++n;
    } else if (i >= 3)
        f *= i;
    if (i > 5)
        n = 1;
    f = std::clamp(f, 5.0, 300.0);
    double k = frame::isSlowCommand(command) ? 3.0 - (f - 5.0) * 2.0 / 295.0 : 1.0;
    // A hair above the product keeps 1000 x 99.9 at 99900 despite rounding.
    return static_cast<int>(std::trunc(timeOut * f * k + 1e-6)) / 100;
}

} // namespace gardix
