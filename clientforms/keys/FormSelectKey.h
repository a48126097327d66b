#pragma once
#include "DeskReaderLink.h"

#include <QDialog>

class QAction;
class QTabBar;
class TDBGridEh;
class TFTable;
class TTT;

// The key picker: the key list narrowed by filter pages; the chosen KEYS.ID
// goes back to the caller. Keys can be added, edited or read at the desk
// reader without leaving it. The card file and the configurator share it.
class TFormSelectKey : public QDialog, public TKeyPickerLink
{
    Q_OBJECT
public:
    struct Setup
    {
        TFTable *keys = nullptr;       // the shared key list
        TTT *tools = nullptr;          // the program's table tools
        QAction *deskReader = nullptr; // the main window's desk-reader action, or none
    };
    explicit TFormSelectKey(const Setup &setup, QWidget *parent = nullptr);
    ~TFormSelectKey() override;

    // Placed under curObject (kept on the screen), positioned on pKey, shown
    // modally; KEYS.ID of the chosen row after OK, else 0.
    int SelectKey(QWidget *curObject, int pKey, bool showFilter);
    bool IsOpen() const override { return isVisible(); }

    // The filter of a page ("Все", "Невыданные", "Выданные", "Рабочие", "Для
    // выдачи").
    static QString PageFilter(int page);
    // Moves a window's rectangle so that it ends inside the area.
    static QPoint KeepInside(const QRect &window, const QRect &area);
    void PageControlKeysChange(int page);

    QTabBar *PageControlKeys;
    TDBGridEh *DBGridKeys;
    QAction *ActionExtReader = nullptr;

private:
    QString statusText() const;

    Setup m_setup;
    bool m_filterShown = false;
};
