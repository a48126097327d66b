/*
 * Opens, polls and closes one desk reader, choosing the vendor driver, the hidraw device or the
 * serial port by the range its kind falls in. Open must succeed before Poll or Close has a device
 * to work on, and m_handle carries that state: -1 means closed, any other value belongs to the
 * kind in use. Poll makes a single pass and answers a code or nothing, so the caller supplies the
 * loop. HidFeatureReportLength gives openHid the report length that pollHid later asks for.
 */
#include "ReaderSession.h"

#include "Comm.h"
#include "CommonConvert.h"
#include "ReaderDriver.h"
#include "ReaderKeys.h"

#include <QMap>
#include <QThread>

#include <cstring>
#include <fcntl.h>
#include <linux/hidraw.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

constexpr int bufferSize = 272;
constexpr char ACK = 6;
// STX "999999" ETX: the scanner's start command.
constexpr char barcodeStart[8] = {2, '9', '9', '9', '9', '9', '9', 3};

} // namespace

// The kinds of the USB range share one library, and Open tells them apart by index. An empty name
// means that the kind needs no vendor library.
QString ReaderLibraryOf(int kind)
{
    switch (kind) {
    case kindPrA08Com: return QStringLiteral("pr08A.dll");
    case kindPrH08Com: return QStringLiteral("pr08H.dll");
    case kindPrP08Com: return QStringLiteral("prp08.dll");
    case kindPrA08Usb: return QStringLiteral("pr08Ausb.dll");
    case kindPrH08Usb: return QStringLiteral("pr08Husb.dll");
    default: return kind >= kindUsbFirst && kind <= kindUsbLast ? QStringLiteral("prx08.dll") : QString();
    }
}

bool TReaderSession::Open(int comPort, const QString &hidPath, int keyFormat)
{
    m_handle = -1;
    m_lastCode = 0;
    if (m_kind >= kindPrA08Com && m_kind <= kindPrH08Usb) {
        // Only these two kinds pass the chosen port number on; the others in the range call
        // InitCom with 0.
        const bool numbered = m_kind == kindPrA08Com || m_kind == kindPrH08Com;
        m_handle = m_driver->InitCom(numbered ? comPort : 0);
        if (m_handle == 4) // the drivers' failure answer
            m_handle = -1;
    } else if (m_kind >= kindUsbFirst && m_kind <= kindUsbLast) {
        // The kind's place in the range is the reader's index, and on success the handle as well.
        // The first reader therefore has handle 0, which counts as open.
        const auto index = uint16_t(m_kind - kindUsbFirst);
        // Three tries at most, with 300 ms before the second and the third.
        for (int attempt = 0; attempt < 3 && m_handle == -1; ++attempt) {
            if (attempt > 0)
                QThread::msleep(300);
            if (m_driver->OpenReader(index) == 0)
                m_handle = index;
        }
    } else if (m_kind >= kindHidFirst && m_kind <= kindHidLast) {
        openHid(hidPath);
    } else if (m_kind == kindBarcode) {
        openBarcode(comPort);
    }
    if (m_handle == -1)
        return false;
    // These settings follow the opening because the beep and blink call needs the handle. Each
    // entry is optional in a driver, so each pointer is tested first.
    if (m_driver) {
        const int flag = keyFormat == fmtWiegand26 ? 1 : 0;
        if (m_driver->SetReaderMode)
            m_driver->SetReaderMode(flag);
        if (m_driver->SetWiegand26)
            m_driver->SetWiegand26(flag);
        if (m_driver->SetBeepBlinkMode)
            m_driver->SetBeepBlinkMode(m_handle, 0, 0);
    }
    return true;
}

bool TReaderSession::openHid(const QString &path)
{
    // Stays 0 when the descriptor cannot be read. The device still counts as open then, but
    // pollHid reports no card.
    m_featureLength = 0;
    m_handle = ::open(path.toLocal8Bit().constData(), O_RDWR | O_CLOEXEC);
    if (m_handle < 0) {
        m_handle = -1;
        return false;
    }
    int size = 0;
    hidraw_report_descriptor descriptor{};
    if (ioctl(m_handle, HIDIOCGRDESCSIZE, &size) == 0 && size > 0) {
        // The kernel copies as many descriptor bytes as this field asks for, so it must be set
        // before the second ioctl.
        descriptor.size = quint32(size);
        if (ioctl(m_handle, HIDIOCGRDESC, &descriptor) == 0)
            m_featureLength = HidFeatureReportLength(descriptor.value, int(descriptor.size));
    }
    return true;
}

