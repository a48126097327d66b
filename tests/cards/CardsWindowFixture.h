#pragma once
#include "ClientWindowFixture.h"
#include "FormMain.h"

#include "DataRec.h"
#include "FBStatement.h"
#include "FBTransaction.h"
#include "TreeData.h"

#include "Shots.h"

#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

// The card file's main window on a private copy of the template database,
// with a small site: two firms (5 with departments 7 and 8, 6 with 9), two
// groups, a post, two extra fields with their values, four owners (104
// fired) and four keys, three of them issued (203 past its end date).
class CardsWindowFixture : public ClientWindowFixture<TFormMain>
{
public:
    CardsWindowFixture() : ClientWindowFixture(2) {}

    void seedSite()
    {
        db.run({"UPDATE OR INSERT INTO CTYPES (ID, NAME) VALUES (0, 'Постоянный') MATCHING (ID)",
                "UPDATE OR INSERT INTO CTYPES (ID, NAME) VALUES (1, 'Временный') MATCHING (ID)",
                "INSERT INTO CGROUPS (ID, NAME) VALUES (1, 'Сотрудники')",
                "INSERT INTO CGROUPS (ID, NAME) VALUES (2, 'Гости')",
                "INSERT INTO FIRMS (ID, NAME) VALUES (5, 'Вектор')",
                "INSERT INTO FIRMS (ID, NAME) VALUES (6, 'Орбита')",
                "INSERT INTO DEPARTS (ID, PFIRM, NAME) VALUES (7, 5, 'Бухгалтерия')",
                "INSERT INTO DEPARTS (ID, PFIRM, NAME) VALUES (8, 5, 'Охрана')",
                "INSERT INTO DEPARTS (ID, PFIRM, NAME) VALUES (9, 6, 'Склад')",
                "INSERT INTO POSTS (ID, NAME) VALUES (1, 'Бухгалтер')",
                "INSERT INTO FIELDS (ID, N, NAME) VALUES (10, 1, 'Паспорт')",
                "INSERT INTO FIELDS (ID, N, NAME) VALUES (11, 2, 'Цвет')",
                "INSERT INTO VFIELDS (PFIELD, ID, NAME) VALUES (10, 1, 'AB 123')",
                "INSERT INTO VFIELDS (PFIELD, ID, NAME) VALUES (10, 2, 'O''Brien')",
                "INSERT INTO VFIELDS (PFIELD, ID, NAME) VALUES (11, 1, 'Синий')",
                "INSERT INTO ALEVELS (ID, NAME) VALUES (3, 'Офис')",
                "INSERT INTO CARDS (ID, N, NAME1, NAME2, NAME3, PGROUP, PFIRM, PDEPARTMENT, PPOST, FIELDS) "
                "VALUES (101, 1, 'Иванов', 'Иван', '', 1, 5, 7, 1, '\"0000000aAB 123\"')",
                "INSERT INTO CARDS (ID, N, NAME1, NAME2, NAME3, PGROUP, PFIRM, PDEPARTMENT, PPOST, FIELDS) "
                "VALUES (102, 2, 'Петров', 'Пётр', '', 1, 5, 8, 0, '0000000aO''Brien,0000000bСиний')",
                "INSERT INTO CARDS (ID, N, NAME1, NAME2, NAME3, PGROUP, PFIRM, PDEPARTMENT, PPOST) "
                "VALUES (103, 3, 'Сидоров', 'Семён', '', 2, 6, 9, 0)",
                "INSERT INTO CARDS (ID, N, NAME1, NAME2, NAME3, PGROUP, PFIRM, PDEPARTMENT, PPOST, DDIVORCE) "
                "VALUES (104, 4, 'Уволенный', 'Ушёл', '', 0, 0, 0, 0, '2026-01-10')",
                "INSERT INTO KEYS (ID, K, NAME, KTYPE) VALUES (201, 1001, 'Карта 1', 0)",
                "INSERT INTO KEYS (ID, K, NAME, KTYPE) VALUES (202, 1002, 'Карта 2', 0)",
                "INSERT INTO KEYS (ID, K, NAME, KTYPE) VALUES (203, 1003, 'Карта 3', 0)",
                "INSERT INTO KEYS (ID, K, NAME, KTYPE) VALUES (204, 1004, 'Карта 4', 0)",
                "INSERT INTO CKEYS (PKEY, PCARD, CARDTYPE, PALEVEL, PGLEVEL, PMAKET, APB, PAR1) "
                "VALUES (201, 101, 0, 3, 0, 0, 'T', 1)",
                "INSERT INTO CKEYS (PKEY, PCARD, CARDTYPE, PALEVEL, PGLEVEL, PMAKET, APB, PAR1) "
                "VALUES (202, 101, 1, 0, 0, 0, 'F', 0)",
                "INSERT INTO CKEYS (PKEY, PCARD, CARDTYPE, PALEVEL, PGLEVEL, PMAKET, APB, PAR1, DTO) "
                "VALUES (203, 102, 0, 0, 0, 0, 'F', 0, '2020-01-01')"});
    }

    // A layout object at (5, 5) of the size given in Arial: a fixed text
    // (object type 1) or an owner's column (2, the caption naming it).
    void addLayoutObject(int maket, int objectType, const QString &caption, int w, int h)
    {
        TDataRec look;
        look.Caption = caption;
        look.FontName = QStringLiteral("Arial");
        look.FontHeight = -16;
        FBTransaction write(&db.db());
        write.start();
        FBStatement insert(&db.db(), &write);
        insert.setSQL("INSERT INTO MOBJECTS (PMAKET, ID, OBJECTTYPE, X, Y, W, H, IMAGE) VALUES (?, 1, ?, 5, 5, ?, ?, ?)");
        const QVariantList values = {maket, objectType, w, h, look.toBytes()};
        for (int i = 0; i < values.size(); ++i)
            insert.setParam(i, values[i]);
        insert.execute();
        write.commit();
    }

    // The first node standing for the object of that table.
    QTreeWidgetItem *node(QTreeWidget *tree, const DataSet *source, int pObject)
    {
        for (QTreeWidgetItemIterator it(tree); *it; ++it) {
            const TTreeData data = GetTreeData(*it);
            if (data.DataSource == source && data.PObject == pObject && (*it)->parent())
                return *it;
        }
        return nullptr;
    }
    // The section node of an object kind.
    QTreeWidgetItem *section(QTreeWidget *tree, int kind)
    {
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            if (GetTreeData(tree->topLevelItem(i)).ObjectType == kind)
                return tree->topLevelItem(i);
        return nullptr;
    }
    // Ticks or unticks a node with everything under it, and its parents follow.
    void tick(QTreeWidgetItem *node, bool on)
    {
        SetNodeState(node, on ? csChecked : csUnchecked);
        SetSubtreeState(node, on ? csChecked : csUnchecked);
        RecalcTreeStates(node->treeWidget());
    }
};
