#pragma once
#include "ClientWindowFixture.h"
#include "CommonTime.h"
#include "DMTables.h"
#include "Dialogs.h"
#include "FormMain.h"
#include "TreeData.h"

#include <QLineEdit>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <ostream>

// Failures show texts as texts.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

// The report generator's main window on a private copy of the template
// database with a small site and a journal of two days (10 and 11 March 2026).
// Each journal row is named by its hour counted from the first day's
// midnight: 8, 9, 10, 11, 12, 13 on the first day, 32 on the second. The
// message dialogs it shows are kept by their text.
//   8  Иванов (101, key 201, card type 0, level 3)  granted at reader 21, into zone 1
//   9  Петров (102, key 202, card type 1)           granted at reader 21, into zone 1
//   10 Иванов                                       granted at reader 22, zone 1 -> zone 2
//   11 Сидоров (103, key 203, guard level 4)        refused at reader 22
//   12 panel 11 answers again (event 90, comment type 52)
//   13 program start of the operator on computer 1
//   32 Петров                                       granted at reader 21, zone 1 -> zone 2
class ReportsWindowFixture : public ClientWindowFixture<TFormMain>
{
public:
    ReportsWindowFixture() : ClientWindowFixture(6)
    {
        SetMessageDialogHook([this](const QString &text, QMessageBox::Icon) {
            messages << text;
            return QMessageBox::Ok;
        });
    }
    ~ReportsWindowFixture() { SetMessageDialogHook({}); }

    // The texts of the message dialogs shown.
    QStringList messages;

    static int firstDay() { return GetDayNumber(QDate(2026, 3, 10)); }

    void seedSite(int operatorId)
    {
        const auto event = [](int hour, const QString &columns, const QString &values) {
            return QStringLiteral("INSERT INTO EVENTS (D, T, %1) VALUES (%2, %3, %4)")
                .arg(columns).arg(firstDay() + hour / 24).arg(hour % 24 * 3600000).arg(values);
        };
        const QString passage = QStringLiteral("PCARD, PKEY, EVENT, POBJECT, PAZONEIN, PAZONEOUT, PCARDTYPE, PALEVEL");
        db.run({"UPDATE OR INSERT INTO CTYPES (ID, NAME) VALUES (0, 'Постоянный') MATCHING (ID)",
                "UPDATE OR INSERT INTO CTYPES (ID, NAME) VALUES (1, 'Временный') MATCHING (ID)",
                "INSERT INTO CGROUPS (ID, NAME) VALUES (1, 'Сотрудники')",
                "INSERT INTO CGROUPS (ID, NAME) VALUES (2, 'Гости')",
                "INSERT INTO FIRMS (ID, NAME) VALUES (5, 'Вектор')",
                "INSERT INTO FIRMS (ID, NAME) VALUES (6, 'Орбита')",
                "INSERT INTO DEPARTS (ID, PFIRM, NAME) VALUES (7, 5, 'Бухгалтерия')",
                "INSERT INTO DEPARTS (ID, PFIRM, NAME) VALUES (9, 6, 'Склад')",
                "INSERT INTO POSTS (ID, NAME) VALUES (1, 'Бухгалтер')",
                "INSERT INTO FIELDS (ID, N, NAME) VALUES (10, 1, 'Шкаф')",
                "INSERT INTO VFIELDS (PFIELD, ID, NAME) VALUES (10, 1, '5')",
                "INSERT INTO VFIELDS (PFIELD, ID, NAME) VALUES (10, 2, '50')",
                "INSERT INTO VFIELDS (PFIELD, ID, NAME) VALUES (10, 3, 'O''Brien')",
                "INSERT INTO CARDS (ID, N, NAME1, NAME2, NAME3, PGROUP, PFIRM, PDEPARTMENT, PPOST, FIELDS) "
                "VALUES (101, 1, 'Иванов', 'Иван', '', 1, 5, 7, 1, '0000000a5')",
                "INSERT INTO CARDS (ID, N, NAME1, NAME2, NAME3, PGROUP, PFIRM, PDEPARTMENT, PPOST, FIELDS) "
                "VALUES (102, 2, 'Петров', 'Пётр', '', 1, 5, 0, 0, '0000000a50')",
                "INSERT INTO CARDS (ID, N, NAME1, NAME2, NAME3, PGROUP, PFIRM, PDEPARTMENT, PPOST, FIELDS) "
                "VALUES (103, 3, 'Сидоров', 'Семён', '', 2, 6, 9, 0, '0000000aO''Brien')",
                "INSERT INTO KEYS (ID, K, NAME, KTYPE) VALUES (201, 1001, 'Карта 1', 0)",
                "INSERT INTO KEYS (ID, K, NAME, KTYPE) VALUES (202, 1002, 'Карта 2', 0)",
                "INSERT INTO KEYS (ID, K, NAME, KTYPE) VALUES (203, 1003, 'Карта 3', 0)",
                "INSERT INTO ALEVELS (ID, NAME) VALUES (3, 'Офис')",
                "INSERT INTO GLEVELS (ID, NAME) VALUES (4, 'Склад')",
                "INSERT INTO AZONES (ID, NAME) VALUES (1, 'Холл')",
                "INSERT INTO AZONES (ID, NAME) VALUES (2, 'Офис')",
                "INSERT INTO COMPS (ID, NAME) VALUES (1, 'ПК-1')",
                "INSERT INTO CONTROLS (ID, NAME, CTYPE) VALUES (1, 'Север|Ворота 1', 0)",
                "INSERT INTO CONTROLS (ID, NAME, CTYPE) VALUES (2, 'Север|Ворота 2', 0)",
                "INSERT INTO CONTROLS (ID, NAME, CTYPE) VALUES (3, 'Склад', 0)",
                "INSERT INTO PANELS (ID, PCONTROLLER, NAME, PTYPE, PAR3) VALUES (11, 1, 'Панель 11', 0, 0)",
                "INSERT INTO PANELS (ID, PCONTROLLER, NAME, PTYPE, PAR3) VALUES (12, 1, 'Панель 12', 0, 11)",
                "INSERT INTO PANELS (ID, PCONTROLLER, NAME, PTYPE, PAR3) VALUES (13, 3, 'Панель 13', 0, 0)",
                "INSERT INTO PDEVICES (ID, PPANEL, NAME, DTYPE, PAR1) VALUES (21, 11, 'Считыватель 21', 1, 0)",
                "INSERT INTO PDEVICES (ID, PPANEL, NAME, DTYPE, PAR1) VALUES (22, 13, 'Считыватель 22', 1, 0)",
                "INSERT INTO PDEVICES (ID, PPANEL, NAME, DTYPE, PAR1) VALUES (23, 13, 'Вход 23', 2, 1)",
                "INSERT INTO PLANS (ID, N, NAME) VALUES (1, 1, 'Этаж 1')",
                "INSERT INTO POBJECTS (PPLAN, ID, POBJECT, OBJECTTYPE) VALUES (1, 1, 11, 0)",
                "INSERT INTO POBJECTS (PPLAN, ID, POBJECT, OBJECTTYPE) VALUES (1, 2, 21, 1)",
                "INSERT INTO POBJECTS (PPLAN, ID, POBJECT, OBJECTTYPE) VALUES (1, 3, 22, 24)",
                "INSERT INTO POBJECTS (PPLAN, ID, POBJECT, OBJECTTYPE) VALUES (1, 4, 1, 12)",
                "INSERT INTO POBJECTS (PPLAN, ID, POBJECT, OBJECTTYPE) VALUES (1, 5, 1, 3)",
                event(8, passage, "101, 201, 100, 21, 1, 0, 0, 3"),
                event(9, passage, "102, 202, 100, 21, 1, 0, 1, 0"),
                event(10, passage, "101, 201, 100, 22, 2, 1, 0, 0"),
                event(11, "PCARD, PKEY, EVENT, POBJECT, PCARDTYPE, PGLEVEL", "103, 203, 101, 22, 0, 4"),
                event(12, "EVENT, POBJECT, COMMENTTYPE", "90, 11, 52"),
                event(13, "PUSER, PCOMPUTER, APPLICATION, EVENT", QStringLiteral("%1, 1, 6, 3").arg(operatorId)),
                event(32, passage, "102, 202, 100, 21, 2, 1, 1, 0")});
    }

