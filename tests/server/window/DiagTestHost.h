/*
 * Answers the diagnostics code from fixed values, so a test can predict each number and name it
 * reads. The constructor fills one controller tree and the key list bound to it, and Tree and
 * PanelKeys hand out pointers to these, which the host keeps owning. Requests that would act on a
 * line or on the server leave only a trace: a text in calls, a count in holds or the last speed
 * set. A test compares that trace with what it expected.
 */
#pragma once
// A server side for the diagnostics tests: a real controller tree with two
// panels (index 1 "Вход", index 3 placed but not configured) and a key list
// on panel 1 (slot 0 a key with its owner's card, slot 1 a named key without
// a card); the rest are recorded values.
#include "ControllerTree.h"
#include "DiagHost.h"
#include "PanelKeys.h"

#include <QDateTime>
#include <QStringList>

#include <cstring>

class DiagTestHost : public TDiagHost
{
public:
    DiagTestHost()
    {
        TParentPanel *entrance = tree.PlacePanel(1);
        entrance->ID = 10;
        setName(*entrance, "\xc2\xf5\xee\xe4"); // "Вход" in Windows-1251
        tree.PlacePanel(3)->ID = 0;
        // The first argument repeats the ID given to panel 1 above and the last is the slot, so
        // both keys belong to the same panel. Change the ID there and here together.
        TPanelKey *owned = keys.EnsurePanelKeySlot(10, 1, 2, 0);
        owned->KeyID = 501;
        // The XOR sets the top bit: 0x1234 becomes 0x80001234, which as a 32-bit int is negative,
        // -2147478988.
        owned->K = int(0x1234u ^ 0x80000000u);
        owned->KeyType = 0;
        owned->KeyName = QStringLiteral("Ключ 1");
        owned->Active = true;
        owned->ALevelID = 7;
        owned->DFrom = QDateTime(QDate(2000, 1, 1), QTime(12, 0));
        owned->CardID = 42;
        owned->CardKey = std::make_shared<TCardKey>();
        owned->CardKey->LName1 = QStringLiteral("Иванов");
        owned->CardKey->LName2 = QStringLiteral("Пётр");
        owned->CardKey->LName3 = QStringLiteral("Сергеевич");
        owned->CardKey->LGroup = QStringLiteral("Охрана");
        owned->CardKey->LFirm = QStringLiteral("Фирма");
        owned->CardKey->LDepartment = QStringLiteral("Отдел");
        owned->CardKey->LPost = QStringLiteral("Сторож");
        owned->CardKey->LTabN = 77;
        TPanelKey *loose = keys.EnsurePanelKeySlot(10, 1, 2, 1);
        loose->KeyID = 502;
        loose->K = int(0x99u ^ 0x80000000u);
        loose->KeyName = QStringLiteral("Без карты");
    }

    // Stops and starts are counted, not just noted: a balanced pair brings holds back to 0, and a
    // start without a stop takes it below 0.
    void StopCOM() override { ++holds; }
    void StartCOM(bool refresh) override
    {
        --holds;
        calls << QStringLiteral("StartCOM %1").arg(refresh);
    }
    int LineHolds() const override { return holds; }
    void RefreshPanelsSoon() override { calls << QStringLiteral("RefreshPanels"); }
    bool InitPanels(int panelId) override { return panelId == 10; }
    void SetSerialSpeed(int speed) override { serialSpeed = speed; }
    // A negative child means the main controller. Adding the index gives each child its own speed,
    // 9601 for child 1 here and 19201 in NetSpeed, so a mixed-up child or a mixed-up speed shows
    // in the result.
    int SerialSpeed(int child) const override { return child < 0 ? serialSpeed : 9600 + child; }
    int NetSpeed(int child) const override { return child < 0 ? 57600 : 19200 + child; }
    QString ControllerName(int child) const override
    {
        return child < 0 ? QStringLiteral("Главный") : child == 1 ? QStringLiteral("Второй") : QString();
    }
    int ChildCount() const override { return 2; }
    int MonitorConnections() const override { return 3; }
    TControllerTree *Tree() override { return &tree; }
    TPanelKeys *PanelKeys() override { return &keys; }
    QString AccessLevelName(int id) const override { return id == 7 ? QStringLiteral("Везде") : QString(); }
    QString UserName(int id) const override { return id == 1 ? QStringLiteral("Админ") : QString(); }
    void JournalPanelRead(int panelAddr) override { calls << QStringLiteral("PanelRead %1").arg(panelAddr); }
    int SetDeviceClock(TDA &da) override
    {
        calls << QStringLiteral("SetClock %1").arg(da.DA);
        return -1;
    }

    static void setName(TParentPanel &panel, const char *name)
    {
        // The length is counted in bytes before the zero, 4 for the name above, and the copy
        // leaves the zero out. A caller must pass a name that fits Text.
        panel.Name.Length = uint8_t(std::strlen(name));
        std::memcpy(panel.Name.Text, name, panel.Name.Length);
    }

    TControllerTree tree;
    // Built from tree, so it must stay declared after it: members are constructed in this order
    // and destroyed in reverse.
    TPanelKeys keys{tree};
    int holds = 0;
    int serialSpeed = 115200;
    QStringList calls;
};
