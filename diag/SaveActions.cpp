/*
 * Saves two kinds of panel data as semicolon-separated text in Windows-1251. For events, the file
 * is chosen first, then the host rereads the panel and its journal, the event memory is read over
 * the line into a buffer, and the records are written out starting from the oldest. For keys, no
 * line is taken: the host is asked for its cached key records cell by cell. Both paths write into
 * a QSaveFile, so the target appears at the commit, and both end in a finish step that reports the
 * outcome and gives back what was taken from the host.
 */
#include "SaveActions.h"

#include "CommonTexts.h"
#include "DiagDialogs.h"
#include "Gardix.h"
#include "HwCodes.h"
#include "LineDevices.h"
#include "LineTime.h"
#include "Win1251.h"

#include <QFileInfo>
#include <QSaveFile>

#include <array>

namespace {

using namespace DiagRequest;

constexpr int RecordSize = 6;
constexpr int EventArea = 15;
constexpr int ReadPositions = 513; // one per device address, 0 to 512
constexpr int EventSkipped = 136;  // the record's code stays; its moment and key do not
constexpr int SwappedPanelType = 4;

// Both ends belong to the area, hence the + 1 when its size is computed. An end of 0 marks a panel
// type without event memory, which EventRecordCount turns into a count of 0.
struct TArea
{
    int start = 0, end = 0;
};

// The event memory of the panel types that keep one.
TArea eventArea(int panelType)
{
    const bool kept = (panelType >= 0 && panelType <= 5) || (panelType >= 20 && panelType <= 25);
    return kept ? TArea{0x10100, 0x1FFFF} : TArea{};
}

QString shortName(const GXShortString<50> &name)
{
    // The stored length is cut to the size of the text buffer, so a length byte larger than the
    // buffer can't make the copy read past it.
    return fromWin1251(QByteArray(name.Text, qMin<int>(name.Length, int(sizeof name.Text))));
}

QString dateTimeText(const QDateTime &moment)
{
    return moment.toString(QStringLiteral("dd.MM.yyyy")) + u';' + moment.toString(QStringLiteral("hh:mm:ss"));
}

// Date, and the time unless it is midnight; "-" for no date.
QString keyDateText(intptr_t answer)
{
    // The host answers with the address of a TDateTime rather than its value, and 0 when it has
    // none. The value is copied out at once, so the address has to be valid just for this line.
    const TDateTime value = answer ? *reinterpret_cast<const TDateTime *>(answer) : 0;
    if (value == 0)
        return QStringLiteral("-");
    const QDateTime moment = FromTDateTime(value);
    QString text = moment.toString(QStringLiteral("dd.MM.yyyy"));
    if (moment.time() != QTime(0, 0))
        text += moment.toString(QStringLiteral(" hh:mm:ss"));
    return text;
}

// The host's answer to '-' stopped the action: Esc, or the program closing.
QString stoppedText() { return QStringLiteral("Сохранение прервано."); }

// What the failure messages call the panel.
QString panelText(const QString &name) { return QStringLiteral("панели «%1»").arg(name); }

} // namespace

void WriteCsvLine(QIODevice &file, QString line)
{
    // One separator is dropped, not all of them: a line ending in ";;" keeps the first, so just
    // the last empty column disappears.
    if (line.endsWith(u';'))
        line.chop(1);
    file.write(toWin1251(line + QStringLiteral("\r\n")));
}

int TSaveActions::EventRecordCount(int panelType)
{
    const TArea area = eventArea(panelType);
    if (area.end == 0)
        return 0;
    // Integer division does the rounding. The area 0x10100 to 0x1FFFF holds 65280 bytes, which
    // makes 10880 records of 6 bytes; dividing by 100 and multiplying again gives 10800. The
    // records left over at the end are not events for this code: readEvents goes on into them to
    // find the write position.
    return (area.end - area.start + 1) / RecordSize / 100 * 100;
}

// An empty return means there is nothing to write to. A cancelled dialog is silent, while a file
// that can't be opened has already been reported here, so callers just stop.
QString TSaveActions::createFile(QSaveFile &file, const QString &title, const QString &failure)
{
    const QString chosen = m_dialogs.ChooseSaveFile(title);
    if (chosen.isEmpty())
        return QString();
    const QFileInfo info(chosen);
    // Whatever extension was typed is replaced by .csv. Only the last one goes: "a.b.txt" becomes
    // "a.b.csv". The absolute path is also what the messages show and what is opened afterwards.
    const QString path = QFileInfo(info.path() + u'/' + info.completeBaseName() + QStringLiteral(".csv")).absoluteFilePath();
    file.setFileName(path);
    if (!file.open(QIODevice::WriteOnly)) {
        m_dialogs.ShowWarning(failure.arg(path) + QStringLiteral("\r\n") + file.errorString());
        return QString();
    }
    return path;
}

