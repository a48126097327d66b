#pragma once
#include "GroupParams.h"
#include "ReferenceLists.h"

#include <QDialog>
#include <QList>
#include <QMessageBox>

class QLineEdit;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;
class TDM;

// The group settings of this program (WPARAMS rows of its application
// number): a named setting marks per controller the port it is served on.
// OK leaves the current setting as the chosen group (CurrentID).
class TFormParams : public QDialog
{
    Q_OBJECT
public:
    // controllers: the controllers of the main form's box, in its order;
    // ports: the port numbers of its COM box, one column each.
    TFormParams(TDM &dm, int application, const QList<TIDNameData> &controllers, const QList<int> &ports,
                QWidget *parent = nullptr);
    ~TFormParams() override;

    int CurrentID() const;
    int CurrentIndex() const { return m_current; }
    int SettingCount() const { return int(m_settings.size()); }
    bool IsEditing() const { return m_editing; }

    QLineEdit *EditName() const { return m_editName; }
    QTableWidget *Grid() const { return m_grid; }
    QPushButton *ButtonOK() const { return m_buttonOK; }
    QPushButton *ButtonCancel() const { return m_buttonCancel; }
    // The port column of a port; -1 when the box has no such port.
    int PortColumn(int port) const;
    // The port shown for a grid row (0 for none).
    int RowPort(int row) const;

    // The navigator: moves ask first when there are edits (Cancel stays).
    bool MoveTo(int index);
    void InsertSetting();
    void DeleteSetting();
    // Writes the current setting; false when the database refused it.
    bool Post();

public slots:
    void accept() override;
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void build(const QList<TIDNameData> &controllers);
    QWidget *buildNavigator();
    void loadRow();
    void showPort(int row, int port);
    void onItemChanged(QTableWidgetItem *item);
    void onNameEdited();
    void beginEdit();
    void cancelEdits();
    QMessageBox::StandardButton askSave();
    // The question before leaving edits: false on Cancel or a failed post.
    bool resolveEdits();

    TDM &m_dm;
    int m_application;
    QList<int> m_ports;
    QList<TGroupSetting> m_settings;
    int m_current = -1;
    bool m_editing = false;
    bool m_paramsChanged = false;
    bool m_loading = false;
    QLineEdit *m_editName = nullptr;
    QTableWidget *m_grid = nullptr;
    QPushButton *m_buttonOK = nullptr;
    QPushButton *m_buttonCancel = nullptr;
};
