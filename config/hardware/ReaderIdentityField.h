#pragma once
#include <QWidget>

class TDBEdit;
class TDBText;

// The portable reader's identity on its panel page: shown as text, edited on
// a click. The edit's hint holds the identity of the reader that stands on
// this computer's base now (as a server reported it); the click offers to
// take that one over, so that the operator need not copy sixteen digits by
// hand from the device.
class TReaderIdentityField : public QWidget
{
    Q_OBJECT
public:
    explicit TReaderIdentityField(QWidget *parent = nullptr);

    TDBText *DBTextKRID;
    TDBEdit *DBEditKRID; // hidden until the text is clicked

    // The identity of the reader on the base; empty: none there.
    void SetConnectedIdentity(const QString &identity);
    void DBTextKRIDClick();
    // Back to the text, as when another row is shown.
    void CloseEdit() { showEdit(false); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showEdit(bool edit);
};
