#pragma once
#include <QString>

#include <atomic>
#include <optional>

class TReaderDriver;

// Reader kinds: the number an item of the reader list carries, which is also
// the kind of a running session.
enum TReaderKind {
    kindPrA08Com = 0,
    kindPrH08Com = 1,
    kindPrP08Com = 2,
    kindPrA08Usb = 3,
    kindPrH08Usb = 4,
    kindUsbFirst = 5,   // readers of the multi-reader library, by index
    kindUsbLast = 260,
    kindHidFirst = 261, // HID devices, by their place in the device list
    kindHidLast = 516,
    kindBarcode = 517,  // a barcode scanner on a serial port
    kindSystemReader = -1
};

// The vendor library that serves a kind; empty for the barcode kind.
QString ReaderLibraryOf(int kind);

// One reading session at a desk reader: opened in the main thread, polled by
// the reading thread, closed after the thread has ended.
class TReaderSession
{
public:
    TReaderSession(int kind, TReaderDriver *driver) : m_kind(kind), m_driver(driver) {}

    // Opens the reader (a COM port number, or the HID device path) and sets
    // its mode for the key format; false when the reader did not open.
    bool Open(int comPort, const QString &hidPath, int keyFormat);
    // One pass of the reading thread: the code read, if any.
    std::optional<quint32> Poll();
    void Close();

    int kind() const { return m_kind; }
    bool isOpen() const { return m_handle != -1; }

private:
    bool openHid(const QString &path);
    bool openBarcode(int comPort);
    std::optional<quint32> pollUsb();
    std::optional<quint32> pollHid();
    std::optional<quint32> pollBarcode();

    int m_kind;
    TReaderDriver *m_driver;
    int m_handle = -1;        // driver handle, reader index, file or port
    int m_featureLength = 0;  // of the open HID device
    quint32 m_lastCode = 0;   // the multi-reader's card still held on the reader
};

// The feature report length a HID report descriptor declares (the largest
// report, in bytes, with its report id byte); 0 when it declares none.
int HidFeatureReportLength(const unsigned char *descriptor, int size);
