// Connection and addressing exports, and the engine's own exports.
#include "Gardix.h"

#include "DeviceConstants.h"
#include "ExchangeLog.h"
#include "LibraryState.h"
#include "Line.h"
#include "Requests.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace gardix {
using namespace gardix::device;

// The one state shared by the exports, built at the first call, so it is ready whatever order
// other static objects start in. Callers get a reference, so a change made through it is seen by
// everyone.
LibraryState &library()
{
    static LibraryState state;
    return state;
}

namespace {

constexpr int SerialBytes = 16;
// Twice SerialBytes, as each byte arrives as two hexadecimal digits over TCP.
constexpr int SerialHexDigits = 32;

int32_t bigEndianWord(const uint8_t *b)
{
    // The top byte is widened to unsigned first, so that a value of 128 or more is not shifted
    // into the sign of an int.
    return static_cast<int32_t>(static_cast<uint32_t>(b[0]) << 24 | b[1] << 16 | b[2] << 8 | b[3]);
}

void serialFromBinary(const uint8_t *data, TSN &sn)
{
    for (int k = 0; k < 4; ++k)
        sn.SN_l[k] = bigEndianWord(data + 4 * k);
}

// Each group of eight hexadecimal digits is one word; a group that is not
// a number reads as 0.
void serialFromHex(const uint8_t *data, TSN &sn)
{
    for (int k = 0; k < 4; ++k) {
        // The groups follow each other without a gap, so each is copied out to give strtoul an end
        // to stop at.
        std::string group(reinterpret_cast<const char *>(data + 8 * k), 8);
        char *end = nullptr;
        unsigned long v = std::strtoul(group.c_str(), &end, 16);
        // All eight characters must be consumed: "12G45678" stops at the G and gives 0.
        sn.SN_l[k] = end == group.c_str() + 8 ? static_cast<int32_t>(v) : 0;
    }
}

// Reads the serial number with the request that suits connectionType: a plain command, a guarded
// one or the reader's memory. sn is cleared first, so it holds zeros after a failed read.
// ConnBarcode has no case here and gives false.
bool readSerial(const TDA *da, TSN &sn, bool quiet, uint8_t connectionType)
{
    std::memset(&sn, 0, sizeof sn);
    uint8_t tries = quiet ? 1 : StandardTries;
    switch (connectionType) {
    case ConnSerial:
    case ConnModem:
    case ConnTcp: {
        const uint8_t *frame = readData(makeRequest(da, ShortFrame, CmdSerialNumber, CmdSerialNumber, StandardTimeOut, tries, quiet));
        bool hex = connectionType == ConnTcp;
        const uint8_t *data = longAnswerData(frame, hex ? SerialHexDigits : SerialBytes);
        if (!data)
            return false;
        hex ? serialFromHex(data, sn) : serialFromBinary(data, sn);
        return true;
    }
    case ConnSerialNew:
    case ConnSerialSecond:
    case ConnUdp: {
        const uint8_t *frame = readData(makeRequest(da, ThreeByteFrame, CmdGuardedSerial, CmdGuardedSerial, StandardTimeOut,
                                                    tries, quiet, SerialNumberGuard.data(), 3));
        const uint8_t *data = longAnswerData(frame, SerialBytes);
        if (!data)
            return false;
        serialFromBinary(data, sn);
        return true;
    }
    case ConnReader: {
        uint8_t m[8];
        if (!readerRead(da, ReaderIdentity, CmdReaderRead, StandardTimeOut, tries, quiet, m))
            return false;
        const uint8_t order[] = {4, 5, 6, 0, 7, 1, 2, 3};
        // SN_b[0] comes from m[4] and SN_b[3] from m[0]; the reader keeps its bytes in another
        // order than SN_b.
        for (int i = 0; i < 8; ++i)
            sn.SN_b[i] = m[order[i]];
        return true;
    }
    default:
        return false;
    }
}

// Maps the family byte of a serial number to a connection type. An unknown family returns false
// and leaves type as it was.
bool familyType(uint8_t family, uint8_t current, uint8_t &type)
{
    switch (family) {
    case 0:
    case 128: type = ConnSerial; return true;
    case 1:
    // These families do not tell the two types apart, so ConnSerialNew is kept if it is in use and
    // ConnSerialSecond is taken otherwise.
    case 129: type = current == ConnSerialNew ? ConnSerialNew : ConnSerialSecond; return true;
    case 145: type = ConnSerialSecond; return true;
    case 2:
    case 130: type = ConnModem; return true;
    case 144: type = ConnUdp; return true;
    default: return false;
    }
}

// The bytes read into m are not used; only the outcome counts. For address 0 the line must answer
// with both the short and the standard timeout, and the second read is skipped if the first fails.
bool testReaderLine(const TDA *da)
{
    uint8_t m[8];
    if (da->DA == 0)
        return readerRead(da, ReaderSignal, 0, ShortTimeOut, 3, true, m)
               && readerRead(da, ReaderSignal, 0, StandardTimeOut, 3, true, m);
    return readerRead(da, ReaderIdentity, 0, StandardTimeOut, 1, true, m) && panelError() != 0;
}

bool testBarcodeLine(const TDA *da)
{
    return exchange(makeRequest(da, ShortFrame, CmdProbe, 0, ShortTimeOut, 3, true))
           && exchange(makeRequest(da, ShortFrame, CmdProbe, 0, StandardTimeOut, 3, true));
}

} // namespace
} // namespace gardix

using namespace gardix;