// The scanner answers the start command with ACK and then wants it once more.
bool TReaderSession::openBarcode(int comPort)
{
    ComPortNumber = comPort;
    if (!ComOpen())
        return false;
    if (ComSetup(9600)) {
        for (int tries = 0; tries < 3;) {
            // Drops bytes left from before, so that the one byte read below can be taken as the
            // answer to this command.
            ComPurge();
            ComWrite(barcodeStart, sizeof barcodeStart);
            QThread::msleep(50);
            char answer = 0;
            if (ComRead(&answer, 1) == 1 && answer == ACK && ComWrite(barcodeStart, sizeof barcodeStart) >= 0)
                break;
            ++tries;
        }
    }
    // The open port decides, not the ACK: after three unanswered tries the session still opens.
    // The handle 0 is only a mark here, as the port itself is kept by the Com functions.
    m_handle = ComIsOpen() ? 0 : -1;
    return m_handle != -1;
}

void TReaderSession::Close()
{
    // Makes a repeated call, or one after a failed Open, do nothing.
    if (m_handle == -1)
        return;
    if (m_kind >= kindPrA08Com && m_kind <= kindPrH08Usb)
        m_driver->CloseCom(m_handle);
    else if (m_kind >= kindUsbFirst && m_kind <= kindUsbLast)
        m_driver->CloseReader(uint16_t(m_handle));
    else if (m_kind >= kindHidFirst && m_kind <= kindHidLast)
        ::close(m_handle);
    else if (m_kind == kindBarcode)
        ComClose();
    m_handle = -1;
    // Forgets the last card, so that one still lying on the reader is reported after the next
    // Open.
    m_lastCode = 0;
}

std::optional<quint32> TReaderSession::Poll()
{
    if (m_kind == kindPrA08Com || (m_kind >= kindPrP08Com && m_kind <= kindPrH08Usb)) {
        uint32_t code = 0;
        uint8_t extra = 0;
        if (!m_driver->GetCardCode || m_driver->GetCardCode(m_handle, &code, &extra) != 0)
            return std::nullopt;
        // Only the A08 on a COM port reports a code of 0 as a card.
        if (code == 0 && m_kind != kindPrA08Com)
            return std::nullopt;
        return code;
    }
    if (m_kind == kindPrH08Com) {
        char buffer[256] = {};
        if (!m_driver->GetCardCode2 || m_driver->GetCardCode2(m_handle, buffer, 255) != 0)
            return std::nullopt;
        // A length-prefixed text: its characters 4 to 11 are the code in hexadecimal.
        const int length = qMin(int(uchar(buffer[0])), 254);
        const QString text = QString::fromLatin1(buffer + 1, length);
        return quint32(HexToInt(text.mid(3, 8)));
    }
    if (m_kind >= kindUsbFirst && m_kind <= kindUsbLast)
        return pollUsb();
    if (m_kind >= kindHidFirst && m_kind <= kindHidLast)
        return pollHid();
    if (m_kind == kindBarcode)
        return pollBarcode();
    // A kind outside the known ranges still waits, or the reading thread would spin without pause.
    QThread::msleep(100);
    return std::nullopt;
}

