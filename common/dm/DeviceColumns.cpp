// Converters of the columns whose form depends on the panel model: device
// addresses, exit-button ports, time quanta and the readers' identity.
#include "ColumnDisplay.h"

#include "ColumnDefaults.h"
#include "CommonBridge.h"
#include "CommonPanels.h"
#include "EInputError.h"
#include "FBStatement.h"
#include "FCustomDataSet.h"
#include "Field.h"
#include "RussianNumbers.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace ColumnDisplay {

namespace {

constexpr int maxPorts = 128;
constexpr int identityPanelType = 11;

struct Panel
{
    int type = 0;
    int parent = 0;
};

// One row of a table by id, read in the dataset's transaction; empty when
// there is none or the dataset cannot read.
QVariantList readRow(const DataSet *dataSet, const QString &sql, int id)
{
    const auto *table = qobject_cast<const TFCustomDataSet *>(dataSet);
    if (!table || !table->database() || !table->database()->isConnected())
        return {};
    FBStatement statement(table->database(), table->transaction());
    statement.setSQL(sql);
    statement.setParam(0, id);
    statement.execute();
    QVariantList row;
    if (statement.fetch())
        for (int i = 0; i < statement.columnCount(); ++i)
            row << statement.value(i);
    statement.close();
    return row;
}

Panel readPanel(const DataSet *dataSet, int id)
{
    const QVariantList row = readRow(dataSet, QStringLiteral("SELECT PTYPE, PAR3 FROM PANELS WHERE ID = ?"), id);
    return row.isEmpty() ? Panel{} : Panel{row[0].toInt(), row[1].toInt()};
}

// The type of the device's own panel.
int ownPanelType(const Field &field)
{
    return readPanel(field.dataSet(), field.dataSet()->fieldByName(QStringLiteral("PPANEL"))->asInteger()).type;
}

// Expansion panels (types 8 and 9) name their ports after the panel they hang on.
int portPanelType(const DataSet *dataSet, int panelId)
{
    Panel panel = readPanel(dataSet, panelId);
    for (int depth = 0; depth < 8 && (panel.type == 8 || panel.type == 9) && panel.parent != 0; ++depth)
        panel = readPanel(dataSet, panel.parent);
    return panel.type;
}

int portPanelType(const Field &field)
{
    return portPanelType(field.dataSet(), field.dataSet()->fieldByName(QStringLiteral("PPANEL"))->asInteger());
}

bool isOutputBlock(int panelType)
{
    return panelType >= 32 && panelType <= 46;
}

// The first port whose name equals the text; -1 when none does.
int portIndex(const QString &text, int panelType, bool inputs)
{
    for (int i = 0; i < maxPorts; ++i)
        if ((inputs ? GetIN_NAME(CommonLibID(), panelType, i) : GetOUT_NAME(CommonLibID(), panelType, i)) == text)
            return i;
    return -1;
}

bool emptyRestoresDefault(Field &field, const QString &text)
{
    if (!text.trimmed().isEmpty())
        return false;
    SetColumnDefault(&field);
    return true;
}

int deviceType(const Field &field)
{
    return field.dataSet()->fieldByName(QStringLiteral("DTYPE"))->asInteger();
}

// Address v of a device of that type on that panel as users see it.
QString addressText(const DataSet *dataSet, int panelId, int type, int v)
{
    if (type == 2 || type == 4)
        return GetIN_NAME(CommonLibID(), portPanelType(dataSet, panelId), v);
    if (type == 3) {
        const int panelType = portPanelType(dataSet, panelId);
        return isOutputBlock(panelType) ? QString::number(v + 1) : GetOUT_NAME(CommonLibID(), panelType, v);
    }
    return QString::number(v + 1);
}

} // namespace

