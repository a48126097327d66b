#pragma once
#include "ConfigCommands.h"

#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

class QListWidget;
class QListWidgetItem;
class QMessageBox;
class QPushButton;

// What the dialogs are opened on: the current-panel variant as the actions
// show it, and the kind of the current controller.
struct TConfigTarget
{
    QString panelCaption;      // "В <panel>" / "Из <panel>", without a hot-key mark
    QVariant panelId;          // null: the reader attached now, or no panel
    bool panelEnabled = false; // the panel variant is enabled and visible
    QString allCaption;        // "Во всю аппаратуру" / "Из всей аппаратуры"
    bool fromAllAction = false;
    int controllerKind = 0;
    QString registrar;         // the user name written into a portable reader
    // Staff choice of a portable-reader base: the person (card table open) or
    // key picked, starting at the current id; nothing when cancelled.
    bool cardTableOpen = false;
    std::function<std::optional<std::pair<int, QString>>(int current)> chooseStaff;
};

// The write or read dialog: a confirmation box with a check list of the
// parts of the configuration; its answer is the command rows to queue.
class TFormConfigCommands
{
public:
    enum class Mode { Write, Read };
    TFormConfigCommands(Mode mode, const TConfigTarget &target);
    ~TFormConfigCommands();

    // Shows the dialog over the grey overlay; the rows to queue, none when cancelled.
    QList<TConfigCommandRow> Execute();
    // The rows the ticks stand for now.
    QList<TConfigCommandRow> Commands() const;

    QMessageBox &Box() const { return *m_box; }
    QListWidget *List() const { return m_list; }
    // Ticks or unticks an item as the operator would (the rules of the boxes follow).
    void SetChecked(int item, bool checked);
    // The staff choice of a portable-reader base (the "..." button).
    void ChooseStaff();

private:
    void addItem(const QString &text, bool checked, bool enabled = true);
    bool checked(int item) const;
    void enable(int item, bool enabled);
    void applyRules();
    QVariant panelObject() const;

    Mode m_mode;
    TConfigTarget m_target;
    std::unique_ptr<QMessageBox> m_box;
    QListWidget *m_list = nullptr;
    QPushButton *m_staffButton = nullptr;
    int m_staffId = 0;
    bool m_updating = false;
};