// A card held on the reader is reported once; again only after a pass
// without it.
std::optional<quint32> TReaderSession::pollUsb()
{
    std::optional<quint32> result;
    if (m_driver->ReadCardNumberRaw && m_driver->ReadCardNumber) {
        const auto index = uint16_t(m_handle);
        uint32_t code = 0;
        uint16_t kind = 0, format = 0;
        uint8_t buffer[bufferSize] = {};
        if (m_driver->ReadCardNumberRaw(index, &kind, buffer, &format) == 0) {
            if (kind == 1) {
                // In format 7 the code starts one byte later, so bytes 1 to 4 are taken instead of
                // 0 to 3.
                const int at = format == 7 ? 1 : 0;
                std::memcpy(&code, buffer + at, 4); // little-endian, as on the wire
            } else if (m_driver->ReadCardNumber(index, &code) != 0) {
                // A failed read counts as no card, whatever the driver left in the code.
                code = 0;
            }
        }
        if (code != 0 && code != m_lastCode) {
            if (m_driver->BeepBlink)
                m_driver->BeepBlink(index);
            result = code;
        }
        // Stored for an empty pass too, which is what lets the same card count again. Passes of 5,
        // 5, 0, 5 report the first and the last; 5 followed directly by 7 reports both.
        m_lastCode = code;
    }
    // Sets the pace of the reading thread, whose loop has no wait of its own.
    QThread::msleep(100);
    return result;
}

std::optional<quint32> TReaderSession::pollHid()
{
    if (m_featureLength <= 0)
        return std::nullopt;
    // Byte 0 names the report wanted, so the zeroed buffer asks for report 0. Bytes beyond a short
    // report also stay 0.
    unsigned char buffer[bufferSize] = {};
    const int length = qMin(m_featureLength, bufferSize);
    if (ioctl(m_handle, HIDIOCGFEATURE(length), buffer) < 0 || buffer[2] == 0)
        return std::nullopt;
    // The code is three bytes, highest first: 1, 2, 3 give 0x010203.
    return quint32(buffer[5]) << 16 | quint32(buffer[6]) << 8 | quint32(buffer[7]);
}

std::optional<quint32> TReaderSession::pollBarcode()
{
    char buffer[bufferSize] = {};
    const int count = ComRead(buffer, bufferSize - 1);
    quint32 code = 0;
    if (count <= 0 || !BarcodeCode(QByteArray(buffer, count), code))
        return std::nullopt;
    return code;
}

// Short items of a report descriptor: Report ID (0x84), Report Size (0x74)
// and Report Count (0x94) are global, Push/Pop (0xA4/0xB4) save them, and
// each Feature item (0xB0) adds size x count bits to its report.
int HidFeatureReportLength(const unsigned char *descriptor, int size)
{
    struct Globals { quint32 reportId = 0, reportSize = 0, reportCount = 0; };
    Globals globals;
    QList<Globals> stack;
    QMap<quint32, quint32> bits;
    for (int at = 0; at < size;) {
        const unsigned char prefix = descriptor[at];
        if (prefix == 0xFE) { // long item: skip it whole
            // A long item has its data length in the second byte and three bytes before the data.
            // If the prefix is the last byte, the walk ends.
            at += at + 1 < size ? 3 + descriptor[at + 1] : size;
            continue;
        }
        // The two low bits give the data length, where 3 stands for four bytes.
        const int length = (prefix & 3) == 3 ? 4 : prefix & 3;
        quint32 value = 0;
        for (int i = 0; i < length && at + 1 + i < size; ++i)
            value |= quint32(descriptor[at + 1 + i]) << (8 * i);
        switch (prefix & 0xFC) {
        case 0x84: globals.reportId = value; break;
        case 0x74: globals.reportSize = value; break;
        case 0x94: globals.reportCount = value; break;
        case 0xA4: stack << globals; break;
        case 0xB4: if (!stack.isEmpty()) globals = stack.takeLast(); break;
        // Several Feature items of one report add up. Size 8 and count 7 add 56 bits, which make 7
        // bytes and a returned length of 8 with the id byte.
        case 0xB0: bits[globals.reportId] += globals.reportSize * globals.reportCount; break;
        default: break;
        }
        at += 1 + length;
    }
    quint32 longest = 0;
    // Bits are rounded up to whole bytes, so 57 bits take 8. The longest report decides, so the
    // length covers each of them.
    for (quint32 reportBits : bits)
        longest = qMax(longest, (reportBits + 7) / 8);
    // With or without report ids the caller's buffer starts with the id byte.
    return bits.isEmpty() ? 0 : int(longest) + 1;
}