    // Opens the window for an operator with the report generator's rights on the seeded site.
    void startSeeded(const QStringList &moreRights = {})
    {
        const int id = addOperator(QStringLiteral("Оператор"), QStringList{"RIGHT_REPORTS"} + moreRights);
        seedSite(id);
        start(id);
    }

    // The hours of the rows that a condition (without WHERE) selects from the view.
    QList<int> hours(const QString &condition)
    {
        QList<int> list;
        const QString where = condition.isEmpty() ? QString() : QStringLiteral(" WHERE ") + condition;
        for (const QString &row : db.rows(QStringLiteral("SELECT (D-%1)*24+T/3600000 FROM VEvents E%2 ORDER BY D,T")
                                              .arg(firstDay()).arg(where)))
            list << row.toInt();
        return list;
    }

    // The hours of the rows the journal grid's query holds, in its order.
    QList<int> shownHours()
    {
        QList<int> list;
        TFDataSet *query = form->Tables().QueryEvents;
        for (query->first(); !query->eof(); query->next())
            list << (query->fieldByName(QStringLiteral("D"))->asInteger() - firstDay()) * 24
                        + query->fieldByName(QStringLiteral("T"))->asInteger() / 3600000;
        return list;
    }

    void setPeriod(const QString &from, const QString &to)
    {
        form->MaskEditDFrom->setText(from);
        form->MaskEditDTo->setText(to);
    }

    // The first node of a tree with that text.
    static QTreeWidgetItem *node(QTreeWidget *tree, const QString &text)
    {
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            if ((*it)->text(0) == text)
                return *it;
        return nullptr;
    }
    // Ticks or unticks a node with everything under it, and its parents follow.
    static void tick(QTreeWidgetItem *node, bool on)
    {
        SetNodeState(node, on ? csChecked : csUnchecked);
        SetSubtreeState(node, on ? csChecked : csUnchecked);
        RecalcTreeStates(node->treeWidget());
    }
    static void untickAll(QTreeWidget *tree)
    {
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            tick(tree->topLevelItem(i), false);
    }
    // The tree as text: one line per node, two blanks per level.
    static QStringList dump(QTreeWidget *tree)
    {
        QStringList lines;
        for (QTreeWidgetItemIterator it(tree); *it; ++it) {
            int level = 0;
            for (QTreeWidgetItem *up = (*it)->parent(); up; up = up->parent())
                ++level;
            lines << QString(level * 2, QLatin1Char(' ')) + (*it)->text(0);
        }
        return lines;
    }
};