bool TSaveActions::commit(QSaveFile &file, QString &why)
{
    // The single writes of lines are not checked one by one. QSaveFile remembers a write error and
    // makes the commit fail, so a full disk shows up here and the target keeps its former content.
    if (file.commit())
        return true;
    why = QStringLiteral("Не удалось записать файл %1: %2").arg(file.fileName(), file.errorString());
    return false;
}

// NotTried shows nothing, which is how a cancelled file choice ends without a message. An empty
// why, as after an exception, leaves the failure text without a second line.
void TSaveActions::report(Result result, const QString &failed, const QString &why, const QString &done,
                          const QString &path)
{
    if (result == Result::Failed)
        m_dialogs.ShowError(why.isEmpty() ? failed : failed + QStringLiteral("\r\n") + why);
    else if (result == Result::Done
             && m_dialogs.AskYesNo(done + QStringLiteral("\r\n\r\nОткрыть файл ?")))
        m_dialogs.OpenDocument(path);
}

void TSaveActions::SaveEvents(int address, const QString &name)
{
    const auto *panel = reinterpret_cast<const TParentPanel *>(m_ask.AskValue(Panel, address));
    if (!panel)
        return;
    // The ID and type are copied before the dialog and the long exchange, so the later steps don't
    // depend on the host's record staying where it was. writeEventLines asks for the panel again
    // for the same reason.
    const int panelId = panel->ID;
    const int panelType = panel->PanelType;
    Result result = Result::NotTried;
    QSaveFile file;
    QString path;
    QString why;
    bool exclusive = false;
    // Runs once on either way out, after success or before an exception is passed on. The line
    // goes back before the message box opens, so it isn't held while the user reads; exclusive
    // mode and the disabled window last until the box is closed. The window is enabled again only
    // if this action disabled it.
    const auto finish = [&] {
        m_ask.Ask(GiveLine);
        m_hooks.status(QString());
        if (result != Result::Done)
            file.cancelWriting();
        report(result, QStringLiteral("События из %1 сохранить не удалось.").arg(panelText(name)), why,
               QStringLiteral("События из %1 успешно сохранены в файл %2.").arg(panelText(name), path), path);
        m_ask.Ask(EndExclusive);
        if (exclusive)
            m_hooks.enableWindow(true);
    };
    m_ask.Ask(TakeLine);
    try {
        path = createFile(file, QStringLiteral("Сохранить события панели в файл"),
                          QStringLiteral("Не удалось создать файл %1 для сохранения событий."));
        if (!path.isEmpty()) {
            m_ask.Ask(BeginExclusive);
            m_hooks.enableWindow(false);
            exclusive = true;
            // Set before the work starts, so that an early exit or an exception counts as a
            // failure. Done is reached only through the whole chain below, commit included.
            result = Result::Failed;
            QByteArray records;
            int oldest = 0;
            // The two answers have opposite senses: 0 from InitPanel is a failure, while 0 from
            // JournalRead lets the save go on. The chain stops at the first step that fails, and
            // that step has filled in why.
            if (m_ask.AskValue(InitPanel, panelId) == 0)
                why = QStringLiteral("Сервер не перечитал настройки панели.");
            else if (m_ask.AskValue(JournalRead, panelId) != 0)
                why = QStringLiteral("Сервер отменил чтение.");
            else if (readEvents(address, name, panelType, records, oldest, why)
                     && writeEventLines(file, address, name, records, oldest, why) && commit(file, why))
                result = Result::Done;
        }
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

// The event memory in the panel's order, and the place of its oldest record
// (from the write position stored behind the records read).
bool TSaveActions::readEvents(int address, const QString &name, int panelType, QByteArray &records, int &oldest,
                              QString &why)
{
    TDA da = PanelDA(address, m_hooks.connectionType);
    // Nothing in the loops below advances a position, and the same array goes into each read. It
    // therefore has to live through the whole pass, the extra reads included; a fresh array per
    // record would lose the place. The remainder keeps the index within the array.
    std::array<int32_t, ReadPositions> positions{};
    positions[size_t(address) % ReadPositions] = 0;
    const int count = EventRecordCount(panelType);
    char record[RecordSize];
    for (int s = 1; s <= count; ++s) {
        // The host is asked before each record, since a full pass takes thousands of exchanges. A
        // nonzero answer ends the pass, and the partly filled buffer is not written.
        if (m_ask.Ask(Pending) != 0) {
            why = stoppedText();
            return false;
        }
        m_hooks.status(FormatStr(7949, {name, s, count}));
        if (!ReadDataPanel(&da, record, RecordSize, uint8_t(panelType), EventArea, positions.data(), 0)) {
            why = QStringLiteral("Панель не ответила на чтение события %1 из %2.").arg(s).arg(count);
            return false;
        }
        records.append(record, RecordSize);
    }
    // These reads continue behind the counted records and overwrite the same buffer, so only the
    // third record is left afterwards. Its last two bytes hold the write position. Changing the
    // number of reads would take the position from the wrong place.
    for (int extra = 0; extra < 3; ++extra)
        if (!ReadDataPanel(&da, record, RecordSize, uint8_t(panelType), EventArea, positions.data(), 0)) {
            why = QStringLiteral("Панель не ответила на чтение места записи событий.");
            return false;
        }
    // The casts to uint8_t matter: a plain char may be signed, and a byte of 0x80 or more would
    // then turn the whole position negative. The low byte comes first here, and second for the
    // swapped panel type.
    int position = uint8_t(record[4]) | uint8_t(record[5]) << 8;
    if (panelType == SwappedPanelType)
        position = uint8_t(record[5]) | uint8_t(record[4]) << 8;
    // The position is the lower 16 bits of an address, so it is compared with the lower 16 bits of
    // the start, 0x0100. A position of 0x0112 gives (274 - 256) / 6 = 3: record 3 is the next to
    // be overwritten and so the oldest.
    oldest = (position - (eventArea(panelType).start & 0xFFFF)) / RecordSize;
    // A position outside the records read, such as 0xFE20, which gives 10800, can't be used as an
    // index. The output then starts at record 0, in plain memory order.
    if (oldest < 0 || oldest >= count)
        oldest = 0;
    return true;
}

bool TSaveActions::writeEventLines(QIODevice &file, int address, const QString &name, const QByteArray &records,
                                   int oldest, QString &why)
{
    WriteCsvLine(file, QStringLiteral("№;Дамп памяти;Дата;Время;Код события;Событие;Комментарий;Объект;№ карты;Карта;"
                                      "Таб.№;ФИО;Группа;Фирма;Отдел;Должность"));
    const int count = int(records.size() / RecordSize);
    int u = oldest;
    for (int s = 1; s <= count; ++s) {
        if (m_ask.Ask(Pending) != 0) {
            why = stoppedText();
            return false;
        }
        m_hooks.status(FormatStr(7951, {name, s, count}));
        if (u >= count)
            u = 0;
        const auto *bytes = reinterpret_cast<const uint8_t *>(records.constData()) + u * RecordSize;
        // The raw bytes go into the line before decoding, so they are kept even for a record that
        // can't be decoded or whose fields are cleared below.
        QString line = QString::number(s) + u';' + QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(bytes), RecordSize).toHex().toUpper()) + u'h';
        // Asked anew for each line, because the host may drop the panel during a long save. The
        // local pointer is also handed to DecodeEvent by address, which may change it.
        auto *panel = reinterpret_cast<PParentPanel>(m_ask.AskValue(Panel, address));
        if (!panel) {
            why = QStringLiteral("Сервер больше не опрашивает эту панель.");
            return false;
        }
        TDateTime moment = 0;
        int32_t code = 0, commentType = 0, index = 0, key = 0;
        QString object;
        intptr_t keyRecord = 0;
        PDevice device = nullptr;
        PChildPanel child = nullptr;
        if (DecodeEvent(bytes, &panel, &device, &child, &moment, &code, &index, &key)) {
            // A child panel's event leaves no parent panel behind: its name stands instead.
            object = device ? shortName(device->Name) : child ? shortName(child->Name) : panel ? shortName(panel->Name) : QString();
            MapHwCode(code, commentType);
            // The key's number is passed negated, together with the panel's address, the same form
            // in which SaveConfigKeys asks for its cells.
            const int32_t cell[2] = {-key, address};
            keyRecord = m_ask.AskAt(PanelKey, cell);
            // A record with no code, or one naming a key the host doesn't have for this panel, is
            // not shown as a real event: its moment, comment type and key are cleared. For
            // EventSkipped the code and the object stay.
            if (code == 0 || code == EventSkipped || (key > 0 && keyRecord == 0)) {
                moment = 0;
                commentType = 0;
                keyRecord = 0;
                if (code != EventSkipped) {
                    code = 0;
                    object.clear();
                }
            }
        }
        // Two dashes stand for the missing date and time, so the columns after them stay under
        // their headings.
        line += moment == 0 ? QStringLiteral(";-;-") : u';' + dateTimeText(FromTDateTime(moment));
        line += u';' + QString::number(code) + u'/' + QString::number(commentType) + u';' + m_ask.AskText(EventName, uintptr_t(code))
                + u';' + m_ask.AskText(CommentName, uintptr_t(commentType)) + u';' + object;
        // Without a key the line simply ends after the object. With one, the key's two columns,
        // the personnel number and the five of ownerColumns complete the sixteen of the heading.
        if (keyRecord)
            line += u';' + keyColumns(keyRecord) + u';' + m_ask.AskText(OwnerTabNumber, uintptr_t(keyRecord)) + u';'
                    + ownerColumns(keyRecord);
        WriteCsvLine(file, line);
        ++u;
    }
    return true;
}