extern "C" {

// Only stores settings for later calls and opens nothing. A null DA keeps the earlier default
// address; otherwise the record is copied, so the caller need not keep it. As in the other exports
// that report success, -1 means success and 0 failure.
int32_t InitConnection(PDA DA, uint8_t ContType, TCallBack CallBack, intptr_t CallBackInfo)
{
    LibraryState &lib = library();
    if (DA)
        lib.defaultDA = *DA;
    lib.connectionType = ContType;
    lib.callback = CallBack;
    lib.callbackInfo = CallBackInfo;
    return -1;
}

int32_t OpenConnection(uint8_t Port, int32_t Speed)
{
    return guarded([&] {
        // The log is opened only once the line is open, so a failed attempt leaves it alone.
        if (!openLine(Port, Speed))
            return 0;
        openExchangeLog(Port, Speed);
        return -1;
    });
}

int32_t CloseConnection()
{
    return guarded([] {
        // The outcome is held back so that the log is closed even when closing the line fails.
        bool ok = closeLine();
        closeExchangeLog();
        return ok ? -1 : 0;
    });
}

int32_t GetDA(PDA DA, uint16_t Addr, uint16_t ObjectDA)
{
    return GetDAI(DA, Addr, 0, 0, ObjectDA);
}

int32_t GetDAI(PDA DA, uint16_t Addr, int32_t IPAddr, uint16_t IPPort, uint16_t ObjectDA)
{
    if (!DA)
        return 0;
    DA->DA = Addr;
    DA->IPAddr.S_addr = static_cast<uint32_t>(IPAddr);
    DA->IPPort = IPPort;
    DA->ObjectDA = ObjectDA;
    return -1;
}

int32_t GetDAS(PDA DA, uint16_t Addr, const char *IPAddr, uint16_t IPPort, uint16_t ObjectDA)
{
    if (!DA)
        return 0;
    uint32_t address = 0;
    std::string rest = IPAddr ? IPAddr : "";
    for (int part = 0; part < 4; ++part) {
        size_t dot = rest.find('.');
        std::string text = rest.substr(0, dot);
        // Once no dot is left the rest becomes empty, so the remaining parts read as 0.
        rest = dot == std::string::npos ? std::string() : rest.substr(dot + 1);
        char *end = nullptr;
        long v = std::strtol(text.c_str(), &end, 10);
        // The empty test is needed because strtol also stops at the terminator of an empty text.
        bool number = !text.empty() && *end == '\0';
        address |= static_cast<uint32_t>(number ? v & 0xFF : 0) << (8 * part);
    }
    return GetDAI(DA, Addr, static_cast<int32_t>(address), IPPort, ObjectDA);
}

int32_t TestCom(PDA DA)
{
    return guarded([&] {
        if (!DA)
            return 0;
        switch (library().connectionType) {
        case ConnReader: return testReaderLine(DA) ? -1 : 0;
        case ConnBarcode: return testBarcodeLine(DA) ? -1 : 0;
        default: {
            // Address 0 is asked for its status and other addresses are probed, in one quiet try.
            uint8_t command = DA->DA == 0 ? CmdStatus : CmdProbe;
            return exchange(makeRequest(DA, ShortFrame, command, 0, StandardTimeOut, 1, true)) ? -1 : 0;
        }
        }
    });
}

int32_t GetSN(PDA DA, TSN *SN)
{
    return guarded([&] { return DA && SN && readSerial(DA, *SN, false, library().connectionType) ? -1 : 0; });
}

// Finds the connection type from the family byte of the serial number. The current type is written
// first, so ContType holds it even if the line stays silent or the family is unknown.
int32_t GetContType(PDA DA, uint8_t *ContType)
{
    return guarded([&] {
        if (!DA || !ContType)
            return 0;
        uint8_t current = library().connectionType;
        *ContType = current;
        // These types are taken as set, without an exchange.
        if (current == ConnTcp || current == ConnUdp || current == ConnReader || current == ConnBarcode)
            return -1;
        TSN sn;
        if (!readSerial(DA, sn, true, current)) {
            // The other family answers the other serial-number request.
            uint8_t other = current == ConnSerial || current == ConnModem ? ConnSerialSecond : ConnSerial;
            library().connectionType = other;
            bool ok = readSerial(DA, sn, true, other);
            library().connectionType = current;
            if (!ok)
                return 0;
        }
        return familyType(sn.SN_b[3], current, *ContType) ? -1 : 0;
    });
}

int32_t GetPanelType(PDA DA, uint8_t *PanelType)
{
    return guarded([&] { return DA && PanelType ? queryPanelType(DA, *PanelType) : 0; });
}

void *ReadData(PDA DA, const void *Data, uint16_t DataLen, uint8_t Kind, uint8_t Cmd, uint16_t Answer,
               uint16_t TimeOut, uint8_t RetryCmd, uint16_t RetryAnswer, uint8_t Tries, int32_t Quiet)
{
    // This export returns a pointer and catches for itself, since no C++ exception may reach a C
    // caller; null then stands for the failure.
    try {
        ExchangeRequest r = makeRequest(DA, Kind, Cmd, Answer, TimeOut, Tries, Quiet != 0,
                                        static_cast<const uint8_t *>(Data), DataLen);
        // makeRequest is not given the retry pair, so it is set before the request goes out.
        r.retryCommand = RetryCmd;
        r.retryAnswer = RetryAnswer;
        return readData(r);
    } catch (...) {
        return nullptr;
    }
}

int32_t GetPanelError() { return panelError(); }

} // extern "C"
