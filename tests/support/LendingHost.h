#pragma once
#include "FBDatabase.h"
#include "Win1251.h"

#include <QByteArray>

#include <cstdint>

// A host of the report library that answers only its connection requests,
// lending an open attachment as the report tools lend theirs: "D" the
// database path, "P" the lent handle; every other request answers 0.
struct LendingHost
{
    FBDatabase *database;
    QByteArray text;

    static intptr_t callBack(void *, uintptr_t, intptr_t lParam, intptr_t lpData)
    {
        LendingHost &host = *reinterpret_cast<LendingHost *>(lpData);
        switch (char(lParam)) {
        case 'D': host.text = toWin1251(host.database->params().path); break;
        case 'P': host.text = "lc_ctype=UTF8\r\nattachment=" + QByteArray::number(*host.database->handle()); break;
        default: return 0;
        }
        return reinterpret_cast<intptr_t>(host.text.constData());
    }
    intptr_t info() { return reinterpret_cast<intptr_t>(this); }
};