TColumnConverter DeviceAddress()
{
    const auto text = [](const Field &field, qint64 value) {
        return addressText(field.dataSet(), field.dataSet()->fieldByName(QStringLiteral("PPANEL"))->asInteger(),
                           deviceType(field), int(value));
    };
    return {[text](const Field &field) { return field.isNull() ? QString() : text(field, field.asInteger()); },
            [](Field &field, const QString &text) {
                if (emptyRestoresDefault(field, text))
                    return;
                // Read through the same panel whose port names are shown, so
                // that the text shown for a port of an expansion board can be typed back.
                const int type = deviceType(field);
                const int panelType = portPanelType(field);
                if (type == 2 || type == 4 || (type == 3 && !isOutputBlock(panelType))) {
                    const int index = portIndex(text, panelType, type != 3);
                    if (index < 0)
                        throw EInputError(QStringLiteral("«%1» — у панели нет такого порта.\nВыберите порт из списка.")
                                              .arg(text.trimmed()));
                    field.setValue(index);
                    return;
                }
                // Counted from 1 as shown.
                bool ok = false;
                const qint64 number = text.trimmed().toLongLong(&ok);
                if (!ok)
                    throw EInputError(QStringLiteral("«%1» — не целое число.\nВведите номер от 1.").arg(text.trimmed()));
                field.setValue(number - 1);
            },
            false, text};
}

QString LinkedDeviceAddress(const DataSet &dataSet, int deviceId)
{
    const QVariantList row
        = readRow(&dataSet, QStringLiteral("SELECT PPANEL, DTYPE, ADDR FROM PDEVICES WHERE ID = ?"), deviceId);
    if (row.isEmpty() || row[2].isNull())
        return {};
    return addressText(&dataSet, row[0].toInt(), row[1].toInt(), row[2].toInt());
}

TColumnConverter ExitButtonPort()
{
    return {[](const Field &field) {
                if (field.isNull())
                    return QString();
                const int v = field.asInteger();
                return v == 0 ? GetNoYesW(false) : GetIN_NAME(CommonLibID(), ownPanelType(field), v - 1);
            },
            [](Field &field, const QString &text) {
                const int index = text.trimmed().isEmpty() ? -1 : portIndex(text, ownPanelType(field), true);
                if (index >= 0)
                    field.setValue(index + 1);
                else
                    SetColumnDefault(&field);
            }};
}

TColumnConverter TimeQuanta()
{
    const auto quantum = [](const Field &field) { return GetTIMES(CommonLibID(), ownPanelType(field)); };
    const auto seconds = [quantum](const Field &field, qint64 value) {
        return RussianNumber((value - 1) * quantum(field), 1);
    };
    return {[seconds](const Field &field) { return field.isNull() ? QString() : seconds(field, field.asInteger()); },
            [quantum](Field &field, const QString &text) {
                if (emptyRestoresDefault(field, text))
                    return;
                const std::optional<double> typed = ReadRussianNumber(text);
                const double q = quantum(field);
                if (!typed || q <= 0)
                    throw EInputError(QStringLiteral("«%1» — не число.\nВведите число секунд.").arg(text));
                // The default rounding mode takes halves to the even neighbour; a
                // count far beyond any column is kept finite for the range check.
                field.setValue(qint64(std::nearbyint(std::clamp(*typed / q, -1e12, 1e12))) + 1);
            },
            false, seconds};
}

TColumnConverter ReaderIdentity()
{
    const auto isIdentityPanel = [](const Field &field) {
        return field.dataSet()->fieldByName(QStringLiteral("PTYPE"))->asInteger() == identityPanelType;
    };
    return {[isIdentityPanel](const Field &field) {
                if (!isIdentityPanel(field))
                    return field.asString();
                const auto hex = [](const Field &f) { return QStringLiteral("%1").arg(quint32(f.asInteger()), 8, 16, QChar('0')); };
                return (hex(field) + hex(*field.dataSet()->fieldByName(QStringLiteral("PAR12")))).toUpper();
            },
            [isIdentityPanel](Field &field, const QString &text) {
                if (!isIdentityPanel(field)) {
                    field.setValue(text.trimmed());
                    return;
                }
                const QString digits = text.trimmed();
                // Anything else would be stored as a reader that does not exist.
                static const QRegularExpression identity(QStringLiteral("^([0-9A-Fa-f]{16})?$"));
                if (!identity.match(digits).hasMatch())
                    throw EInputError(QStringLiteral("«%1» — не идентификатор считывателя.\nВведите 16 "
                                                     "шестнадцатеричных цифр (0–9, A–F) или оставьте поле пустым.")
                                          .arg(text));
                // Empty: no reader.
                const auto part = [&digits](int from) { return qint32(digits.mid(from, 8).toUInt(nullptr, 16)); };
                // The low word first: the controls of PAR11 show both words
                // when PAR11 changes, and would show the old low word otherwise.
                field.dataSet()->fieldByName(QStringLiteral("PAR12"))->setValue(part(8));
                field.setValue(part(0));
            }};
}

} // namespace ColumnDisplay