// The key's number and name.
QString TSaveActions::keyColumns(intptr_t key) const
{
    return m_ask.AskText(KeyNumber, uintptr_t(key)) + u';' + m_ask.AskText(KeyName, uintptr_t(key));
}

// Full name, group, firm, department and post of the key's owner.
QString TSaveActions::ownerColumns(intptr_t key) const
{
    QStringList columns;
    // The order of this list is the order of the last columns in both headings; change them
    // together.
    for (char code : {OwnerName, OwnerGroup, OwnerFirm, OwnerDepartment, OwnerPost})
        columns << m_ask.AskText(code, uintptr_t(key));
    return columns.join(u';');
}

void TSaveActions::SaveConfigKeys(int address, const QString &name)
{
    if (!m_ask.AskValue(Panel, address))
        return;
    QSaveFile file;
    const QString path = createFile(file, QStringLiteral("Сохранить конфигурацию карт панели в файл"),
                                    QStringLiteral("Не удалось создать файл %1 для сохранения конфигурации карт."));
    if (path.isEmpty())
        return;
    // The file is already open here, and a cancelled choice has returned above before anything was
    // taken from the host. So there is no NotTried case, and finish can undo everything
    // unconditionally.
    Result result = Result::Failed;
    QString why;
    const auto finish = [&] {
        if (result != Result::Done)
            file.cancelWriting();
        report(result, QStringLiteral("Конфигурацию карт из %1 сохранить не удалось.").arg(panelText(name)), why,
               QStringLiteral("Конфигурация карт из %1 успешно сохранена в файл %2.").arg(panelText(name), path),
               path);
        m_ask.Ask(EndExclusive);
        m_hooks.enableWindow(true);
    };
    m_ask.Ask(BeginExclusive);
    m_hooks.enableWindow(false);
    try {
        const auto keyAt = [&](int cell) {
            const int32_t pair[2] = {-cell, address};
            return m_ask.AskAt(PanelKey, pair);
        };
        int count = 0;
        // Cells are counted from 1 up to the first one without a key, so keys behind a gap are not
        // included.
        while (keyAt(count + 1) != 0)
            ++count;
        WriteCsvLine(file, QStringLiteral("№;№ карты;Карта;Активна;с;по;Уровень доступа;Таб.№;ФИО;Группа;Фирма;Отдел;Должность"));
        bool stopped = false;
        for (int c = 1; c <= count && !stopped; ++c) {
            if (m_ask.Ask(Pending) != 0) {
                why = stoppedText();
                stopped = true;
                break;
            }
            m_hooks.status(FormatStr(7952, {name, c, count}));
            QString line = QString::number(c);
            // The cell is asked again, since the key may have gone after the counting. Its line
            // then holds just the number, and the numbering of the others doesn't shift.
            if (const intptr_t key = keyAt(c)) {
                line += u';' + keyColumns(key) + u';' + QString::number(m_ask.Ask(KeyActive, uintptr_t(key)));
                line += u';' + keyDateText(m_ask.Ask(KeyStart, uintptr_t(key)));
                line += u';' + keyDateText(m_ask.Ask(KeyEnd, uintptr_t(key)));
                line += u';' + m_ask.AskText(KeyLevel, uintptr_t(key)) + u';' + m_ask.AskText(OwnerTabNumber, uintptr_t(key))
                        + u';' + ownerColumns(key);
            }
            WriteCsvLine(file, line);
        }
        // After a stop the commit is skipped and the result stays Failed, so finish discards the
        // partial file.
        if (!stopped && commit(file, why))
            result = Result::Done;
    } catch (...) {
        finish();
        throw;
    }
    finish();
}
