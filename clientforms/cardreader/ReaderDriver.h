#pragma once
#include "VendorLibrary.h"

#include <QString>
#include <QStringList>

#include <cstdint>

// A vendor's desk reader driver: a shared library loaded by absolute path,
// with the vendor's entry points bound by name. A library that offers no
// complete entry set is of no use and is unloaded again.
class TReaderDriver
{
public:
    using TInitCom = int (*)(int port);
    using TCloseCom = void (*)(int handle);
    using TGetCardCode = uint8_t (*)(int handle, uint32_t *code, uint8_t *extra);
    using TGetCardCode2 = uint8_t (*)(int handle, char *buffer, int size);
    using TSetFlag = void (*)(int flag);
    using TSetBeepBlinkMode = void (*)(int handle, int a, int b);
    using TEnumerate = int16_t (*)();
    using TGetReaderName = int16_t (*)(char *buffer, int size);
    using TOpenReader = int (*)(uint16_t index);
    using TCloseReader = void (*)(uint16_t index);
    using TReadCardNumberRaw = int (*)(uint16_t index, uint16_t *kind, uint8_t *buffer, uint16_t *format);
    using TReadCardNumber = int (*)(uint16_t index, uint32_t *code);
    using TBeepBlink = void (*)(uint16_t index);

    static QString FileOf(const QString &dllName, const QString &folder)
    {
        return TVendorLibrary::FileOf(dllName, folder);
    }

    // Loads the file; false when it does not load (error() says why).
    // Loaded, it stays loaded until this object ends; a library without a
    // complete entry set is unloaded and Load answers false with no error.
    bool Load(const QString &path);
    bool IsLoaded() const { return m_library.IsLoaded(); }
    QString error() const { return m_library.error(); }

    bool HasComSet() const { return InitCom && CloseCom && (GetCardCode || GetCardCode2); }
    bool HasUsbSet() const { return OpenReader && CloseReader && ReadCardNumber; }
    bool HasListSet() const { return Enumerate && GetFirstReader && GetNextReader; }

    // The readers a multi-reader library lists (Enumerate tried up to three
    // times); countResult: the last Enumerate answer, 0 when it lacks the
    // entries.
    QStringList ReaderNames(int &countResult) const;

    TInitCom InitCom = nullptr;
    TCloseCom CloseCom = nullptr;
    TGetCardCode GetCardCode = nullptr;
    TGetCardCode2 GetCardCode2 = nullptr;
    TSetFlag SetReaderMode = nullptr, SetWiegand26 = nullptr;
    TSetBeepBlinkMode SetBeepBlinkMode = nullptr;
    TEnumerate Enumerate = nullptr;
    TGetReaderName GetFirstReader = nullptr, GetNextReader = nullptr;
    TOpenReader OpenReader = nullptr;
    TCloseReader CloseReader = nullptr;
    TReadCardNumberRaw ReadCardNumberRaw = nullptr;
    TReadCardNumber ReadCardNumber = nullptr;
    TBeepBlink BeepBlink = nullptr;

private:
    void bind();

    TVendorLibrary m_library;
};
