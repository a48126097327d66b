/*
 * Builds configuration pages in code: a form over the systems table, a grid of operators, and
 * stacked grids over the tables a caller lists. The operators page adds a lookup field and a check
 * before posting, then goes through the same grid builder as the pages of detail tables. The
 * form's controls are bound to fields fetched by name, so the systems table must have its fields
 * before the page is built.
 */
#include "ConfigPages.h"

#include "ColumnDisplay.h"
#include "CommonNames.h"
#include "DMTables.h"
#include "DatasetRoutines.h"
#include "EInputError.h"
#include "TDBCheckBox.h"
#include "TDBComboBox.h"
#include "TDBEdit.h"
#include "TColumnEh.h"
#include "TDBGridEh.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QSplitter>
#include <QVBoxLayout>

namespace {

TDBGridEh *gridOf(TFCustomDataSet *table, const QList<TGridColumn> &columns)
{
    auto *grid = new TDBGridEh;
    // The table's object name loses its first five characters: a table named TableUsers gives
    // DBGridUsers.
    grid->setObjectName(QStringLiteral("DBGrid") + table->objectName().mid(int(qstrlen("Table"))));
    grid->setDataSource(table);
    // The column is added with or without an ellipsis; the flag only decides on the button.
    for (const TGridColumn &column : columns)
        if (TColumnEh *added = grid->addColumn(column.field, column.width); column.ellipsis)
            added->setButtonStyle(TColumnEh::ButtonStyle::Ellipsis);
    return grid;
}

TDBCheckBox *flagBox(Field *field, const QString &caption)
{
    auto *box = new TDBCheckBox;
    box->setText(caption);
    box->setField(field);
    box->setValueChecked(QStringLiteral("1"));
    box->setValueUnchecked(QStringLiteral("0"));
    return box;
}

} // namespace

QWidget *CreateSystemPage(TDMTables &tables)
{
    DataSet *systems = tables.TableSystems;
    const auto field = [systems](const char *name) { return systems->fieldByName(QString::fromLatin1(name)); };
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("TabSheetSystem"));
    auto *form = new QFormLayout;
    // The form layout makes the caption a label with the control as its buddy, so an ampersand in
    // it gives the Alt key that focuses the control.
    const auto edit = [&](const char *name, const QString &caption) {
        auto *control = new TDBEdit;
        control->setObjectName(QStringLiteral("DBEditSystem") + QString::fromLatin1(name));
        control->setField(field(name));
        form->addRow(caption, control);
    };
    edit("NAME", field("NAME")->displayLabel() + ':');
    edit("PAR3", QStringLiteral("&Скорость анимации объектов (сек.):"));
    edit("PAR1", QStringLiteral("Период опроса изменений &базы данных (сек.):"));
    auto *keyType = new TDBComboBox;
    keyType->setObjectName(QStringLiteral("DBComboBoxSystemKeyType"));
    QStringList keyTypes;
    // The first empty name ends the list, so type numbers must run from 0 without gaps: names for
    // 0, 1 and 2 give three items, each at the index equal to its type number.
    for (int type = 0; !GetKeyTypeName(CommonAppMain, type).isEmpty(); ++type)
        keyTypes << GetKeyTypeName(CommonAppMain, type);
    keyType->addItems(keyTypes);
    keyType->setField(field("PAR5"));
    form->addRow(QStringLiteral("Основной &формат карт/ключей:"), keyType);
    auto *layout = new QVBoxLayout(page);
    // The rows were added while the form had no parent; joining the page's layout hands their
    // widgets to the page.
    layout->addLayout(form);
    auto *flags = new QGroupBox(QStringLiteral("Разграничение доступа"));
    auto *flagsLayout = new QVBoxLayout(flags);
    flagsLayout->addWidget(flagBox(field("PAR14"), QStringLiteral("Выключить разграничение доступа по группам владельцев")));
    flagsLayout->addWidget(flagBox(field("PAR15"), QStringLiteral("Выключить разграничение доступа по фирмам")));
    flagsLayout->addWidget(flagBox(field("PAR16"), QStringLiteral("Использовать ввод имени пользователя при авторизации "
                                                                  "вместо выбора из списка")));
    flagsLayout->addWidget(flagBox(field("PAR17"), QStringLiteral("Записывать в журнал неудачные попытки входа")));
    layout->addWidget(flags);
    layout->addStretch();
    return page;
}

// The operators with their right types, chosen by name. An operator
// without a right type could not log in with any right, so none is stored.
QWidget *CreateUsersPage(TDMTables &tables)
{
    // The grid below shows LRIGHTTYPE, so the lookup field is added first.
    AddLookupField(tables.TableUsers, QStringLiteral("LRIGHTTYPE"), QStringLiteral("PRIGHTTYPE"),
                   tables.TableRightTypes, ColumnCaption(QStringLiteral("RTYPES"), QStringLiteral("NAME")));
    // The handler set earlier is kept and runs after the check, so a refused row never reaches it.
    // Each call of this function wraps the handler once more.
    const DataSet::Event before = tables.TableUsers->beforePost;
    tables.TableUsers->beforePost = [before](DataSet &users) {
        if (users.fieldByName(QStringLiteral("PRIGHTTYPE"))->asInteger() <= 0)
            throw EInputError(QStringLiteral("Укажите полномочие пользователя \"%1\" (столбец \"Полномочие\").")
                                  .arg(users.fieldByName(QStringLiteral("NAME"))->asString()));
        if (before)
            before(users);
    };
    return CreateGridsPage(QStringLiteral("TabSheetUsers"),
                           {{QString(), tables.TableUsers, {{"NAME", 200}, {"PASSWRD", 160}, {"LRIGHTTYPE", 240}}}});
}

// Returns a vertical splitter without a parent, so the caller has to give it one; each part
// becomes a resizable pane, in list order.
QWidget *CreateGridsPage(const QString &name, const QList<TGridPart> &parts)
{
    auto *page = new QSplitter(Qt::Vertical);
    page->setObjectName(name);
    for (const TGridPart &part : parts) {
        auto *box = new QWidget;
        auto *layout = new QVBoxLayout(box);
        layout->setContentsMargins(0, 0, 0, 0);
        if (!part.caption.isEmpty())
            layout->addWidget(new QLabel(part.caption));
        layout->addWidget(gridOf(part.table, part.columns));
        page->addWidget(box);
    }
    return page;
}
